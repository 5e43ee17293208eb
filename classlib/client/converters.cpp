#include "classlib/client/converters.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "classlib/client/exceptions.h"
#include "core/base/base64.h"
#include "core/base/utf8.h"

namespace QVO::Utils {

namespace {

[[noreturn]] void fail(const char* prettyFunction, const std::string& message) {
  throw QVO::exceptions::QVORuntimeException(QVO::exceptions::methodName(prettyFunction), message, 1);
}

// Code points of the Windows-1252 bytes 0x80 to 0x9F; 0 where the code page
// leaves the byte undefined.
constexpr std::array<char16_t, 32> kHighControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

char win1252ByteOf(char32_t cp) {
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<char>(cp);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

char upper(char c, const std::locale& locale) { return std::toupper(c, locale); }

std::string upperCopy(const std::string& text) {
  const std::locale locale;
  std::string result = text;
  for (char& c : result) c = upper(c, locale);
  return result;
}

std::string lowerStripped(const std::string& text) {
  const std::locale locale;
  std::string result;
  for (char c : text) result += std::tolower(c, locale);
  std::size_t begin = 0;
  std::size_t end = result.size();
  while (begin < end && std::isspace(result[begin], locale)) ++begin;
  while (end > begin && std::isspace(result[end - 1], locale)) --end;
  return result.substr(begin, end - begin);
}

}  // namespace

std::string fromWin1252ToUtf8(const char* text, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(length);
  std::size_t at = 0;
  while (at < length) {
    const unsigned char b = bytes[at];
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b < 0xA0) {
      if (char16_t cp = kHighControls[b - 0x80]; cp != 0) appendUtf8(out, cp);
    } else if (b < 0xC0) {
      out += static_cast<char>(0xC2);
      out += static_cast<char>(b);
    } else if (std::size_t size = qvo::utf8_sequence_length(std::string_view(text, length), at); size != 0) {
      // Only well-formed sequences are taken as UTF-8 already: copying an
      // overlong form, a surrogate or a value above U+10FFFF would pass
      // invalid UTF-8 on to the core.
      out.append(text + at, size);
      at += size;
      continue;
    } else {
      out += static_cast<char>(0xC3);
      out += static_cast<char>(b - 0x40);
    }
    ++at;
  }
  return out;
}

std::string fromWin1252ToUtf8(const char* text) { return fromWin1252ToUtf8(text, std::strlen(text)); }

std::string fromWin1252ToUtf8(const std::string& text) { return fromWin1252ToUtf8(text.data(), text.size()); }

std::string fromUtf8ToWin1252(const char* text, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  std::string out;
  out.reserve(length);
  std::size_t at = 0;
  while (at < length) {
    const unsigned char d = bytes[at];
    if (d < 0x80) {
      out += static_cast<char>(d);
      ++at;
      continue;
    }
    if (d < 0xC0) fail(__PRETTY_FUNCTION__, "Unexpected continuation byte");
    if (d >= 0xF8) fail(__PRETTY_FUNCTION__, "unexpected leading byte");
    const std::size_t size = d < 0xE0 ? 2 : d < 0xF0 ? 3 : 4;
    // A sequence cut short by a byte that cannot continue it becomes "?",
    // and that byte starts the next sequence: a valid character after a
    // broken sequence is kept, not swallowed.
    std::size_t taken = 1;
    while (taken < size && at + taken < length && isContinuation(bytes[at + taken])) ++taken;
    if (taken < size && at + taken == length) fail(__PRETTY_FUNCTION__, "Missing continuation byte.");
    if (taken < size) {
      out += '?';
      at += taken;
      continue;
    }
    char32_t cp = d & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) cp = (cp << 6) | (bytes[at + i] & 0x3F);
    out += size == 4 ? '?' : win1252ByteOf(cp);
    at += size;
  }
  return out;
}

std::string fromUtf8ToWin1252(const char* text) { return fromUtf8ToWin1252(text, std::strlen(text)); }

std::string fromUtf8ToWin1252(const std::string& text) { return fromUtf8ToWin1252(text.data(), text.size()); }

