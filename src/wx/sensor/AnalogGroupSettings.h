// The settings of an analog-input group that decide whether two groups can
// share a sampling channel. No wx: the channel allocator and the analog
// inputs' rebuild of both sensor dialogs use it.
#pragma once

#include <cstdint>

struct AnalogGroupSettings {
  bool enableSampling = true;
  bool enableTransmit = true;
  bool enableLogging = false;
  uint16_t mod = 1;
  uint8_t wordSize = 16;
};
