// The firmware dialog's two library calls behind one seam: the program passes
// them to the library's FirmwareValidate and FirmwareReprogram, tests record
// what the dialog asked for. Both return at once; the results come back as
// the port's progress reports.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "dll/FirmwareSettings.h"

struct FirmwareCalls {
  using Call = std::function<void(const std::wstring& port, uint32_t node,
                                  const velmora::FirmwareSettings& settings)>;
  // An empty port checks the package alone.
  Call validate;
  Call reprogram;

  // The library's functions.
  static FirmwareCalls Library();
};
