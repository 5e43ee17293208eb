// A spatial reference stored on the server as the core hands it to its own
// callers: the shared bridge record and the one flag the bridge does not
// carry.
#pragma once

#include "bridge/spatial.h"

namespace qvo::wire {
class SrsDefinition;
}  // namespace qvo::wire

namespace qvo::net {

struct StoredSrs {
  // What the exported entries write: id, name, PROJ.4 text, code type and
  // code, nothing more.
  QVO3::SrsDefinitionXfer definition;
  // Set: a reference built from this one for local transformation is taken
  // from its code, not from its PROJ.4 text (see srs_from_stored).
  bool prefer_authority_definition = false;

  bool operator==(const StoredSrs&) const = default;
};

// All six fields as received; nothing is checked (a field the server left
// out has its wire default).
StoredSrs stored_srs_from_wire(wire::SrsDefinition&& definition);

}  // namespace qvo::net
