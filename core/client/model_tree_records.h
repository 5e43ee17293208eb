// The records of commits, the model tree and its property values between the
// wire and the bridge.
//
// A target type or property type the client does not know becomes `Unknown`
// (`UNKNOWN`) with one WARN event ("Unknown enum variant for TargetTypeXfer",
// field `value`): the server may know more than this client. A required
// member missing from an answer ("node_link field is set", "Field `body` is
// set.") is a ConversionFault: the operation ends at once and its exported
// entry reports "Panic: '<text>'".
#pragma once

#include <cstdint>
#include <string_view>

#include "bridge/commits.h"
#include "bridge/model_tree.h"
#include "core/network/wire/commits.pb.h"
#include "core/network/wire/model_tree.pb.h"

namespace qvo::client::records {

// Log target of the warnings about unknown codes in model-tree answers.
inline constexpr std::string_view kZiviTypesTarget = "qvo3_api::zivi_api::types";

QVO3::TargetTypeXfer target_type_from_wire(std::int32_t code);
// `Unknown` cannot be sent: the fault "Sending a Unknown value is not
// supported".
wire::TargetType target_type_to_wire(const QVO3::TargetTypeXfer& type);
QVO3::ZiviPropertyTypeXfer zivi_property_type_from_wire(std::int32_t code);

// The creation time becomes UTC text; an absent or impossible time is a
// fault ("Timestamp field is set", "we send correct time values").
QVO3::CommitDesc from_wire(wire::CommitDesc&& commit);

QVO3::NodeLinkXfer from_wire(wire::NodeLink&& link);
QVO3::ElementXfer from_wire(wire::ZiviElement&& element);
QVO3::GetElementsResponseXfer from_wire(wire::ElementWithParentCount&& item);
QVO3::LinkedElementXfer from_wire(wire::LinkedElement&& linked);
QVO3::LinkedFeatureInfoXfer from_wire(wire::LinkedFeatureInfo&& linked);
QVO3::ChildElementsInfoXfer from_wire(wire::GetAllChildElementInfosForNodeLinkResponse&& children);
// An empty value becomes `NotSet` with a warning.
QVO3::ZiviAttributeValueXfer from_wire(wire::ZiviPropertyValueInner&& value);
QVO3::ZiviPropertyDescriptionXfer from_wire(wire::ZiviPropertyDesc&& property);
QVO3::ZiviPropertyValueXfer from_wire(wire::ZiviPropertyValue&& value);

}  // namespace qvo::client::records
