// The records of features, attribute values and locks between the wire and
// the bridge, as the stable feature and lock operations read and send them.
//
// A required member missing from an answer ("bbox field is set",
// "Timestamp field is set", "description field is set") and a time that is
// no date ("we send correct time values") are ConversionFaults: the
// operation ends at once and its exported entry reports "Panic: '<text>'".
// Codes this client does not know become `Unknown` (or NotSet) with a
// warning: the server may know more than this client.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <google/protobuf/timestamp.pb.h>

#include "bridge/attributes.h"
#include "bridge/features.h"
#include "bridge/locks.h"
#include "bridge/sfs.h"
#include "core/network/wire/data_tables.pb.h"
#include "core/network/wire/features.pb.h"
#include "core/network/wire/locks.pb.h"
#include "core/network/wire/transfers.pb.h"

namespace qvo::client::records {

// Log target of the attribute conversions' warnings.
inline constexpr std::string_view kFeatureTypesTarget = "qvo3_api::feature_api::types";

QVO3::FeatureLockStateXfer lock_state_from_wire(std::int32_t code);
// `Unknown` cannot be sent.
wire::FeatureLockState lock_state_to_wire(const QVO3::FeatureLockStateXfer& state);

// "YYYY-MM-DDThh:mm:ss" and the shortest exact fraction (none, 3, 6 or 9
// digits), UTC, no zone.
std::string lock_time_text(const google::protobuf::Timestamp& time);
// The way back; a text of another form is the fault "A valid timestamp
// string: <why>".
google::protobuf::Timestamp lock_time_from_text(std::string_view text);

QVO3::LockInfoXfer from_wire(wire::LockInfo&& lock);
wire::LockInfo to_wire(QVO3::LockInfoXfer&& lock);

QVO3::BoundingBox from_wire(const wire::BoundingBox& box);
wire::BoundingBox to_wire(const QVO3::BoundingBox& box);
QVO3::FeatureDescriptionXfer from_wire(wire::FeatureDescription&& description);

QVO3::ObjectAttributeValue from_wire(wire::AttributeValue&& value);
wire::AttributeValue to_wire(const QVO3::ObjectAttributeValue& value);
QVO3::FeatureAttributeXfer from_wire(wire::FeatureAttributeValue&& value);
QVO3::FeatureAttributesXfer from_wire(wire::GetFeatureAttributeValuesResponse&& response);
wire::FeatureAttribute to_wire(const QVO3::FeatureAttributeInXfer& value);
QVO3::ConstrainedKeyValueListXfer from_wire(wire::ConstraintValueList&& row);

QVO3::AttachedImageMetadata from_wire(const wire::AttachedImageMetadata& metadata);
wire::AttachedImageMetadata to_wire(const QVO3::AttachedImageMetadata& metadata);
wire::SubFeatureInformation to_wire(const QVO3::SubFeatureInInformation& part);

}  // namespace qvo::client::records
