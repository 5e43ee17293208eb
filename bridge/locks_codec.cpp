// The codec of the records in locks.h, instantiated once for the whole
// program.
#include "bridge/locks.h"

QVO3_LOCKS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