std::string base64_encode(const unsigned char* bytes, std::size_t length) {
  return qvo::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

std::string base64_decode(const std::string& text) {
  std::optional<std::string> decoded = qvo::base64_decode(text);
  if (!decoded) fail(__PRETTY_FUNCTION__, "Invalid Base64 text");
  return std::move(*decoded);
}

void escapeFilename(std::string& name, const EscapeOption& option) {
  if (name.empty()) return;
  if (option.maxLength != 0 && name.size() > option.maxLength) name.resize(option.maxLength);
  if (option.mode == FileName) {
    if (name.back() == ' ' || name.back() == '.') name.back() = '_';
    for (char& c : name) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 32 || u == 127 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    }
  } else if (option.mode == Identifier) {
    if (name.front() == '-') name.front() = '_';
    for (char& c : name) {
      const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '.' || c == '_';
      if (!keep) c = '_';
    }
  }
}

std::string escapeFilenameCopy(const std::string& name, const EscapeOption& option) {
  std::string copy = name;
  escapeFilename(copy, option);
  return copy;
}

std::string removePrefix(const std::string& text, const std::string& prefix) {
  if (text.starts_with(prefix)) return text.substr(prefix.size());
  return text;
}

std::string removeSuffix(const std::string& text, const std::string& suffix) {
  if (text.ends_with(suffix)) return text.substr(0, text.size() - suffix.size());
  return text;
}

void fileToString(std::string& target, const std::string& path, bool binary) {
  std::ifstream file(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
  if (!file) fail(__PRETTY_FUNCTION__, "Error opening file " + path);
  std::ostringstream content;
  content << file.rdbuf();
  target = content.str();
}

bool checkPointerFailed(const std::string& message, bool silent) {
  if (silent) return false;
  fail(__PRETTY_FUNCTION__, message.empty() ? std::string("invalid pointer") : message);
}

std::string Converter::randomStrGen(std::int32_t length) {
  static const std::string characters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
  if (length < 0) throw std::length_error("basic_string::_M_create");
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
  std::string result;
  result.reserve(static_cast<std::size_t>(length));
  for (std::int32_t i = 0; i < length; ++i) result += characters[pick(device)];
  return result;
}

float Converter::roundf(const float& value) {
  const double x = value;
  return static_cast<float>(x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5));
}

std::int32_t Converter::generateRandomNumber(std::int32_t lowest, std::int32_t highest) {
  if (lowest >= highest) return lowest;
  std::random_device device;
  return std::uniform_int_distribution<std::int32_t>(lowest, highest)(device);
}

