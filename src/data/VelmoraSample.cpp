/*
 * Stores measured values in a sample and combines samples in three ways: Merge lays one over
 * another, Midpoint makes one between two neighbours, and Average reduces an index range to one.
 * Most measurements are a value with a present flag; the setters write both together, and the
 * combining code uses a value only when its flag is set. Three-axis and scalar measurements are
 * listed once in two tables of member pointers that all three operations loop over. Lists and
 * per-channel maps have no flag: an empty list or a missing key means absent. Euler angles are
 * derived from the quaternion and never combined directly.
 */
#include <algorithm>
#include <array>
#include <iterator>

#include "data/QuaternionMath.h"
#include "data/SensorInfo.h"
#include "data/Utils.h"

namespace velmora {

namespace {

Vector3 mean(const Vector3& a, const Vector3& b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5};
}

// The value groups that are a present flag and a value, walked alike by
// Merge, Midpoint and Average. The clock (an integer mean) and the
// orientation (Euler angles follow it) are handled on their own.
template <class T>
struct ValueGroup {
  // Pointers to members, so one table entry can be applied to the source, the target or a result
  // alike. Nothing checks that flag and value belong together; a mismatched pair would compile as
  // long as the types fit.
  bool Sample::*present;
  T Sample::*value;
};

// A measurement added to this table is merged, interpolated and averaged without further changes,
// since the loops and the array of sums in Average take their length from it.
constexpr ValueGroup<Vector3> kTripleGroups[] = {
    {&Sample::hasAccelerometer, &Sample::accelerometer},
    {&Sample::hasCompass, &Sample::compass},
    {&Sample::hasGyroscope, &Sample::gyroscope},
    {&Sample::hasAccelerometerHighG, &Sample::accelerometerHighG},
};

constexpr ValueGroup<double> kScalarGroups[] = {
    {&Sample::hasPressure, &Sample::pressure},
    {&Sample::hasTemperature, &Sample::temperature},
    {&Sample::hasRssi, &Sample::rssi},
};

// A group missing from the source keeps the target's value and flag; a flag is set here but never
// cleared.
template <class T, size_t N>
void MergeGroups(const ValueGroup<T> (&groups)[N], const Sample& source, Sample& target) {
  for (const ValueGroup<T>& g : groups) {
    if (source.*g.present) {
      target.*g.value = source.*g.value;
      target.*g.present = true;
    }
  }
}

// Running sums of the averaging; integers in 64 bits so that long ranges of
// 32-bit values cannot overflow.
struct TripleSum {
  Vector3 sum;
  uint64_t count = 0;
  void Add(bool present, const Vector3& v) {
    if (!present) return;
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
    ++count;
  }
  // With nothing counted, the output and its flag stay untouched, which also avoids a division by
  // zero.
  void Store(bool& present, Vector3& out) const {
    if (count == 0) return;
    const double n = static_cast<double>(count);
    out = {sum.x / n, sum.y / n, sum.z / n};
    present = true;
  }
};

// Counts only the samples that carry the value, so gaps do not pull the mean down: 10, absent and
// 20 give sum 30, count 2 and mean 15.
struct ScalarSum {
  double sum = 0.0;
  uint64_t count = 0;
  void Add(bool present, double v) {
    if (!present) return;
    sum += v;
    ++count;
  }
  void Store(bool& present, double& out) const {
    if (count == 0) return;
    out = sum / static_cast<double>(count);
    present = true;
  }
};

struct StatusSum {
  double value = 0.0;
  uint64_t raw = 0;
  uint64_t count = 0;
  // Not averaged: each sample overwrites it, so the last one with this key decides.
  uint8_t statusVersion = 0;
};

// Status keys whose entries are states rather than measurements: the last
// sample's entry stands for the range instead of a mean.
bool isCopiedStatusKey(int32_t key) { return key == 4 || key == 5; }

// The sum grows to the longest list seen, with new places starting at 0. Adding {1, 2} and then
// {3, 4, 5} gives {4, 6, 5}.
void addElementwise(std::vector<double>& sum, const std::vector<double>& values) {
  if (sum.size() < values.size()) sum.resize(values.size(), 0.0);
  for (size_t j = 0; j < values.size(); ++j) sum[j] += values[j];
}

}  // namespace

