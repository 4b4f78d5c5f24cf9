#pragma once
// Quaternion helpers over the math library's quaternion type: conversion to
// and from the library's own Quaternion, Euler angles, the difference of two
// orientations and the axis-angle form.

#include <array>
#include <boost/math/quaternion.hpp>
#include <vector>

#include "data/Quaternion.h"

namespace velmora::utils {

using MathQuaternion = boost::math::quaternion<double>;
MathQuaternion iqtobq(const Quaternion& q);
Quaternion bqtoiq(const MathQuaternion& q);
std::vector<double> quat2euler(const MathQuaternion& q);  // roll, pitch, yaw in degrees
// The same angles without a heap allocation, for a caller per sample.
std::array<double, 3> quat2eulerAngles(const MathQuaternion& q);
MathQuaternion quatDiff(const MathQuaternion& a, const MathQuaternion& b);  // a^-1 * b
std::vector<double> vrrotquat2vec(const MathQuaternion& q);  // axis x, y, z, angle (rad)

}  // namespace velmora::utils
