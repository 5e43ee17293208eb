// The codec of the records in query_filters.h, instantiated once for the whole
// program.
#include "bridge/query_filters.h"

QVO3_QUERY_FILTERS_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
