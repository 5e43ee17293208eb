#include "core/conversions/model_conversions_srs.h"

#include <utility>

namespace qvo::net {

geometry::transformator::Srs srs_from_wire(wire::SrsDefinition&& definition) {
  const wire::SrsDefinition consumed = std::move(definition);
  geometry::transformator::Srs out;
  out.id = consumed.id();
  out.name = consumed.name();
  // An empty text defines nothing: such a definition is read by its code.
  if (!consumed.prefer_authority_definition() && !consumed.proj_4_param().empty()) {
    out.proj4_param = consumed.proj_4_param();
  }
  out.code_type = consumed.code_type();
  out.code_name = consumed.code_name();
  return out;
}

}  // namespace qvo::net
