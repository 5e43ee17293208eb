// The codec of the records in attributes.h, instantiated once for the whole
// program.
#include "bridge/attributes.h"

QVO3_ATTRIBUTES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
