// The axis records share their reading, writing and channel code; their log
// lines must still name the record's own function in the record's own file,
// at a line of that function. Lines are looked up in the sources, so moving
// code keeps the test true while a line that names the shared code fails it.

#include <gtest/gtest.h>

#include "data/config/DualAxisConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TripleAxisConfig.h"
#include "support/LogSites.h"

namespace velmora {
namespace axis_log_sites_test {

// Runs one action per row and checks where the resulting log line claims to come from. The rows
// cover channel reports, text errors and settings text that a record cannot turn into an object,
// for configurations and capabilities. An action triggers the log line, and the rest of the row
// says which file, statement, function and message must belong to it. This guards the shared code,
// which has to pass on its caller's place rather than its own.
TEST(AxisLogSites, EveryLineNamesTheRecordsOwnFunction) {
  // A row holds a label for failures, the action, the source path, a fragment of the logging
  // statement, the qualified function name and the start of the message. The fragment is source
  // text: rewording that statement in a record means changing its row too, while moving it within
  // the function does not. Several records use the same fragment, so the path and function name
  // tell them apart. Channel messages begin with 255, the default sampling channel, and end here
  // after the value count, which differs by axis count.
  const test::SiteRow rows[] = {
      {"a three-axis channel", [] { TripleAxisConfig(0, 0, 0).GetChannel(); },
       "src/data/config/TripleAxisConfig.cpp", "return AxisChannel(values, true);",
       "velmora::TripleAxisConfig::GetChannel", "255 => Channel --wordSize=16 --nValues=3"},
      {"a four-axis channel", [] { QuadAxisConfig(0, 0, 0).GetChannel(); },
       "src/data/config/QuadAxisConfig.cpp", "AxisChannel(4, false)",
       "velmora::QuadAxisConfig::GetChannel", "255 => Channel --wordSize=16 --nValues=4"},
      {"a two-axis channel", [] { DualAxisConfig(0, 0, 0).GetChannel(); },
       "src/data/config/DualAxisConfig.cpp", "AxisChannel(2, true)",
       "velmora::DualAxisConfig::GetChannel", "255 => Channel --wordSize=16 --nValues=2"},
      {"a single-axis channel", [] { SingleAxisConfig(0, 0, 0).GetChannel(); },
       "src/data/config/SingleAxisConfig.cpp", "AxisChannel(1, true)",
       "velmora::SingleAxisConfig::GetChannel", "255 => Channel --wordSize=16 --nValues=1"},
      {"a three-axis text error", [] { TripleAxisConfig(L"--offset1=x"); },
       "src/data/config/TripleAxisConfig.cpp", "const auto parsed = Options().Parse(text, *this);",
       "velmora::TripleAxisConfig::TripleAxisConfig", "TripleAxisConfig exception: "},
      {"a four-axis text error", [] { QuadAxisConfig(L"--scale4=x"); },
       "src/data/config/QuadAxisConfig.cpp", "const auto parsed = Options().Parse(text, *this);",
       "velmora::QuadAxisConfig::QuadAxisConfig", "QuadAxisConfig exception: "},
      {"a two-axis text error", [] { DualAxisConfig(L"--enable2=x"); },
       "src/data/config/DualAxisConfig.cpp", "const auto parsed = Options().Parse(text, *this);",
       "velmora::DualAxisConfig::DualAxisConfig", "DualAxisConfig exception: "},
      {"a single-axis text error", [] { SingleAxisConfig(L"--sensitivity=x"); },
       "src/data/config/SingleAxisConfig.cpp", "const auto parsed = Options().Parse(text, *this);",
       "velmora::SingleAxisConfig::SingleAxisConfig", "SingleAxisConfig exception: "},
      {"settings text a four-axis record has no kind for",
       [] { QuadAxisConfig(L"--specificSensorSettings=abc"); },
       "src/data/config/QuadAxisConfig.cpp", "VM_LOG(-1, utils::textForLog(parsed.Get",
       "velmora::QuadAxisConfig::QuadAxisConfig", "abc"},
      {"settings text a two-axis record has no kind for",
       [] { DualAxisConfig(L"--specificSensorSettings=abc"); },
       "src/data/config/DualAxisConfig.cpp", "VM_LOG(-1, utils::textForLog(settings));",
       "velmora::DualAxisConfig::DualAxisConfig", "abc"},
      {"a capability's text error", [] { SingleAxisCapability(L"--instanceMask=x"); },
       "src/data/config/SingleAxisCapability.cpp", "text::ParseRecord(text, GetOptionDescription()",
       "velmora::SingleAxisCapability::SingleAxisCapability", "SingleAxisCapability exception: "},
      {"a function's text error",
       [] { OtherAxisConfig(L"--specificSensorSettings=a --specificSensorSettings=b"); },
       "src/data/config/OtherAxisConfig.cpp", "text::ParseRecord(text, GetOptionDescription()",
       "velmora::OtherAxisConfig::OtherAxisConfig", "OtherAxisConfig exception: "},
      {"a function capability's text error",
       [] { OtherAxisCapability(L"--specificSensorSettings=a --specificSensorSettings=b"); },
       "src/data/config/OtherAxisCapability.cpp", "text::ParseRecord(text, GetOptionDescription()",
       "velmora::OtherAxisCapability::OtherAxisCapability", "OtherAxisCapability exception: "},
  };
  // Text errors also leave the actions as exceptions, which the lambdas do not catch, so the
  // helper has to deal with them before it compares the log. A new record that uses the shared
  // code needs rows here for its channel and its text errors, since nothing finds records by
  // itself.
  test::ExpectLogSites(rows);
}

}  // namespace axis_log_sites_test
}  // namespace velmora
