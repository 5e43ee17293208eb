// The codec of the records in result_values.h, instantiated once for the whole
// program.
#include "bridge/result_values.h"

QVO3_RESULT_VALUES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
