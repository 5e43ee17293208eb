// The file formats by which callers choose readers and writers; the index
// is shared with the core's own enumeration of formats, so the order is a
// contract between the two sides.
#pragma once

#include "bridge/enumeration.h"
#include "bridge/xcodec.h"

namespace QVO3 {

#define QVO3_FILEFORMAT_VARIANTS(X)                                                                                    \
  X(SFS)                                                                                                               \
  X(SFSPLUS) X(GOCAD) X(X3DOMBIN) X(ISATIS) X(CSV) X(I3S) X(USD) X(IFC) X(SEGY) X(SEGYPOINT) X(SEGYLINE) X(OBJ) X(STL) \
      X(GPKG) X(SHP) X(QVOWEB) X(SHPCOLLECTION) X(GLTF) X(KML) X(SHPPOINTCLOUD) X(RESQML) X(GEOTIFF) X(TILES3D)        \
          X(NETCDF) X(FDSN) X(SAXQUAKE) X(GPKGPOINTCLOUD) X(GEOH5) X(PICKED_SEGY_HORIZONS) X(SURPAC)                   \
              X(COMPOSITE_PROFILE_PARSER) X(VTK)
struct Fileformat {
  QVO3_UNIT_ENUMERATION(Fileformat, QVO3_FILEFORMAT_VARIANTS)
};

}  // namespace QVO3

// The records and enumerations of this header whose codec fileformat_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_FILEFORMAT_CODEC_TYPES(X) X(QVO3::Fileformat)
QVO3_FILEFORMAT_CODEC_TYPES(BRIDGECODEC_EXTERN)