void Sample::SetSeqNrSlotIndex(const uint32_t& s, const uint32_t& sl, const uint32_t& i) {
  seqNr = s;
  slot = sl;
  index = i;
}

void Sample::SetTimestamp(const double& time, const bool& valid) {
  timestamp = time;
  timeValid = valid;
}

void Sample::SetLostSamples(const uint32_t& count) { lostSamples = count; }

void Sample::SetAccelerometer(const double& x, const double& y, const double& z) {
  accelerometer = {x, y, z};
  hasAccelerometer = true;
}

void Sample::SetCompass(const double& x, const double& y, const double& z) {
  compass = {x, y, z};
  hasCompass = true;
}

void Sample::SetGyroscope(const double& x, const double& y, const double& z) {
  gyroscope = {x, y, z};
  hasGyroscope = true;
}

void Sample::SetAccelerometerHighG(const double& x, const double& y, const double& z) {
  accelerometerHighG = {x, y, z};
  hasAccelerometerHighG = true;
}

void Sample::SetPressure(const double& value) {
  pressure = value;
  hasPressure = true;
}

void Sample::SetTemperature(const double& value) {
  temperature = value;
  hasTemperature = true;
}

void Sample::SetRssi(const double& value) {
  rssi = value;
  hasRssi = true;
}

void Sample::SetRtc(const uint32_t& secondsSince1970) {
  rtc = secondsSince1970;
  hasRtc = true;
}

void Sample::SetQuaternion(const Quaternion& q) {
  SetQuaternionOnly(q);
  UpdateEuler();
}

// Leaves the Euler angles as they were, so UpdateEuler has to follow before they are read.
void Sample::SetQuaternionOnly(const Quaternion& q) {
  quaternion = q;
  hasQuaternion = true;
}

// Without a quaternion this changes nothing; Euler angles set earlier stay in place.
void Sample::UpdateEuler() {
  if (!hasQuaternion) return;
  const std::array<double, 3> e = utils::quat2eulerAngles(utils::iqtobq(quaternion));
  euler = {e[0], e[1], e[2]};
  hasEuler = true;
}

void Sample::SetIma(const std::vector<double>& values) { ima = values; }

void Sample::SetAdcValue(const uint32_t& channel, const double& value) { adc[channel] = value; }

void Sample::SetIoValue(const uint32_t& channel, const double& value) { io[channel] = value; }

void Sample::SetCustomValues(const uint32_t& channel, const std::vector<double>& values) {
  custom[channel] = values;
}

void Sample::SetStatusValue(const int32_t& key, const StatusValue& value) { status[key] = value; }

// Position, time and lost count are taken from the source unconditionally. Measurements are laid
// over the existing ones, so what only this sample has survives.
void Sample::Merge(const Sample& source) {
  seqNr = source.seqNr;
  slot = source.slot;
  index = source.index;
  timestamp = source.timestamp;
  timeValid = source.timeValid;
  lostSamples = source.lostSamples;

  MergeGroups(kTripleGroups, source, *this);
  MergeGroups(kScalarGroups, source, *this);
  if (source.hasRtc) SetRtc(source.rtc);
  // Goes through the setter so that the Euler angles are computed again from the new quaternion;
  // the source's own angles are not copied.
  if (source.hasQuaternion) SetQuaternion(source.quaternion);

  for (const auto& [key, value] : source.status) status[key] = value;
  for (const auto& [channel, value] : source.adc) adc[channel] = value;
  for (const auto& [channel, value] : source.io) io[channel] = value;
  // A channel's list is replaced as a whole, even by a shorter one.
  for (const auto& [channel, values] : source.custom) custom[channel] = values;
  if (!source.ima.empty()) ima = source.ima;
  // Copies the object rather than the pointer, so a later change to one sample's gps does not show
  // in the other.
  if (source.gps) gps = std::make_shared<GPSsample>(*source.gps);
}

