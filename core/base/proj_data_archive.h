// The PROJ data files, as a zip archive built into the library.
#pragma once

#include <span>

namespace qvo::helper::gdal_helper {

// The archive's bytes: flat entry names, deflate-compressed, read-only for
// the life of the process.
std::span<const unsigned char> proj_data_archive();

}  // namespace qvo::helper::gdal_helper
