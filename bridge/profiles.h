// The data of a profile feature for drawing it into a cross section: the
// position line along which the profile stands and the profile's lines cut
// into one group per segment of that line, each with its object attributes.
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "bridge/attributes.h"
#include "bridge/result.h"
#include "bridge/spatial.h"
#include "bridge/xcodec.h"

namespace QVO3 {

// The position line: its vertices in order and its object attributes.
struct LocationLineXfer {
  std::vector<Point_f64> points;
  std::vector<AttributePairXfer> attributes;
  static constexpr auto fields = bridgecodec::field_list<&LocationLineXfer::points, &LocationLineXfer::attributes>{};
  bool operator==(const LocationLineXfer&) const = default;
};

// One section line of the profile on one segment of the position line: its
// parts, each a polyline, and the section line's object attributes.
struct ProfileLineXfer {
  std::vector<std::vector<Point_f64>> geometry;
  std::vector<AttributePairXfer> attributes;
  static constexpr auto fields = bridgecodec::field_list<&ProfileLineXfer::geometry, &ProfileLineXfer::attributes>{};
  bool operator==(const ProfileLineXfer&) const = default;
};

struct ProfileForCrossSectionXfer {
  LocationLineXfer location_line;
  // One group per segment of the position line (n points give n - 1
  // groups), group k for the segment from point k to point k + 1.
  std::vector<std::vector<ProfileLineXfer>> profile_lines;
  std::vector<AttributePairXfer> attributes;  // those of the profile feature itself
  std::string label;                          // the profile feature's name
  static constexpr auto fields =
      bridgecodec::field_list<&ProfileForCrossSectionXfer::location_line, &ProfileForCrossSectionXfer::profile_lines,
                              &ProfileForCrossSectionXfer::attributes, &ProfileForCrossSectionXfer::label>{};
  bool operator==(const ProfileForCrossSectionXfer&) const = default;
};

using Result_ProfileForCrossSectionXfer_SerializableError = Result<ProfileForCrossSectionXfer>;

}  // namespace QVO3

// The records and enumerations of this header whose codec profiles_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_PROFILES_CODEC_TYPES(X)  \
  X(QVO3::LocationLineXfer)           \
  X(QVO3::ProfileLineXfer)            \
  X(QVO3::ProfileForCrossSectionXfer) \
  X(QVO3::Result_ProfileForCrossSectionXfer_SerializableError)
QVO3_PROFILES_CODEC_TYPES(BRIDGECODEC_EXTERN)
