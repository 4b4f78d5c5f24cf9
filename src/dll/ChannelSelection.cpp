/*
 * Reads one number out of a sample as a ChannelSpec describes it. DataGetValue presets the result
 * to NaN, turns down requests for a spectrum and hands the rest to select, which picks the value
 * group and then one element or the norm of the group. The helpers return an empty optional for
 * what the sample does not hold, and DataGetValue turns that into false. ToString and operator<
 * work on the spec alone.
 */
#include "dll/ChannelSelection.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "data/GPSsample.h"
#include "data/SensorInfo.h"

namespace velmora {

// The two function parameters have distinct enum class types, so passing them in the wrong order
// does not compile.
ChannelSpec::ChannelSpec(ValueType valueType_, uint32_t index_, uint32_t channel_,
                         GroupFunction groupFunction_, ValueFunction valueFunction_)
    : valueType(valueType_),
      index(index_),
      channel(channel_),
      valueFunction(valueFunction_),
      groupFunction(groupFunction_) {}

// Enums are written as their numbers: Custom with index 2, channel 5 and no value function gives
// "12:2:5:0". Specs that differ only in groupFunction give the same text, so it cannot serve as a
// unique key.
const std::wstring ChannelSpec::ToString() const {
  return std::to_wstring(static_cast<uint32_t>(valueType)) + L":" + std::to_wstring(index) + L":" +
         std::to_wstring(channel) + L":" + std::to_wstring(static_cast<uint32_t>(valueFunction));
}

bool ChannelSpec::operator<(const ChannelSpec& other) const {
  // The key holds all five fields, so two specs are equivalent only when they are equal; a field
  // left out would make specs differing in it collide in an ordered container. Channel 0 with
  // index 9 sorts before channel 1 with index 0.
  auto key = [](const ChannelSpec& s) {
    return std::make_tuple(s.channel, static_cast<uint32_t>(s.groupFunction), s.index,
                           static_cast<uint32_t>(s.valueType),
                           static_cast<uint32_t>(s.valueFunction));
  };
  return key(*this) < key(other);
}

namespace {

using Maybe = std::optional<double>;

// Any index above 1 reads z, so unlike at() this has no empty result.
Maybe axis(const Vector3& v, uint32_t index) { return index == 0 ? v.x : index == 1 ? v.y : v.z; }

Maybe statusKey(const Sample& s, int32_t key, uint32_t channel) {
  const auto it = s.status.find(key);
  if (it == s.status.end()) return std::nullopt;
  return channel == 0 ? it->second.value : static_cast<double>(it->second.raw);
}

// Element numbers are not the keys of the status map: element 8 reads key 5, element 11 reads key
// 7. Element 4 has no case and comes back empty. Elements 3 and 5 are fields of the sample itself,
// so channel has no effect on them.
Maybe statusElement(const Sample& s, uint32_t index, uint32_t channel) {
  switch (index) {
    case 0: return statusKey(s, 0, channel);  // battery voltage
    case 1: return statusKey(s, 2, channel);  // inside temperature
    case 2: return statusKey(s, 4, channel);  // external power input
    case 3: return s.hasRssi ? Maybe(s.rssi) : std::nullopt;
    case 5: return static_cast<double>(s.lostSamples);
    case 6: return statusKey(s, 1, channel);   // state-of-charge voltage
    case 7: return statusKey(s, 3, channel);   // ambient temperature
    case 8: return statusKey(s, 5, channel);   // power input voltage
    case 9: return statusKey(s, 6, channel);   // power consumption
    case 10: return statusKey(s, 9, channel);  // battery charge in percent
    case 11: return statusKey(s, 7, channel);  // charge current
    default: return std::nullopt;
  }
}

Maybe gpsElement(const GPSsample& g, uint32_t index) {
  // A value whose flag is unset becomes an empty result, so a default left in the field is not
  // taken for a measurement.
  auto flagged = [](bool has, double v) { return has ? Maybe(v) : std::nullopt; };
  switch (index) {
    case 0: return flagged(g.hasLatLon, g.latitude);
    case 1: return flagged(g.hasLatLon, g.longitude);
    case 2: return flagged(g.hasAltitudeEllipsoid, g.altitudeEllipsoid);
    case 3: return flagged(g.hasAltitudeMSL, g.altitudeMSL);
    case 4: return flagged(g.hasSpeedOverGround, g.speedOverGround);
    case 5: return flagged(g.hasCourseOverGround, g.courseOverGround);
    case 6: return flagged(g.hasNumberSvsInFix, static_cast<double>(g.numberSvsInFix));
    case 7: return flagged(g.hasHdop, g.hdop);
    case 8: return flagged(g.hasEhpe, g.ehpe);
    case 9: return flagged(g.hasEvpe, g.evpe);
    case 10: return flagged(g.hasEte, g.ete);
    case 11: return flagged(g.hasEhve, g.ehve);
    // The two validity flags are values themselves: false gives 0, not an empty result.
    case 12: return g.navValid ? 1.0 : 0.0;
    case 13: return g.velValid ? 1.0 : 0.0;
    default: return std::nullopt;
  }
}

Maybe at(const std::vector<double>& v, uint32_t index) {
  return index < v.size() ? Maybe(v[index]) : std::nullopt;
}

// One selected value: either the element that `index` picks or, for Norm,
// the norm of the collected group (only with index 0).
class Selection {
public:
  explicit Selection(const ChannelSpec& spec)
      : index_(spec.index), norm_(spec.groupFunction == GroupFunction::Norm) {}

