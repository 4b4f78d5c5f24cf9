#include "calc/FFTSettings.h"

#include <algorithm>

#include "calc/FFT.h"

namespace velmora {

namespace {
constexpr uint32_t kMinExponent = 6;
constexpr uint32_t kMaxExponent = 17;

FFTSettings& Current() {
  static FFTSettings settings;
  return settings;
}
}  // namespace

std::mutex& FFTSettingsMutex() {
  static std::mutex mutex;
  return mutex;
}

void SetFFTSettings(const FFTSettings& settings) {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  FFTSettings& s = Current();
  s.sizeExponent = std::clamp(settings.sizeExponent, kMinExponent, kMaxExponent);
  s.interval = settings.interval;
  s.window = settings.window;
  s.removeMean = settings.removeMean;
}

FFTSettings GetFFTSettings() {
  std::lock_guard<std::mutex> lock(FFTSettingsMutex());
  return Current();
}

const FFTSettings& GetFFTSettingsLocked() { return Current(); }

}  // namespace velmora
