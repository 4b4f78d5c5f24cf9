#pragma once
// The orientation filter registry: one entry per data source (port) and node,
// each owning the filter of the configured algorithm and a gyroscope bias
// estimator. Decoders, log readers and dead reckoning ask it for a node's
// entry and feed it samples; the library facade switches it and changes its
// settings.
//
// One process-wide mutex serialises everything: the registry's maps, flag and
// settings, and every call into an entry, its filter and its estimator. A
// count of the registry's changes (atomic) lets a thread keep the entries it
// was given (cachedOrientationAlgorithm, by port and node or by a key of the
// caller's) without asking under the lock again. Entries
// are shared pointers, so a caller may go on using one the registry dropped.
// The registry is never destroyed: an I/O thread may decode a last message
// while the process exits.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "data/SensorInfo.h"
#include "dll/OrientationSettings.h"

namespace velmora {

class ImuFilter;
class BiasEstimator;

class OrientationAlgorithmImpl {
public:
  OrientationAlgorithmImpl(const OrientationAlgorithmImpl&) = delete;
  OrientationAlgorithmImpl& operator=(const OrientationAlgorithmImpl&) = delete;

  // The node's orientation after this sample (gyroscope in degrees per second,
  // accelerometer in m/s²). Without a filter the default Quaternion.
  Quaternion update(const Sample& sample);
  // update for each sample of one message that has no orientation and a
  // motion sensor's values, in one hold of the registry's lock: the sample
  // takes the answer as its orientation, with its Euler angles when `euler`.
  void updateSamples(std::span<Sample> samples, bool euler);
  // Sensor source states from the node's configuration: 10 switched off,
  // 255 unknown (leaves the stored state).
  void setSensorStates(uint8_t accelState, uint8_t compassState, uint8_t gyroState);
  OrientationSettings getSettings();
  // Takes the whole record: the filter re-levels at its next step and the
  // estimator takes the new thresholds.
  void updateSettings(const OrientationSettings& settings);
  // Gains only, for callers that steer the Valenti gains while the node moves:
  // replaces the Valenti block of the entry's settings and the Valenti filter's
  // gains, and neither re-levels nor touches any other filter or the estimator.
  void updateValentiGains(const ValentiAlgorithmSettings& gains);

  bool isInitialised();
  bool hasFilter();

private:
  friend std::shared_ptr<OrientationAlgorithmImpl> getOrientationAlgorithm(const std::wstring& port,
                                                                           uint32_t node,
                                                                           bool reset);
  friend void removeOrientationAlgorithms(const std::wstring& port);
  friend void updateOrientationSettings(const OrientationSettings& settings);

  // Only the registry creates entries, under its lock.
  OrientationAlgorithmImpl(const std::wstring& port, uint32_t nodeID,
                           const OrientationSettings& settings);
  void initImuFilter();
  // Lock held, with a filter. Whether the sample steps the filter, taking its
  // time as the last one when it is usable; dt the time since the one before.
  // gyroSwitchedOff: the node's gyroscope state says so.
  bool stepsLocked(const Sample& sample, bool gyroSwitchedOff, double& dt);
  // The step of such a sample and the orientation after it; useCompass from
  // the settings and the node's compass state.
  Quaternion stepLocked(const Sample& sample, double dt, bool useCompass);
  void applySettings(const OrientationSettings& settings);  // lock held

  std::shared_ptr<ImuFilter> filter;  // empty for an unsupported algorithm
  std::shared_ptr<BiasEstimator> biasEstimator;
  std::wstring port;
  // Names the entry beside `port`; the registry's map key is what finds it,
  // so nothing reads it yet.
  [[maybe_unused]] uint32_t nodeID;
  uint8_t accelState = 255;
  uint8_t gyroState = 255;
  uint8_t compassState = 255;
  bool initialised = false;
  int32_t initCountdown = 25;  // levelling attempts before stepping regardless
  double lastTime = 0.0;       // seconds, last accepted sample
  OrientationSettings settings;
  int64_t expiry = 0;  // seconds since 1970 after which a removed entry goes; 0 not removed
};

// The entry of (port, node), created on first use; empty when orientation is
// off, the port is empty or held (OrientationHold). reset: the node starts
// over with a fresh entry.
std::shared_ptr<OrientationAlgorithmImpl> getOrientationAlgorithm(const std::wstring& port,
                                                                  uint32_t node, bool reset);
// The entry getOrientationAlgorithm(port, node, false) gives, cached by the
// calling thread from one call to the next and asked for again only once the
// registry changed since (an entry reset, dropped or marked to expire,
// orientation switched, settings taken, a hold begun or ended): for a
// decoder that needs it once a message. The thread's table holds the
// entry, so the pointer stays valid until the thread's next call; null
// when the lookup gave none.
OrientationAlgorithmImpl* cachedOrientationAlgorithm(const std::wstring& port, uint32_t node);
// The same answer for a caller that names the port and node by a key of its
// own: a number other than 0 that always comes with this port and node and
// never with another (a node's decoding state's serial). While the registry
// stays as it was the cached answer is found by the key alone, without
// comparing the port's name; switched off, none without a search. Key 0
// falls back to the form above.
OrientationAlgorithmImpl* cachedOrientationAlgorithm(uint64_t key, const std::wstring& port,
                                                     uint32_t node);
// Drops the port's entries, or keeps them for the dead-reckoning preserve
// interval when dead reckoning is on; an empty port drops every entry.
void removeOrientationAlgorithms(const std::wstring& port);
bool isOrientationEnabled();

// While one lives, the port's lookups find no entry and make none, so its
// samples get no orientation; entries made before stay as they are. For a
// reader whose samples' orientation nobody reads (a conversion counting its
// rows): the engines' numerics are most of such a pass. Holds of one port
// nest.
class OrientationHold {
public:
  explicit OrientationHold(std::wstring port);
  ~OrientationHold();
  OrientationHold(const OrientationHold&) = delete;
  OrientationHold& operator=(const OrientationHold&) = delete;

private:
  std::wstring port_;
};

// false also drops every entry.
void enableOrientation(bool enable);
// Same algorithm: every entry takes the settings (and re-levels at its next
// step). Another algorithm: every entry is dropped.
void updateOrientationSettings(const OrientationSettings& settings);

// The registry's clock, whole seconds since 1970 (the system clock unless a
// test installs its own; an empty function restores it).
void setOrientationClock(std::function<int64_t()> secondsSince1970);
// That clock's present time; dead reckoning keeps a closed source's tracks by
// it, so both expire together.
int64_t orientationClockNow();

// Library interface.
void OrientationUpdate(const std::wstring& port, uint32_t node);  // the node starts over
void OrientationRemove(const std::wstring& port);
bool OrientationIsEnabled();
void OrientationEnable(bool enable);
void OrientationUpdateSettings(const OrientationSettings& settings);

}  // namespace velmora
