// Numbers as text. Every output of the library that writes a floating-point
// number goes through here, by named style, so the digits are the same
// everywhere: the shortest digits that read back to the same value, laid
// out as the style asks (std::to_chars in fixed notation would print exact
// binary digits instead).
#pragma once

#include <string>

namespace qvo {

enum class NumberStyle {
  // Diagnostic texts: "1.0", "0.1", "1e16", "1e-7", "NaN", "inf", "-inf";
  // plain notation for 1e-4 <= |x| < 1e16, scientific outside.
  Debug,
};

std::string format_double(double value, NumberStyle style);
std::string format_float(float value, NumberStyle style);

}  // namespace qvo
