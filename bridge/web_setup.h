// What setting up the web test data set created.
#pragma once

#include <tuple>
#include <utility>
#include <vector>

#include "bridge/colors.h"
#include "bridge/features.h"
#include "bridge/result.h"
#include "bridge/xcodec.h"

namespace QVO3 {

struct Setup {
  std::vector<FeatureDescriptionXfer> features;
  // Each created feature with its own colour map; a pair adds no bytes of
  // its own.
  std::vector<std::pair<FeatureDescriptionXfer, ColormapDesc>> features_with_colormap;
  static constexpr auto fields = bridgecodec::field_list<&Setup::features, &Setup::features_with_colormap>{};
  bool operator==(const Setup&) const = default;
};

using Result_Setup_SerializableError = Result<Setup>;

}  // namespace QVO3

// The records and enumerations of this header whose codec web_setup_codec.cpp
// instantiates; every other unit calls it (see BRIDGECODEC_EXTERN).
#define QVO3_WEB_SETUP_CODEC_TYPES(X) \
  X(QVO3::Setup)                      \
  X(QVO3::Result_Setup_SerializableError)
QVO3_WEB_SETUP_CODEC_TYPES(BRIDGECODEC_EXTERN)
