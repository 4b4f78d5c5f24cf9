#include "calc/orientation/NorthFrameLevelling.h"

#include <cmath>

namespace velmora {

Quaternion fixPositionNorthAlongY(const ImuInput& in, const Quaternion& current, bool& applied) {
  const Quaternion r = ImuFilter::fixPosition(in, current, applied);
  if (!(in.useCompass && in.hasMag)) return r;
  // Rz(+90°) * r: world x (the field in fixPosition's frame) becomes world y.
  const double c = std::sqrt(0.5);
  return Quaternion(c * (r.w - r.z), c * (r.x - r.y), c * (r.y + r.x), c * (r.z + r.w));
}

}  // namespace velmora
