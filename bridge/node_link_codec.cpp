// The codec of the records in node_link.h, instantiated once for the whole
// program.
#include "bridge/node_link.h"

QVO3_NODE_LINK_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
