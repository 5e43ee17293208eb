// The codec of the records in serializable_error.h, instantiated once for
// the whole program.
//
// GCC 12 reports the reader of SerializableError as possibly reading an
// uninitialised vector inside the absent `additional_data` (through the
// records' own move operations): the record is value-initialised before
// anything is read into it, so the report is wrong, and it is silenced for
// this unit alone.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "bridge/serializable_error.h"

QVO3_SERIALIZABLE_ERROR_CODEC_TYPES(BRIDGECODEC_INSTANTIATE)
