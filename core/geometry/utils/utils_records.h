// The small records of the geometry model that travel in the bridge
// encoding: the axis order of a spatial reference and the forms in which a
// request names a spatial reference, a spatial selection and a load
// threshold. They are the bridge's own records (one set of types for the
// core and the class library), so their encoding is the bridge codec's:
// `SrsAxisMapping` is a 32-bit little-endian variant index, 0 or 1; any
// other index is refused with the codec's "expected variant index 0 <= i < 2"
// text.
#pragma once

#include "bridge/spatial.h"

namespace qvo::geometry::utils {

// TraditionalGisOrder = 0 (easting or longitude first), AuthorityCompliant =
// 1 (the axis order the authority defines), numbered as GDAL numbers its
// axis mapping strategies.
using SrsAxisMapping = QVO3::SrsAxisMapping;

// The parameters of a spatial reference given inline: its notation and its
// definition text.
using SrsParams = QVO3::RequestSrsParamXfer;
// A spatial reference by the server's id or by inline parameters.
using SrsParamVariant = QVO3::RequestSrsVariantXfer;
// A spatial selection: an oriented box or a set of polygons.
using Selection = QVO3::XferBoxOrPolygon;
// Whether selected geometry must lie inside the selection or only meet it.
using GeometryLoadThreshold = QVO3::GeometryLoadThresholdXfer;

inline SrsAxisMapping traditional_gis_order() { return SrsAxisMapping{SrsAxisMapping::TraditionalGisOrder{}}; }
inline SrsAxisMapping authority_compliant() { return SrsAxisMapping{SrsAxisMapping::AuthorityCompliant{}}; }

// GDAL's number of the strategy (OAMS_TRADITIONAL_GIS_ORDER = 0,
// OAMS_AUTHORITY_COMPLIANT = 1).
inline int gdal_axis_mapping_strategy(const SrsAxisMapping& mapping) { return static_cast<int>(mapping.value.index()); }

}  // namespace qvo::geometry::utils
