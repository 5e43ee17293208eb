// The codec of the records in spatial.h, instantiated once for the whole
// program.
#include "bridge/spatial.h"

QVO3_SPATIAL_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
