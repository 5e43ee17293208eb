// GDAL reports failures through an error handler, not through the return
// values of most calls. While a capture lives, failures that GDAL raises on
// this thread are kept for the caller's error report and reach neither the
// process-wide handler nor the log.
#pragma once

#include <string>
#include <string_view>

namespace qvo::helper::gdal_helper {

class GdalErrorCapture {
 public:
  GdalErrorCapture();
  ~GdalErrorCapture();
  GdalErrorCapture(const GdalErrorCapture&) = delete;
  GdalErrorCapture& operator=(const GdalErrorCapture&) = delete;

  // The text of a failed GDAL call: the last failure GDAL raised since the
  // capture began, or, when it raised none, the call's name with its OGR
  // error code ("OSRImportFromEPSG failed: OGRERR_UNSUPPORTED_SRS").
  std::string failure_text(std::string_view call, int ogr_error) const;
  // The same for calls that report failure only by a null or false result.
  std::string failure_text(std::string_view call) const;

  // Called by the handler; not for other use.
  void record(std::string message) { last_failure_ = std::move(message); }

 private:
  std::string last_failure_;
};

}  // namespace qvo::helper::gdal_helper
