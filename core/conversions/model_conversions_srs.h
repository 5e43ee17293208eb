// A spatial reference stored on the server as the transformation code's
// `Srs`. Kept apart from the other conversions: the model's spatial
// references bring GDAL along.
#pragma once

#include "core/conversions/stored_srs.h"
#include "core/geometry/transformator/srs.h"
#include "core/network/wire/srs.pb.h"

namespace qvo::net {

// Name, code type and code as stored, the stored id always (0 included),
// and the PROJ.4 text unless the definition prefers its authority's
// definition, in which case the reference is built from the code. An
// empty PROJ.4 text defines nothing and counts as absent.
geometry::transformator::Srs srs_from_stored(StoredSrs&& stored);

// The same for the server's record itself.
geometry::transformator::Srs srs_from_wire(wire::SrsDefinition&& definition);

}  // namespace qvo::net
