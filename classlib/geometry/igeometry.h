// The geometry model's interface. Only its colour type lives here so far:
// the colour ramps and the colour maps store it.
#pragma once

#include "classlib/client/api.h"

namespace QVO::Geometry {

class QVO_API IGeometry {
 public:
  // Red, green and blue in this order, meant to lie between 0 and 1.
  struct Color {
    float r;
    float g;
    float b;
  };

 protected:
  ~IGeometry() = default;
};

}  // namespace QVO::Geometry
