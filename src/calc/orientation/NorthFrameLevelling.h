#pragma once
// Levelling for the filters whose world frame has magnetic north along +y
// (Kalman, VQF). ImuFilter::fixPosition takes its compass heading with the
// horizontal field along world x; adopted as it stands, that orientation is a
// quarter turn away from what these filters' own magnetometer models expect,
// and the estimators then spend seconds turning it back (the Kalman filter
// absorbs part of the error into its bias estimate).

#include "calc/orientation/OrientationFilterBase.h"

namespace velmora {

// fixPosition, with a compass heading turned into the north-along-+y frame.
// A heading kept from `current` is already in that frame and stays.
Quaternion fixPositionNorthAlongY(const ImuInput& in, const Quaternion& current, bool& applied);

}  // namespace velmora
