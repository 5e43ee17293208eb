// The codec of the records in users.h, instantiated once for the whole
// program.
#include "bridge/users.h"

QVO3_USERS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
