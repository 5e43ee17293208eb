// Local questions about a spatial reference, answered by GDAL without a
// server: its PROJ parameters or WKT, and its area of use. GDAL must find
// PROJ's data (set up the data directory first).
//
// Texts from callers go only to GDAL's import function of their notation
// (PROJ parameters, WKT, ESRI WKT, an EPSG code), never to a parser that
// guesses the notation and would open files or URLs. PROJ parameters that
// name a file by path (an "init" file, a grid) are refused for the same
// reason: PROJ opens such files as it reads the parameters.
#pragma once

#include <cstdint>
#include <string>

#include "core/base/error_report.h"

namespace qvo::helper::projections {

// The notation of a spatial reference text.
enum class SrsType : std::uint32_t {
  Proj4 = 0,  // "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs"
  Wkt = 1,    // well-known text
  Esri = 2,   // ESRI's WKT dialect
  Epsg = 3,   // "EPSG:" followed by the code
};

// The spatial reference `srs`, written in `input_type`, as PROJ parameters
// (`Proj4`) or WKT (`Wkt`); other output types fail with an argument error
// on "output_type" after the input was read.
Outcome<std::string> convert_projection(std::string srs, SrsType input_type, SrsType output_type);

// The area of use of `srs` as one line of JSON:
// {"west_lon_degree":..,"south_lat_degree":..,"east_lon_degree":..,
//  "north_lat_degree":..,"name":".."}; all 0.0 and "invalid" when it has
// none.
Outcome<std::string> get_projection_bounds(std::string srs, SrsType input_type);

}  // namespace qvo::helper::projections
