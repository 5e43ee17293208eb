// The class library's three-part version number, built from the server's
// version text and from the versions that methods require of the server.
#pragma once

#include <cstdint>
#include <string>

#include "classlib/client/api.h"

namespace QVO::Utils {

class QVO_API QVOVersion {
 public:
  // -1.-1.-1: "not set".
  QVOVersion();
  QVOVersion(std::int32_t major, std::int32_t minor, std::int32_t patch);
  // "major.minor.patch"; empty pieces between dots are ignored. Throws
  // std::runtime_error unless there are exactly three pieces, and
  // boost::bad_lexical_cast for a piece that is not a signed 32-bit decimal.
  explicit QVOVersion(const std::string& text);

  std::int32_t compare(const QVOVersion& other) const;
  bool operator<(const QVOVersion& other) const;
  bool operator<=(const QVOVersion& other) const;
  bool operator>(const QVOVersion& other) const;
  bool operator>=(const QVOVersion& other) const;
  bool operator==(const QVOVersion& other) const;
  bool operator!=(const QVOVersion& other) const;
  // True below 0.0.0, the default version included.
  bool operator!() const;
  std::string toString() const;

  std::int32_t major;
  std::int32_t minor;
  std::int32_t patch;
};

}  // namespace QVO::Utils
