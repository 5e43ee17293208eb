// The codec of the records in feature_classes.h, instantiated once for the whole
// program.
#include "bridge/feature_classes.h"

QVO3_FEATURE_CLASSES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
