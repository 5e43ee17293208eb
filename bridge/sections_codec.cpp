// The codec of the records in sections.h, instantiated once for the whole
// program.
#include "bridge/sections.h"

QVO3_SECTIONS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
