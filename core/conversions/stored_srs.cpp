#include "core/conversions/stored_srs.h"

#include <utility>

#include "core/network/wire/srs.pb.h"

namespace qvo::net {

StoredSrs stored_srs_from_wire(wire::SrsDefinition&& d) {
  return StoredSrs{QVO3::SrsDefinitionXfer{d.id(), std::move(*d.mutable_name()), std::move(*d.mutable_proj_4_param()),
                                           std::move(*d.mutable_code_type()), std::move(*d.mutable_code_name())},
                   d.prefer_authority_definition()};
}

}  // namespace qvo::net
