#include "classlib/client/version.h"

#include <boost/lexical_cast/bad_lexical_cast.hpp>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "core/base/integer_text.h"

namespace QVO::Utils {

namespace {

std::int32_t parsePart(const std::string& piece) {
  auto value = qvo::parse_integer<std::int32_t>(piece);
  if (!value) throw boost::bad_lexical_cast(typeid(std::string), typeid(std::int32_t));
  return *value;
}

}  // namespace

QVOVersion::QVOVersion() : major(-1), minor(-1), patch(-1) {}

QVOVersion::QVOVersion(std::int32_t majorPart, std::int32_t minorPart, std::int32_t patchPart)
    : major(majorPart), minor(minorPart), patch(patchPart) {}

QVOVersion::QVOVersion(const std::string& text) : QVOVersion() {
  std::vector<std::string> pieces;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('.', begin);
    if (end == std::string::npos) end = text.size();
    if (end > begin) pieces.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  if (pieces.size() != 3) {
    throw std::runtime_error("QVOVersion: error while parsing versionString, wrong Format.");
  }
  major = parsePart(pieces[0]);
  minor = parsePart(pieces[1]);
  patch = parsePart(pieces[2]);
}

std::int32_t QVOVersion::compare(const QVOVersion& other) const {
  if (major != other.major) return major < other.major ? -1 : 1;
  if (minor != other.minor) return minor < other.minor ? -1 : 1;
  if (patch != other.patch) return patch < other.patch ? -1 : 1;
  return 0;
}

bool QVOVersion::operator<(const QVOVersion& other) const { return compare(other) == -1; }
bool QVOVersion::operator<=(const QVOVersion& other) const { return compare(other) <= 0; }
bool QVOVersion::operator>(const QVOVersion& other) const { return compare(other) == 1; }
bool QVOVersion::operator>=(const QVOVersion& other) const { return compare(other) >= 0; }
bool QVOVersion::operator==(const QVOVersion& other) const { return compare(other) == 0; }
bool QVOVersion::operator!=(const QVOVersion& other) const { return compare(other) != 0; }
bool QVOVersion::operator!() const { return *this < QVOVersion(0, 0, 0); }

std::string QVOVersion::toString() const {
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

}  // namespace QVO::Utils