// A value appears in the result only if both neighbours have it. Time, lost count, orientation,
// status, io and gps are not filled in and keep what a new Sample starts with, so a caller that
// needs them has to set them.
Sample Sample::Midpoint(const Sample& previous, const Sample& next, const uint32_t& seqNr,
                        const uint32_t& index) {
  Sample m;
  m.seqNr = seqNr;
  m.index = index;
  m.slot = previous.slot;

  for (const ValueGroup<Vector3>& g : kTripleGroups) {
    if (previous.*g.present && next.*g.present) {
      m.*g.value = mean(previous.*g.value, next.*g.value);
      m.*g.present = true;
    }
  }
  for (const ValueGroup<double>& g : kScalarGroups) {
    if (previous.*g.present && next.*g.present) {
      m.*g.value = (previous.*g.value + next.*g.value) * 0.5;
      m.*g.present = true;
    }
  }

  // Lists of different length are left out, as their positions cannot be paired.
  if (!previous.ima.empty() && previous.ima.size() == next.ima.size()) {
    m.ima.resize(next.ima.size());
    for (size_t j = 0; j < next.ima.size(); ++j) m.ima[j] = (previous.ima[j] + next.ima[j]) * 0.5;
  }
  if (previous.hasRtc && next.hasRtc) {
    // Added in 64 bits because two clock values can exceed 32: 3000000000 and 3000000002 sum to
    // 6000000002, and the mean 3000000001 fits again. An odd sum is rounded down.
    m.SetRtc(static_cast<uint32_t>((uint64_t{previous.rtc} + next.rtc) / 2));
  }
  for (const auto& [channel, value] : next.adc) {
    const auto it = previous.adc.find(channel);
    if (it != previous.adc.end()) m.adc[channel] = (it->second + value) * 0.5;
  }
  for (const auto& [channel, values] : next.custom) {
    const auto it = previous.custom.find(channel);
    if (it == previous.custom.end() || it->second.size() != values.size()) continue;
    std::vector<double> mid(values.size());
    for (size_t j = 0; j < values.size(); ++j) mid[j] = (it->second[j] + values[j]) * 0.5;
    m.custom[channel] = std::move(mid);
  }
  return m;
}

