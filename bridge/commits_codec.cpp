// The codec of the records in commits.h, instantiated once for the whole
// program.
#include "bridge/commits.h"

QVO3_COMMITS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
