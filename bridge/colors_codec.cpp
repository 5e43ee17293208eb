// The codec of the records in colors.h, instantiated once for the whole
// program.
#include "bridge/colors.h"

QVO3_COLORS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