// Both bounds are inclusive. A reversed range, or one that starts past the end, gives a default
// Sample.
Sample Sample::Average(const std::vector<Sample>& samples, const uint32_t& first,
                       const uint32_t& last) {
  Sample r;
  // Also catches an empty vector, so size() - 1 below cannot wrap, and it ensures that the loop
  // runs at least once and n is not 0 in the divisions.
  if (last < first || first >= samples.size()) return r;
  // A range reaching past the end is cut: with 10 samples, first 8 and last 20 average samples 8
  // and 9.
  const size_t end = std::min<size_t>(last, samples.size() - 1);

  uint64_t n = 0, seqNrSum = 0, slotSum = 0, indexSum = 0, lostSum = 0;
  double timeSum = 0.0;
  std::array<TripleSum, std::size(kTripleGroups)> tripleSums;
  std::array<ScalarSum, std::size(kScalarGroups)> scalarSums;
  uint64_t rtcSum = 0, rtcCount = 0;
  std::map<int32_t, StatusSum> statusSums;
  StatusMap copiedStatus;
  double qw = 0.0, qx = 0.0, qy = 0.0, qz = 0.0;
  uint64_t quaternionCount = 0;
  std::vector<double> imaSum;
  std::vector<uint64_t> imaCount;
  std::map<uint32_t, std::pair<double, uint64_t>> adcSums, ioSums;
  std::map<uint32_t, std::pair<std::vector<double>, uint64_t>> customSums;

  for (size_t i = first; i <= end; ++i) {
    const Sample& s = samples[i];
    ++n;
    seqNrSum += s.seqNr;
    slotSum += s.slot;
    indexSum += s.index;
    lostSum += s.lostSamples;
    timeSum += s.timestamp;

    for (size_t g = 0; g < tripleSums.size(); ++g) {
      tripleSums[g].Add(s.*kTripleGroups[g].present, s.*kTripleGroups[g].value);
    }
    for (size_t g = 0; g < scalarSums.size(); ++g) {
      scalarSums[g].Add(s.*kScalarGroups[g].present, s.*kScalarGroups[g].value);
    }
    if (s.hasRtc) {
      rtcSum += s.rtc;
      ++rtcCount;
    }

    for (const auto& [key, value] : s.status) {
      if (isCopiedStatusKey(key)) {
        // Overwritten by each later sample, so the last one in the range that has the key wins,
        // even if samples after it lack it.
        copiedStatus[key] = value;
        continue;
      }
      StatusSum& sum = statusSums[key];
      sum.value += value.value;
      sum.raw += value.raw;
      sum.statusVersion = value.statusVersion;
      ++sum.count;
    }

    if (s.hasQuaternion) {
      qw += s.quaternion.w;
      qx += s.quaternion.x;
      qy += s.quaternion.y;
      qz += s.quaternion.z;
      ++quaternionCount;
    }

    addElementwise(imaSum, s.ima);
    // Counted per position, since the lists may differ in length: {2, 4} and {6} give sums {8, 4},
    // counts {2, 1} and means {4, 4}.
    if (imaCount.size() < s.ima.size()) imaCount.resize(s.ima.size(), 0);
    for (size_t j = 0; j < s.ima.size(); ++j) ++imaCount[j];

    for (const auto& [channel, value] : s.adc) {
      adcSums[channel].first += value;
      ++adcSums[channel].second;
    }
    for (const auto& [channel, value] : s.io) {
      ioSums[channel].first += value;
      ++ioSums[channel].second;
    }
    for (const auto& [channel, values] : s.custom) {
      auto& sum = customSums[channel];
      addElementwise(sum.first, values);
      ++sum.second;
    }
  }

  // Integer division rounds down, so sequence numbers 7 and 8 average to 7.
  r.seqNr = static_cast<uint32_t>(seqNrSum / n);
  r.slot = static_cast<uint32_t>(slotSum / n);
  r.index = static_cast<uint32_t>(indexSum / n);
  r.lostSamples = static_cast<uint32_t>(lostSum / n);
  r.timestamp = timeSum / static_cast<double>(n);
  r.timeValid = true;

  for (size_t g = 0; g < tripleSums.size(); ++g) {
    tripleSums[g].Store(r.*kTripleGroups[g].present, r.*kTripleGroups[g].value);
  }
  for (size_t g = 0; g < scalarSums.size(); ++g) {
    scalarSums[g].Store(r.*kScalarGroups[g].present, r.*kScalarGroups[g].value);
  }
  if (rtcCount > 0) r.SetRtc(static_cast<uint32_t>(rtcSum / rtcCount));

  for (const auto& [key, sum] : statusSums) {
    StatusValue v;
    v.statusVersion = sum.statusVersion;
    v.value = sum.value / static_cast<double>(sum.count);
    v.raw = static_cast<uint32_t>(sum.raw / sum.count);
    r.status[key] = v;
  }
  // A key is either copied or averaged, never both, so this cannot overwrite a mean stored above.
  for (const auto& [key, value] : copiedStatus) r.status[key] = value;

  if (quaternionCount > 0) {
    const double c = static_cast<double>(quaternionCount);
    // The Euler angles follow from the mean quaternion. Averaging the angles themselves would fail
    // at the wrap, where 179 and -179 degrees would give 0.
    r.SetQuaternion(Quaternion(qw / c, qx / c, qy / c, qz / c));
  }

  r.ima = std::move(imaSum);
  // Sums and counts grew together in the loop, and the longest list counted every position, so
  // each divisor is at least 1.
  for (size_t j = 0; j < r.ima.size(); ++j) r.ima[j] /= static_cast<double>(imaCount[j]);
  for (const auto& [channel, sum] : adcSums) {
    r.adc[channel] = sum.first / static_cast<double>(sum.second);
  }
  for (const auto& [channel, sum] : ioSums) {
    r.io[channel] = sum.first / static_cast<double>(sum.second);
  }
  for (const auto& [channel, sum] : customSums) {
    std::vector<double> values = sum.first;
    for (double& v : values) v /= static_cast<double>(sum.second);
    r.custom[channel] = std::move(values);
  }
  return r;
}

}  // namespace velmora
