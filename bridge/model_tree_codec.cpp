// The codec of the records in model_tree.h, instantiated once for the whole
// program.
#include "bridge/model_tree.h"

QVO3_MODEL_TREE_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
