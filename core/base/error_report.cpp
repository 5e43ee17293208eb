#include "core/base/error_report.h"

namespace qvo {

void ErrorReport::prepend(std::string message) { chain_.insert(chain_.begin(), std::move(message)); }

}  // namespace qvo
