// The codec of the records in segy.h, instantiated once for the whole
// program.
#include "bridge/segy.h"

QVO3_SEGY_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
