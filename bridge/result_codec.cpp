// The codec of the records in result.h, instantiated once for the whole
// program.
#include "bridge/result.h"

QVO3_RESULT_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
