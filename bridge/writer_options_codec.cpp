// The codec of the records in writer_options.h, instantiated once for the whole
// program.
#include "bridge/writer_options.h"

QVO3_WRITER_OPTIONS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
