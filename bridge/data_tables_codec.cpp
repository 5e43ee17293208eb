// The codec of the records in data_tables.h, instantiated once for the whole
// program.
#include "bridge/data_tables.h"

QVO3_DATA_TABLES_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
