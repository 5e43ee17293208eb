// What setting up the web test data set created.
#pragma once

#include <tuple>
#include <utility>
#include <vector>

#include "bridge/colors.h"
#include "bridge/features.h"
#include "bridge/result.h"

namespace QVO3 {

struct Setup {
  std::vector<FeatureDescriptionXfer> features;
  // Each created feature with its own colour map; a pair adds no bytes of
  // its own.
  std::vector<std::pair<FeatureDescriptionXfer, ColormapDesc>> features_with_colormap;
  static constexpr auto fields = std::tuple{&Setup::features, &Setup::features_with_colormap};
  bool operator==(const Setup&) const = default;
};

using Result_Setup_SerializableError = Result<Setup>;

}  // namespace QVO3
