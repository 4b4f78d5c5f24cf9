#pragma once
// The sample record: one decoded sample of one node, with its place in the
// node's stream, its time, the samples lost before it and every value group of
// the node's sample message, each with a present flag.
//
// Samples are values. A plain copy shares the GNSS part; Merge copies it.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "data/AlwaysInline.h"
#include "data/GPSsample.h"
#include "data/Quaternion.h"
#include "data/StatusValue.h"

namespace velmora {

struct Vector3 {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

// Degrees.
struct EulerAngles {
  double roll = 0.0;
  double pitch = 0.0;
  double yaw = 0.0;
};

struct Sample {
  // Defined below the struct, so that it is user-provided: a value-initialised
  // sample (`emplace_back()`, `Sample{}`) is then built by the members'
  // initialisers alone, not zeroed whole first and initialised again (one
  // block store over half a kilobyte, slow to start, for every decoded
  // sample).
  Sample();

  // Back to what a default sample holds, keeping the room its containers
  // took: a sample set anew in place (SampleSlots) instead of being
  // destroyed and built again.
  void Reset();

  void SetSeqNrSlotIndex(const uint32_t& seqNr, const uint32_t& slot, const uint32_t& index);
  void SetTimestamp(const double& time, const bool& valid);
  void SetLostSamples(const uint32_t& count);
  void SetAccelerometer(const double& x, const double& y, const double& z);
  void SetCompass(const double& x, const double& y, const double& z);
  void SetGyroscope(const double& x, const double& y, const double& z);
  void SetAccelerometerHighG(const double& x, const double& y, const double& z);
  void SetPressure(const double& value);
  void SetTemperature(const double& value);
  void SetRssi(const double& value);
  void SetRtc(const uint32_t& secondsSince1970);
  // Stores the orientation and derives the Euler angles from it.
  void SetQuaternion(const Quaternion& q);
  // Stores the orientation alone (`euler` stays as it was).
  void SetQuaternionOnly(const Quaternion& q);
  // Derives `euler` from the quaternion when there is one; otherwise nothing.
  void UpdateEuler();
  void SetIma(const std::vector<double>& values);
  void SetAdcValue(const uint32_t& channel, const double& value);
  void SetIoValue(const uint32_t& channel, const double& value);
  void SetCustomValues(const uint32_t& channel, const std::vector<double>& values);
  void SetStatusValue(const int32_t& key, const StatusValue& value);

  // Copies the source's stream position, time and loss count, and every value
  // group the source has; groups it lacks stay as they are here. The GNSS part
  // is copied, not shared.
  void Merge(const Sample& source);

  // A sample halfway between two samples (to stand in for a lost one). Time,
  // loss count, orientation, I/O, status and GNSS are left at their defaults.
  static Sample Midpoint(const Sample& previous, const Sample& next, const uint32_t& seqNr,
                         const uint32_t& index);

  // The mean of samples[first..last]; last is clamped to the final sample.
  // A default sample when the range is empty.
  static Sample Average(const std::vector<Sample>& samples, const uint32_t& first,
                        const uint32_t& last);

  // The present flags sit together, ahead of the values they flag: a sample
  // is copied for every buffer and listener it reaches, and a flag beside
  // each double would cost seven bytes of padding apiece.
  bool timeValid = false;
  bool hasAccelerometer = false;
  bool hasCompass = false;
  bool hasGyroscope = false;
  bool hasAccelerometerHighG = false;
  bool hasPressure = false;
  bool hasTemperature = false;
  bool hasRssi = false;
  bool hasRtc = false;
  bool hasQuaternion = false;
  bool hasEuler = false;
  uint32_t lostSamples = 0;
  uint32_t rtc = 0;  // seconds since 1970
  uint32_t seqNr = 0;
  uint32_t index = 0;
  uint32_t slot = 0;
  double timestamp = 0.0;  // seconds
  Vector3 accelerometer;
  Vector3 compass;
  Vector3 gyroscope;
  Vector3 accelerometerHighG;
  double pressure = 0.0;
  double temperature = 0.0;
  double rssi = 0.0;
  Quaternion quaternion{0.0, 0.0, 0.0, 0.0};
  EulerAngles euler;
  std::vector<double> ima;
  std::map<uint32_t, double> adc;
  std::map<uint32_t, double> io;
  std::map<uint32_t, std::vector<double>> custom;
  std::shared_ptr<GPSsample> gps;
  StatusMap status;
};

inline Sample::Sample() = default;

// Built into the decoder's loop: it runs for every lent sample of a log read
// record after record (bench_convert BM_Convert/type:2/compressed:0/log:0).
VM_ALWAYS_INLINE void Sample::Reset() {
  // Every member, as the initialisers above set it (the size check below
  // catches a member added without its line here).
  timeValid = false;
  hasAccelerometer = false;
  hasCompass = false;
  hasGyroscope = false;
  hasAccelerometerHighG = false;
  hasPressure = false;
  hasTemperature = false;
  hasRssi = false;
  hasRtc = false;
  hasQuaternion = false;
  hasEuler = false;
  lostSamples = 0;
  rtc = 0;
  seqNr = 0;
  index = 0;
  slot = 0;
  timestamp = 0.0;
  accelerometer = Vector3();
  compass = Vector3();
  gyroscope = Vector3();
  accelerometerHighG = Vector3();
  pressure = 0.0;
  temperature = 0.0;
  rssi = 0.0;
  quaternion = Quaternion{0.0, 0.0, 0.0, 0.0};
  euler = EulerAngles();
  // The containers are mostly empty already: asked before they are cleared.
  if (!ima.empty()) ima.clear();
  if (!adc.empty()) adc.clear();
  if (!io.empty()) io.clear();
  if (!custom.empty()) custom.clear();
  if (gps) gps.reset();
  if (!status.empty()) status.clear();
}
#if defined(__GLIBCXX__) && defined(__x86_64__)
static_assert(sizeof(Sample) == 520,
              "a member added to Sample is to be reset by Sample::Reset too");
#endif

// One of a sample's triples and the flag that marks it present; both null
// where no triple is meant.
struct SampleTripleSlot {
  Vector3 Sample::*values = nullptr;
  bool Sample::*present = nullptr;
};

}  // namespace velmora
