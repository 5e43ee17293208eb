#include "core/base/gdal_errors.h"

#include <cpl_error.h>
#include <ogr_core.h>

#include <fmt/format.h>

namespace qvo::helper::gdal_helper {
namespace {

void CPL_STDCALL collect_failure(CPLErr error_class, CPLErrorNum /*number*/, const char* message) {
  if (error_class != CE_Failure && error_class != CE_Fatal) return;
  auto* capture = static_cast<GdalErrorCapture*>(CPLGetErrorHandlerUserData());
  if (capture == nullptr) return;
  try {
    capture->record(message != nullptr ? message : "");
  } catch (...) {
    // GDAL calls this from C: nothing may unwind into it.
  }
}

std::string_view ogr_error_name(int error) {
  switch (error) {
    case OGRERR_NONE:
      return "OGRERR_NONE";
    case OGRERR_NOT_ENOUGH_DATA:
      return "OGRERR_NOT_ENOUGH_DATA";
    case OGRERR_NOT_ENOUGH_MEMORY:
      return "OGRERR_NOT_ENOUGH_MEMORY";
    case OGRERR_UNSUPPORTED_GEOMETRY_TYPE:
      return "OGRERR_UNSUPPORTED_GEOMETRY_TYPE";
    case OGRERR_UNSUPPORTED_OPERATION:
      return "OGRERR_UNSUPPORTED_OPERATION";
    case OGRERR_CORRUPT_DATA:
      return "OGRERR_CORRUPT_DATA";
    case OGRERR_FAILURE:
      return "OGRERR_FAILURE";
    case OGRERR_UNSUPPORTED_SRS:
      return "OGRERR_UNSUPPORTED_SRS";
    case OGRERR_INVALID_HANDLE:
      return "OGRERR_INVALID_HANDLE";
    case OGRERR_NON_EXISTING_FEATURE:
      return "OGRERR_NON_EXISTING_FEATURE";
    default:
      return "unknown OGR error";
  }
}

}  // namespace

GdalErrorCapture::GdalErrorCapture() { CPLPushErrorHandlerEx(collect_failure, this); }

GdalErrorCapture::~GdalErrorCapture() { CPLPopErrorHandler(); }

std::string GdalErrorCapture::failure_text(std::string_view call, int ogr_error) const {
  if (!last_failure_.empty()) return last_failure_;
  return fmt::format("{} failed: {}", call, ogr_error_name(ogr_error));
}

std::string GdalErrorCapture::failure_text(std::string_view call) const {
  if (!last_failure_.empty()) return last_failure_;
  return fmt::format("{} failed", call);
}

}  // namespace qvo::helper::gdal_helper
