#include "core/network/model_conversions_srs.h"

#include <utility>

namespace qvo::net {

geometry::transformator::Srs srs_from_wire(wire::SrsDefinition&& definition) {
  const wire::SrsDefinition consumed = std::move(definition);
  return geometry::transformator::Srs::from_definition(consumed);
}

}  // namespace qvo::net
