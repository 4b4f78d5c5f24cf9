#pragma once
// Settings of converting a log file: how to read the input and how to write
// the result. No text form.

#include "dll/LogSettings.h"

namespace velmora {

struct ConvertFileSettings {
  ValidateFileSettings validateFileSettings;  // how the input is read
  LogWriterSettings logWriterSettings;        // the output
  // Give every source-info record of the input the description of
  // logWriterSettings.sourceInfo before it is written.
  bool replaceSourceInfo = false;
};

}  // namespace velmora
