// Numbers as text. Every output of the library that writes a floating-point
// number goes through here, by named style, so the digits are the same
// everywhere: the shortest digits that read back to the same value, laid
// out as the style asks (std::to_chars in fixed notation would print exact
// binary digits instead).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qvo {

enum class NumberStyle {
  // Diagnostic texts: "1.0", "0.1", "1e16", "1e-7", "NaN", "inf", "-inf";
  // plain notation for 1e-4 <= |x| < 1e16, scientific outside.
  Debug,
  // Plain positional text, never an exponent, no ".0" added: "1", "0.1",
  // "1000000000000000000000" (1e21), "0.0000001", "-0", "NaN", "inf",
  // "-inf".
  Positional,
};

std::string format_double(double value, NumberStyle style);
std::string format_float(float value, NumberStyle style);

// Exactly `decimals` digits after the point ("100.00"; no point for 0),
// rounded correctly from the exact binary value, an exact tie going to the
// even digit (0.125 -> "0.12"). "NaN", "inf", "-inf" for the special values.
std::string format_fixed(double value, unsigned decimals);

// Reads a number text as a double, the one float reader of the library: an
// optional sign, digits with an optional decimal point, an optional
// exponent, or the words "inf", "infinity" and "nan" in any case. Anything
// else, blanks included, is no number. Too large becomes infinity, too
// small zero, like the nearest representable value would.
std::optional<double> parse_double(std::string_view text);

}  // namespace qvo
