#pragma once
// Dead-reckoning settings record and the process-wide switch and settings
// store (global settings, and settings per source and node).

#include <cstdint>
#include <mutex>
#include <string>

namespace boost::program_options {
class options_description;
}

namespace velmora::pdr {

struct PDRSettings {
  PDRSettings() = default;
  explicit PDRSettings(const std::wstring& text);
  static const boost::program_options::options_description& GetOptionDescription();
  // Booleans first, then the numbers: the stored text order, not the fields'.
  const std::wstring ToString() const;

  bool enableLogging = false;  // step log while the source logs
  double posX = 0;             // start of every new track, metres
  double posY = 0;
  double posZ = 0;
  double heading = 0;     // degrees about the vertical
  double threshLow = 70;  // motion magnitude thresholds
  double threshHigh = 150;
  double timeStance = 0.075;  // seconds
  double timeLead = 0.2;
  double timeStill = 5;
  double maxLost = 0.025;
  double gravityBuffer = 0.5;  // buffer lengths, seconds
  double pressureBuffer = 0.1;
  double magnitudeBuffer = 0.1;
  double compassBuffer = 0.125;
  bool usePressureAltitude = true;
  bool zeroInitialAltitude = true;
  uint32_t preserveInterval = 0;  // seconds a closed source's state is kept; 0 none
};

bool IsEnabled();
// Settings of (source, node); else of (source, 0); else the global ones.
PDRSettings GetSettings(const std::wstring& source, const uint32_t& nodeId);
// An empty source replaces the global settings (the node is ignored).
void SetSettings(const PDRSettings& settings, const std::wstring& source, const uint32_t& nodeId);

namespace internal {
// The dead-reckoning lock: innermost of the library's locks, never held while
// calling into the orientation registry or the step listeners.
std::mutex& pdrMutex();
// Writes the enabled flag (under the lock); the switch of dead reckoning uses it.
void setEnabledFlag(bool enabled);
}  // namespace internal

}  // namespace velmora::pdr
