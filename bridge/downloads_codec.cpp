// The codec of the records in downloads.h, instantiated once for the whole
// program.
#include "bridge/downloads.h"

QVO3_DOWNLOADS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