  bool Norm() const { return norm_; }

  // The group {3, 4, 0} gives sqrt(9 + 16) = 5. An empty group gives nothing, as its sum would
  // otherwise pass for a real norm of 0.
  Maybe NormOf(const std::vector<double>& values) const {
    if (index_ != 0 || values.empty()) return std::nullopt;
    double sum = 0;
    for (double v : values) sum += v * v;
    return std::sqrt(sum);
  }
  Maybe NormOf(std::initializer_list<double> values) const {
    // The explicit vector selects the overload above; passing the list on unchanged would call
    // this one again without end.
    return NormOf(std::vector<double>(values));
  }
  Maybe NormOfOne(const Maybe& one) const { return one ? NormOf({*one}) : std::nullopt; }

private:
  uint32_t index_;
  bool norm_;
};

Maybe select(const Sample& s, const ChannelSpec& spec) {
  const Selection sel(spec);
  const uint32_t index = spec.index;
  // Only Norm is treated specially here, so a spec with GroupFunction::Euler reads a plain axis.
  auto vector3 = [&](bool has, const Vector3& v) -> Maybe {
    if (!has) return std::nullopt;
    return sel.Norm() ? sel.NormOf({v.x, v.y, v.z}) : axis(v, index);
  };
  // Without Norm the index is ignored. The norm of a single value is its magnitude, so a
  // temperature of -5 gives 5.
  auto scalar = [&](bool has, double v) -> Maybe {
    if (!has) return std::nullopt;
    return sel.Norm() ? sel.NormOf({v}) : Maybe(v);
  };

  switch (spec.valueType) {
    case ValueType::Acceleration: return vector3(s.hasAccelerometer, s.accelerometer);
    case ValueType::Compass: return vector3(s.hasCompass, s.compass);
    case ValueType::Gyroscope: return vector3(s.hasGyroscope, s.gyroscope);
    case ValueType::AccelerationHighG:
      return vector3(s.hasAccelerometerHighG, s.accelerometerHighG);
    case ValueType::Temperature: return scalar(s.hasTemperature, s.temperature);
    case ValueType::Pressure: return scalar(s.hasPressure, s.pressure);
    case ValueType::IMA:
      if (s.ima.empty()) return std::nullopt;
      return sel.Norm() ? sel.NormOf(s.ima) : at(s.ima, index);
    case ValueType::ADC: {
      if (s.adc.empty()) return std::nullopt;
      if (sel.Norm()) {
        std::vector<double> values;
        // The norm covers every input present in the sample, whatever its number.
        for (const auto& [input, v] : s.adc) values.push_back(v);
        return sel.NormOf(values);
      }
      // Index 0 is input 1.
      const auto it = s.adc.find(index + 1);
      return it == s.adc.end() ? std::nullopt : Maybe(it->second);
    }
    case ValueType::Quaternion: {
      const bool euler = spec.groupFunction == GroupFunction::Euler;
      // For Euler angles either flag is enough. They are read from s.euler in both cases and not
      // computed from the quaternion here.
      if (!s.hasQuaternion && !(euler && s.hasEuler)) return std::nullopt;
      if (euler) return index == 0 ? s.euler.roll : index == 1 ? s.euler.pitch : s.euler.yaw;
      const Quaternion& q = s.quaternion;
      if (sel.Norm()) return sel.NormOf({q.w, q.x, q.y, q.z});
      // Component order is w, x, y, z, so index 0 is w and an index from 4 on gives nothing.
      return at({q.w, q.x, q.y, q.z}, index);
    }
    case ValueType::Status: {
      const Maybe v = statusElement(s, index, spec.channel);
      return sel.Norm() ? sel.NormOfOne(v) : v;
    }
    case ValueType::GPS:
      // A GPS sample has no group to take a norm of.
      if (!s.gps || sel.Norm()) return std::nullopt;
      return gpsElement(*s.gps, index);
    case ValueType::Custom: {
      // The channel picks the vector and the index the element within it; an unknown channel and
      // an index past the end both give nothing.
      const auto it = s.custom.find(spec.channel);
      if (it == s.custom.end()) return std::nullopt;
      return sel.Norm() ? sel.NormOf(it->second) : at(it->second, index);
    }
    default: return std::nullopt;
  }
}

}  // namespace

bool DataGetValue(const Sample& sample, const ChannelSpec& spec, double& value) {
  // Set before the first return, so a failed call cannot leave the caller's old value in place.
  // Callers should go by the return value, since a NaN stored in the sample is passed on with
  // true.
  value = std::numeric_limits<double>::quiet_NaN();
  if (spec.valueFunction != ValueFunction::None) {
    return false;
  }
  const Maybe selected = select(sample, spec);
  if (!selected) {
    return false;
  }
  value = *selected;
  return true;
}

}  // namespace velmora
