// The codec of the records in profiles.h, instantiated once for the whole
// program.
#include "bridge/profiles.h"

QVO3_PROFILES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
