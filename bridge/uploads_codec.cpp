// The codec of the records in uploads.h, instantiated once for the whole
// program.
#include "bridge/uploads.h"

QVO3_UPLOADS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
