// The codec of the records in features.h, instantiated once for the whole
// program.
#include "bridge/features.h"

QVO3_FEATURES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
