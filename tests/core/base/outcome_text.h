// The text a test prints for an outcome: its error's message, or
// "(converted)" when it holds a value.
#pragma once

#include <string>

#include "core/base/error_report.h"

namespace qvo::test {

template <class T>
std::string failure(const Outcome<T>& outcome) {
  return outcome ? std::string("(converted)") : outcome.error().message();
}

}  // namespace qvo::test
