// Small shared functions of the class library: the Windows-1252 <-> UTF-8
// converters used at the border to the core, Base64, wildcard matching, a
// case-insensitive ordering for name-keyed maps, text-to-boolean, the names
// of the data types, random texts and numbers, rounding, file-name escaping,
// prefix and suffix removal, whole-file reading and the null check for shared
// pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classlib/client/api.h"
#include "classlib/client/data_type.h"

namespace QVO::Utils {

// Windows-1252 to UTF-8. Sequences that already form complete UTF-8 pass
// through unchanged; the five bytes the code page leaves undefined vanish.
QVO_API std::string fromWin1252ToUtf8(const char* text, std::size_t length);
QVO_API std::string fromWin1252ToUtf8(const char* text);
QVO_API std::string fromWin1252ToUtf8(const std::string& text);

// UTF-8 to Windows-1252: one output byte per sequence, "?" for characters
// the code page lacks. Throws on a stray continuation byte, a truncated
// sequence or a lead byte from 0xF8 up; nothing partial is returned.
QVO_API std::string fromUtf8ToWin1252(const char* text, std::size_t length);
QVO_API std::string fromUtf8ToWin1252(const char* text);
QVO_API std::string fromUtf8ToWin1252(const std::string& text);

QVO_API std::string base64_encode(const unsigned char* bytes, std::size_t length);
// Throws when the text is not well-formed padded Base64, rather than
// decoding a prefix and dropping the rest unnoticed.
QVO_API std::string base64_decode(const std::string& text);

enum EscapeMode : std::int32_t { FileName = 0, Identifier = 1 };

struct QVO_API EscapeOption {
  std::uint64_t maxLength = 0;  // 0: no limit
  EscapeMode mode = FileName;
};

QVO_API void escapeFilename(std::string& name, const EscapeOption& option);
QVO_API std::string escapeFilenameCopy(const std::string& name, const EscapeOption& option);

QVO_API std::string removePrefix(const std::string& text, const std::string& prefix);
QVO_API std::string removeSuffix(const std::string& text, const std::string& suffix);

QVO_API void fileToString(std::string& target, const std::string& path, bool binary);

// Throws the message (or "invalid pointer" when it is empty) for a null
// pointer unless `silent`, which gives false instead.
QVO_API bool checkPointerFailed(const std::string& message, bool silent);

template <typename T>
bool checkPointer(const std::shared_ptr<T>& pointer, const std::string& message, bool silent) {
  if (pointer) return true;
  return checkPointerFailed(message, silent);
}

class QVO_API Converter {
 public:
  static std::string randomStrGen(std::int32_t length);
  static float roundf(const float& value);
  static std::int32_t generateRandomNumber(std::int32_t lowest, std::int32_t highest);
  // "*" any run, "?" any one byte, everything else itself (case-sensitive);
  // the whole text must match.
  static bool WildcardCompare(const char* pattern, const char* text);
  // "0"/"1"/"false"/"true"/"f"/"t", case and surrounding blanks ignored.
  static bool StringToBool(const std::string& text);
};

// Patterns separated by ";", compared case-insensitively.
class QVO_API WildcardExpressionComparer {
 public:
  explicit WildcardExpressionComparer(const std::string& expression);
  void setWilcardExpression(const std::string& expression);
  const std::string& getWilcardExpression() const;
  bool matchesWildcardExpression(const std::string& text) const;

 private:
  std::vector<std::string> patterns;
  std::string expression;
};

struct QVO_API UpperCaseCompare {
  bool operator()(const std::string& left, const std::string& right) const;
};

// Names of the data types, as the class library shows and reads them.
QVO_API extern const std::string SERIAL_TYPE_NAME;
QVO_API extern const std::string BOOL_TYPE_NAME;
QVO_API extern const std::string INT_TYPE_NAME;
QVO_API extern const std::string LONG_TYPE_NAME;
QVO_API extern const std::string FLOAT_TYPE_NAME;
QVO_API extern const std::string FLOAT4BYTESVEC_TYPE_NAME;
QVO_API extern const std::string DOUBLE_TYPE_NAME;
QVO_API extern const std::string TEXT_TYPE_NAME;
QVO_API extern const std::string COLOR_RGBA_TYPE_NAME;
QVO_API extern const std::string TIMESTAMP_TYPE_NAME;

// The name of a data type from 1 to 10 (the constants above); throws for
// every other value, which has no name.
QVO_API std::string PropertyType2Str(const QVO::DataType& type);
// The data type that a name gives, case and surrounding blanks ignored;
// throws for a text that names none.
QVO_API QVO::DataType Str2PropertyType(const std::string& text);

}  // namespace QVO::Utils

namespace QVO::ClientUtils {

// Names of properties and kinds shared by the class library.
QVO_API extern const std::string S_M_TRACE_MAX_LENGTH;
QVO_API extern const std::string S_M_SAMPLE_INTERVAL;
QVO_API extern const std::string S_M_TEXT_HEADER;
QVO_API extern const std::string S_M_BIN_HEADER;
QVO_API extern const std::string S_M_SEGY_SETTINGS;
QVO_API extern const std::string S_TRACE_DATA;
QVO_API extern const std::string S_TEX_U;
QVO_API extern const std::string S_TEX_V;
QVO_API extern const std::string S_M_CONSTRAINED_COLOR;
QVO_API extern const std::string S_M_CONSTRAINED_COLOR_VALUE;
QVO_API extern const std::string S_M_SUBFEATURE_KIND;
QVO_API extern const std::string S_GEOLOGICAL_PROFILE_KIND_HORIZON;
QVO_API extern const std::string S_GEOLOGICAL_PROFILE_KIND_FAULT;
QVO_API extern const std::string S_GEOLOGICAL_PROFILE_KIND_POSITON_LINE;
QVO_API extern const std::string S_GEOLOGICAL_PROFILE_KIND_MISC;
QVO_API extern const std::string S_SHAPEFILE_COLLECTION_KIND;
QVO_API extern const std::string S_M_SUBFEATURE_IMAGE_METADATA;

}  // namespace QVO::ClientUtils

namespace QVO {

QVO_API extern const std::string EMPTY_STRING_SENTINEL;
QVO_API extern const std::string S_M_AUTO_SORTING_ZIVI_PROP_NAME;

}  // namespace QVO
