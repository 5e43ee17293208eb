// The codec of the records in sfs.h, instantiated once for the whole
// program.
#include "bridge/sfs.h"

QVO3_SFS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
