// The codec of the records in enumerations.h, instantiated once for the whole
// program.
#include "bridge/enumerations.h"

QVO3_ENUMERATIONS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
