#include "core/base/integer_text.h"

namespace qvo {

std::string_view integer_text_message(IntegerTextError error) {
  switch (error) {
    case IntegerTextError::Empty:
      return "cannot parse integer from empty string";
    case IntegerTextError::InvalidDigit:
      return "invalid digit found in string";
    case IntegerTextError::PosOverflow:
      return "number too large to fit in target type";
    case IntegerTextError::NegOverflow:
      return "number too small to fit in target type";
  }
  return "invalid digit found in string";
}

}  // namespace qvo
