// Between the core's records and their bridge mirrors. The exported entries
// encode a core error through these; both sides share the kind indices, so
// a kind converts by its index.
#pragma once

#include "bridge/node_link.h"
#include "bridge/serializable_error.h"
#include "bridge/spatial.h"
#include "core/conversions/node_link.h"
#include "core/conversions/serializable_error.h"
#include "core/geometry/primitives/primitives.h"
#include "core/geometry/primitives/primitives_2d.h"
#include "core/geometry/primitives/ray.h"

namespace qvo::bridge {

QVO3::ErrorKind to_bridge(client::ErrorKind kind);
QVO3::TargetTypeXfer to_bridge(client::TargetTypeXfer type);
QVO3::NodeLinkXfer to_bridge(const client::NodeLinkXfer& link);
QVO3::Point_f64 to_bridge(const geometry::Point& point);
QVO3::BoundingBox to_bridge(const geometry::BoundingBox& box);
QVO3::Triangle to_bridge(const geometry::Triangle& triangle);
QVO3::AdditionalErrorData to_bridge(const client::AdditionalErrorData& data);
QVO3::SerializableError to_bridge(const client::SerializableError& error);

// The index the core keeps free (Reserved35) becomes Internal.
client::ErrorKind from_bridge(const QVO3::ErrorKind& kind);
client::TargetTypeXfer from_bridge(const QVO3::TargetTypeXfer& type);
client::NodeLinkXfer from_bridge(const QVO3::NodeLinkXfer& link);
geometry::Point from_bridge(const QVO3::Point_f64& point);
geometry::BoundingBox from_bridge(const QVO3::BoundingBox& box);
geometry::Triangle from_bridge(const QVO3::Triangle& triangle);
client::AdditionalErrorData from_bridge(const QVO3::AdditionalErrorData& data);
client::SerializableError from_bridge(const QVO3::SerializableError& error);

// Rays, 2-D segments and rectangles of sections and boreholes.
QVO3::Ray3_f64 to_bridge(const geometry::Ray3& ray);
QVO3::Segment2_f64 to_bridge(const geometry::Segment2& segment);
QVO3::Rectangle2_f64 to_bridge(const geometry::Rectangle2& rectangle);
geometry::Ray3 from_bridge(const QVO3::Ray3_f64& ray);
geometry::Segment2 from_bridge(const QVO3::Segment2_f64& segment);
geometry::Rectangle2 from_bridge(const QVO3::Rectangle2_f64& rectangle);
QVO3::Segment3_f64 to_bridge(const geometry::Segment3& segment);
QVO3::Triangle3_f64 to_bridge(const geometry::Triangle3& triangle);
geometry::Segment3 from_bridge(const QVO3::Segment3_f64& segment);
geometry::Triangle3 from_bridge(const QVO3::Triangle3_f64& triangle);

}  // namespace qvo::bridge
