#include "core/conversions/model_conversions_srs.h"

#include <utility>

namespace qvo::net {

geometry::transformator::Srs srs_from_stored(StoredSrs&& stored) {
  QVO3::SrsDefinitionXfer& definition = stored.definition;
  geometry::transformator::Srs out;
  out.id = definition.id;
  out.name = std::move(definition.name);
  // An empty text defines nothing: such a definition is read by its code.
  if (!stored.prefer_authority_definition && !definition.proj_4_param.empty()) {
    out.proj4_param = std::move(definition.proj_4_param);
  }
  out.code_type = std::move(definition.code_type);
  out.code_name = std::move(definition.code_name);
  return out;
}

geometry::transformator::Srs srs_from_wire(wire::SrsDefinition&& definition) {
  return srs_from_stored(stored_srs_from_wire(std::move(definition)));
}

}  // namespace qvo::net