bool Converter::WildcardCompare(const char* pattern, const char* text) {
  const char* star = nullptr;    // pattern position after the last "*"
  const char* resume = nullptr;  // text position that run of "*" reaches next
  while (*text != '\0') {
    if (*pattern == '*') {
      star = ++pattern;
      resume = text;
    } else if (*pattern != '\0' && (*pattern == '?' || *pattern == *text)) {
      ++pattern;
      ++text;
    } else if (star != nullptr) {
      pattern = star;
      text = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

bool Converter::StringToBool(const std::string& text) {
  const std::string value = lowerStripped(text);
  if (value == "0") return false;
  if (value == "1") return true;
  if (value == "false") return false;
  if (value == "true") return true;
  if (value == "f") return false;
  if (value == "t") return true;
  fail(__PRETTY_FUNCTION__, "Can not convert " + text + " to boolean");
}

WildcardExpressionComparer::WildcardExpressionComparer(const std::string& newExpression) {
  setWilcardExpression(newExpression);
}

void WildcardExpressionComparer::setWilcardExpression(const std::string& newExpression) {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = newExpression.find(';', begin);
    pieces.push_back(upperCopy(newExpression.substr(begin, end - begin)));
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  patterns = std::move(pieces);
  expression = newExpression;
}

const std::string& WildcardExpressionComparer::getWilcardExpression() const { return expression; }

bool WildcardExpressionComparer::matchesWildcardExpression(const std::string& text) const {
  const std::string upperText = upperCopy(text);
  for (const std::string& pattern : patterns) {
    if (Converter::WildcardCompare(pattern.c_str(), upperText.c_str())) return true;
  }
  return false;
}

bool UpperCaseCompare::operator()(const std::string& left, const std::string& right) const {
  return upperCopy(left) < upperCopy(right);
}

}  // namespace QVO::Utils

namespace QVO::Utils {

const std::string SERIAL_TYPE_NAME = "serial";
const std::string BOOL_TYPE_NAME = "boolean";
const std::string INT_TYPE_NAME = "int32";
const std::string LONG_TYPE_NAME = "integer";
const std::string FLOAT_TYPE_NAME = "float 4 bytes";
const std::string FLOAT4BYTESVEC_TYPE_NAME = "float 4 bytes vector";
const std::string DOUBLE_TYPE_NAME = "float 8 bytes";
const std::string TEXT_TYPE_NAME = "text";
const std::string COLOR_RGBA_TYPE_NAME = "color rgba";
const std::string TIMESTAMP_TYPE_NAME = "timestamp";

namespace {

// Each named data type with its name, in the order of the numbers.
struct NamedType {
  QVO::DataType type;
  const std::string& name;
};
const NamedType kNamedTypes[] = {
    {QVO::DATATYPE_SERIAL, SERIAL_TYPE_NAME},
    {QVO::DATATYPE_BOOL, BOOL_TYPE_NAME},
    {QVO::DATATYPE_INT, INT_TYPE_NAME},
    {QVO::DATATYPE_LONG, LONG_TYPE_NAME},
    {QVO::DATATYPE_FLOAT, FLOAT_TYPE_NAME},
    {QVO::DATATYPE_FLOAT4BYTESVEC, FLOAT4BYTESVEC_TYPE_NAME},
    {QVO::DATATYPE_DOUBLE, DOUBLE_TYPE_NAME},
    {QVO::DATATYPE_TEXT, TEXT_TYPE_NAME},
    {QVO::DATATYPE_COLOR_RGBA, COLOR_RGBA_TYPE_NAME},
    {QVO::DATATYPE_TIMESTAMP, TIMESTAMP_TYPE_NAME},
};

}  // namespace

std::string PropertyType2Str(const QVO::DataType& type) {
  for (const NamedType& named : kNamedTypes) {
    if (named.type == type) return named.name;
  }
  fail(__PRETTY_FUNCTION__, "Can not form dtype as string");
}

QVO::DataType Str2PropertyType(const std::string& text) {
  const std::string name = lowerStripped(text);
  for (const NamedType& named : kNamedTypes) {
    if (named.name == name) return named.type;
  }
  fail(__PRETTY_FUNCTION__, "Invalid QVO::Datatype string");
}

}  // namespace QVO::Utils

namespace QVO::ClientUtils {

const std::string S_M_TRACE_MAX_LENGTH = "m_trace_max_length";
const std::string S_M_SAMPLE_INTERVAL = "m_sample_interval";
const std::string S_M_TEXT_HEADER = "m_text_header";
const std::string S_M_BIN_HEADER = "m_binary_header";
const std::string S_M_SEGY_SETTINGS = "m_segy_settings";
const std::string S_TRACE_DATA = "trace_data";
const std::string S_TEX_U = "tex_u";
const std::string S_TEX_V = "tex_v";
const std::string S_M_CONSTRAINED_COLOR = "m_coc";
const std::string S_M_CONSTRAINED_COLOR_VALUE = "m_coc_c";
const std::string S_M_SUBFEATURE_KIND = "m_subfeature_kind";
const std::string S_GEOLOGICAL_PROFILE_KIND_HORIZON = "Horizon";
const std::string S_GEOLOGICAL_PROFILE_KIND_FAULT = "Fault";
const std::string S_GEOLOGICAL_PROFILE_KIND_POSITON_LINE = "Position Line";
const std::string S_GEOLOGICAL_PROFILE_KIND_MISC = "Misc";
const std::string S_SHAPEFILE_COLLECTION_KIND = "shp-subfeature";
const std::string S_M_SUBFEATURE_IMAGE_METADATA = "m_subfeature_image_metadata";

}  // namespace QVO::ClientUtils

namespace QVO {

const std::string EMPTY_STRING_SENTINEL = "@@@empty_string@@@";
const std::string S_M_AUTO_SORTING_ZIVI_PROP_NAME = "M_AUTO_SORTING";

}  // namespace QVO
