// A server answer that a conversion cannot accept: a required member is
// missing or a value is out of range ("Timestamp field is set", "Bad
// value"). The server never sends such an answer, so it is a fault, not an
// error report: the exported entry point catches it and reports
// "Panic: '<text>'".
#pragma once

#include <stdexcept>
#include <string>

namespace qvo {

class ConversionFault : public std::runtime_error {
 public:
  explicit ConversionFault(const std::string& text) : std::runtime_error(text) {}
  explicit ConversionFault(const char* text) : std::runtime_error(text) {}
};

}  // namespace qvo
