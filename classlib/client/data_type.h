// The value types of attributes and properties. Callers pass and receive them
// as plain numbers (stored as 32 bits), so the numbers are fixed; values
// without an enumerator stay representable.
#pragma once

#include <cstdint>

namespace QVO {

enum DataType : std::int32_t {
  DATATYPE_NONE = 0,            // no type
  DATATYPE_SERIAL = 1,          // "serial"
  DATATYPE_BOOL = 2,            // "boolean"
  DATATYPE_INT = 3,             // "int32"
  DATATYPE_LONG = 4,            // "integer", a 64-bit integer
  DATATYPE_FLOAT = 5,           // "float 4 bytes"
  DATATYPE_FLOAT4BYTESVEC = 6,  // "float 4 bytes vector"
  DATATYPE_DOUBLE = 7,          // "float 8 bytes"
  DATATYPE_TEXT = 8,            // "text"
  DATATYPE_COLOR_RGBA = 9,      // "color rgba"
  DATATYPE_TIMESTAMP = 10,      // "timestamp"
  DATATYPE_BINARY = 11,         // binary data; has no name
  DATATYPE_NO_VALUE = 12,       // the type of a value that is not set or not known; has no name
};

}  // namespace QVO
