#pragma once
// The process-wide spectrum settings and the lock that guards them. The same
// (non-recursive) lock also guards the per-channel spectrum state, whose code
// takes it with FFTSettingsMutex() and reads the settings with
// GetFFTSettingsLocked() while holding it.

#include <cstdint>
#include <mutex>

#include "calc/FFTWindow.h"

namespace velmora {

struct FFTSettings {
  uint32_t sizeExponent = 0;  // largest transform 2^sizeExponent; 6..17 once set, 0 = none
  uint32_t interval = 0;      // ms between two computations of one channel
  FFTWindowFunction window = FFTWindowNone;
  bool removeMean = false;  // subtract the mean of the buffered values before windowing
};

std::mutex& FFTSettingsMutex();

// Under the mutex: registers the transforms on the first call in the process,
// then stores the settings with the exponent clamped to 6..17.
void SetFFTSettings(const FFTSettings& settings);

// A copy, taken under the mutex.
FFTSettings GetFFTSettings();
// The current settings; the caller holds FFTSettingsMutex().
const FFTSettings& GetFFTSettingsLocked();

}  // namespace velmora
