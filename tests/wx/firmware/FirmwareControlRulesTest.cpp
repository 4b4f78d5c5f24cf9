// Which of the firmware dialog's controls are usable: the start button's
// label and state, the file and check boxes, and the component rows, for the
// states a device goes through.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wx/firmware/FirmwareControlRules.h"

namespace velmora::firmware_control_rules_test {

// Three rules are checked as plain functions of the state passed in. FirmwareControls turns seven
// flags into the button's label and the usable controls, FirmwarePortOpen judges a port by both
// its name and its state, and FirmwareComponentEnabled looks a row up in the device's record. A
// running update overrides the rest: it locks the controls and the component rows whatever else is
// set.
TEST(FirmwareControlRules, TheStartButtonAndTheChoicesFollowTheDeviceState) {
  // updating, notValidated, resetLocked, fileExists, portOpen, resetChecked,
  // allChecks -> label, start, file, reset, checks.
  const struct {
    const char* what;
    // The rows fill this by position, in the order listed above, so a flag inserted among the
    // members would shift the values after it.
    FirmwareControlInputs in;
    const char* label;
    // Start needs a validated package, except in reset mode, which works without one. Reset mode
    // takes a checked box, an open port and no package on disk. The updating row meets all three
    // and still says Reprogram. The checks are usable only while allChecks is off.
    bool start, file, reset, checks;
  } cases[] = {
      {"not validated",
       {false, true, false, true, true, false, true},
       "Reprogram",
       false,
       true,
       true,
       false},
      {"validated",
       {false, false, false, true, true, false, true},
       "Reprogram",
       true,
       true,
       true,
       false},
      {"identity checks chosen one by one",
       {false, false, false, true, true, false, false},
       "Reprogram",
       true,
       true,
       true,
       true},
      {"reset without a package on an open port",
       {false, true, false, false, true, true, true},
       "Reset",
       true,
       true,
       true,
       false},
      {"reset with a package on disk reprograms",
       {false, true, false, true, true, true, true},
       "Reprogram",
       false,
       true,
       true,
       false},
      {"reset needs an open port",
       {false, true, false, false, false, true, true},
       "Reprogram",
       false,
       true,
       true,
       false},
      {"reset box unchecked",
       {false, true, false, false, true, false, true},
       "Reprogram",
       false,
       true,
       true,
       false},
      {"reset locked by the package",
       {false, false, true, true, true, true, true},
       "Reprogram",
       true,
       true,
       false,
       false},
      {"updating locks everything",
       {true, false, false, false, true, true, false},
       "Reprogram",
       false,
       false,
       false,
       false},
  };
  for (const auto& c : cases) {
    const FirmwareControlStates out = FirmwareControls(c.in);
    EXPECT_EQ(out.startLabel, c.label) << c.what;
    // The mode has no column of its own: deriving it from the label makes the test fail if the two
    // ever disagree.
    EXPECT_EQ(out.resetMode, std::string(c.label) == "Reset") << c.what;
    EXPECT_EQ(out.startEnabled, c.start) << c.what;
    EXPECT_EQ(out.fileEnabled, c.file) << c.what;
    EXPECT_EQ(out.resetEnabled, c.reset) << c.what;
    EXPECT_EQ(out.checksEnabled, c.checks) << c.what;
  }
}

TEST(FirmwareControlRules, OnlyAnOpenLivePortTheWindowKnowsTakesAReset) {
  const struct {
    const char* port;
    // Only state 2 counts as open, and nullopt stands for a port the window does not know. The
    // last two rows have state 2 and still fail, because an empty name and a "log:" name are
    // refused whatever the state.
    std::optional<int> state;
    bool open;
  } cases[] = {
      {"/dev/ttyUSB0", 2, true},
      {"/dev/ttyUSB0", 3, false},
      {"/dev/ttyUSB0", 0, false},
      {"/dev/ttyUSB0", std::nullopt, false},
      {"", 2, false},
      {"log:/data/run.vmlog", 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(FirmwarePortOpen(c.port, c.state), c.open) << c.port;
}

TEST(FirmwareControlRules, AComponentRowIsUsableWhenRecordedAsEnabledAndNotUpdating) {
  FirmwareDevice device;
  // The pair is enabled, then checked. Index 2 is deliberately left out of the map, so the lookup
  // below must also answer for a row with no record.
  device.components[0] = {true, true};
  device.components[1] = {false, false};  // recorded, but without an index
  EXPECT_TRUE(FirmwareComponentEnabled(device, 0));
  EXPECT_FALSE(FirmwareComponentEnabled(device, 1));
  EXPECT_FALSE(FirmwareComponentEnabled(device, 2));  // a package-only row
  // Index 0 was usable a moment ago and its record is unchanged, so the refusal that follows comes
  // from the update alone.
  device.updating = true;
  EXPECT_FALSE(FirmwareComponentEnabled(device, 0));
}

}  // namespace velmora::firmware_control_rules_test
