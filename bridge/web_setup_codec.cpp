// The codec of the records in web_setup.h, instantiated once for the whole
// program.
#include "bridge/web_setup.h"

QVO3_WEB_SETUP_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
