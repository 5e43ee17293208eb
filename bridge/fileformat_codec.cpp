// The codec of the records in fileformat.h, instantiated once for the whole
// program.
#include "bridge/fileformat.h"

QVO3_FILEFORMAT_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
