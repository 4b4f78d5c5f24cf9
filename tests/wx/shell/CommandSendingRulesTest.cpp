// The checks before a command goes to the library, the frequent requests as
// they reach the wire, and the store-configuration countdowns a flash format
// extends.
#include <gtest/gtest.h>

#include <vector>

#include "data/VelmoraCommands.h"
#include "support/Bytes.h"
#include "wx/shell/CommandRefusal.h"
#include "wx/shell/CommandRequests.h"
#include "wx/shell/StoreConfigCountdowns.h"

namespace velmora::command_sending_rules_test {

std::string WireForm(const VelmoraCommands& commands) {
  std::vector<uint8_t> bytes(VelmoraCommands::kMaxMessageSize);
  bytes.resize(commands.GetBytes(bytes.data()));
  return test::ToHex(bytes);
}

TEST(CommandRefusal, ChecksInOrderWithTheirTexts) {
  const struct {
    const char* port;
    int state;
    const char* refusal;
  } cases[] = {
      {"", 2, "Unable to send command: no serial port selected."},
      {"", 0, "Unable to send command: no serial port selected."},
      {"log:/home/u/walk.vmlog", 2, "Unable to send command: replay selected."},
      {"log:", 0, "Unable to send command: replay selected."},
      {"/dev/ttyUSB0", 0, "Unable to send command: /dev/ttyUSB0 is not opened."},
      {"/dev/ttyUSB0", 1, "Unable to send command: /dev/ttyUSB0 is not opened."},
      {"/dev/ttyUSB0", 3, "Unable to send command: /dev/ttyUSB0 is not opened."},
      {"/dev/ttyUSB0", 2, ""},
      // Only a leading "log:" names a replay.
      {"/tmp/log:x", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.state));
    EXPECT_EQ(CommandRefusal(c.port, c.state), c.refusal);
  }
  EXPECT_EQ(LibraryRefusal("AA:BB:CC:DD:EE:FF"), "Unable to send command to AA:BB:CC:DD:EE:FF.");
}

TEST(CommandRequests, EachRequestItsPrefixAndWireForm) {
  const struct {
    CommandRequest request;
    uint32_t fileSystem;
    const char* prefix;
    const char* wire;
  } cases[] = {
      {CommandRequest::LoggingStart, 0, "Start Flash Logging: ", "03 C3 01"},
      {CommandRequest::LoggingStop, 0, "Stop Flash Logging: ", "03 C3 02"},
      {CommandRequest::LoggingState, 0, "Flash Logging state request: ", "03 C3 04"},
      // The data alone; FAT16 adds its bit, other file systems do not.
      {CommandRequest::FlashFormat, 1, "Format Flash: ", "04 C2 03 01"},
      {CommandRequest::FlashFormat, 2, "Format Flash: ", "04 C2 03 05"},
      {CommandRequest::FlashFormat, 3, "Format Flash: ", "04 C2 03 01"},
      {CommandRequest::ConfigFormat, 2, "Format Sensor Configuration: ", "04 C2 03 02"},
      {CommandRequest::ConfigStore, 0, "Store Sensor Configuration: ", "03 C1 04"},
      {CommandRequest::ConfigRestore, 0, "Restore Sensor Configuration: ", "03 C1 05"},
      {CommandRequest::StatusRequest, 0, "Request Status: ", "03 C1 08"},
      {CommandRequest::PowerDown, 0, "Power Down: ", "03 C1 09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + std::to_string(c.fileSystem));
    EXPECT_EQ(CommandRequestPrefix(c.request), c.prefix);
    const VelmoraCommands commands = MakeCommandRequest(c.request, c.fileSystem);
    EXPECT_FALSE(commands.GetIsResponse());
    EXPECT_EQ(WireForm(commands), c.wire);
    // Both formats count as a flash format; nothing else does.
    const bool format =
        c.request == CommandRequest::FlashFormat || c.request == CommandRequest::ConfigFormat;
    EXPECT_EQ(IsFlashFormat(commands), format);
  }
  EXPECT_FALSE(IsFlashFormat(VelmoraCommands()));
}

TEST(StoreConfigCountdowns, OneEntryPerPortAndNodeInOrderOfCreation) {
  StoreConfigCountdowns countdowns;
  countdowns.Start("/dev/ttyUSB0", 5, 3, 0);
  countdowns.Start("/dev/ttyUSB1", 5, 4, 1);
  countdowns.Start("/dev/ttyUSB0", 6, 8, 2);
  // A second start restarts the entry in its place and keeps earlier flags.
  countdowns.Start("/dev/ttyUSB0", 5, 7, 4);
  countdowns.Start("/dev/ttyUSB0", 5, 9, 0);
  using Entries = std::vector<StoreConfigCountdown>;
  EXPECT_EQ(
      countdowns.Entries(),
      (Entries{{"/dev/ttyUSB0", 5, 9, 4}, {"/dev/ttyUSB1", 5, 4, 1}, {"/dev/ttyUSB0", 6, 8, 2}}));
}

TEST(StoreConfigCountdowns, AFlashFormatRaisesOnlyItsNodesShorterCountdown) {
  StoreConfigCountdowns countdowns;
  countdowns.Start("/dev/ttyUSB0", 5, 3, 0);
  countdowns.Start("/dev/ttyUSB0", 6, 3, 0);
  countdowns.Start("/dev/ttyUSB1", 5, 3, 0);
  countdowns.Start("/dev/ttyUSB0", 7, 12, 0);
  for (uint32_t node : {5u, 7u}) countdowns.RaiseTo("/dev/ttyUSB0", node, 10);
  // A node without a countdown gets none.
  countdowns.RaiseTo("/dev/ttyUSB0", 9, 10);
  using Entries = std::vector<StoreConfigCountdown>;
  EXPECT_EQ(countdowns.Entries(), (Entries{{"/dev/ttyUSB0", 5, 10, 0},
                                           {"/dev/ttyUSB0", 6, 3, 0},
                                           {"/dev/ttyUSB1", 5, 3, 0},
                                           {"/dev/ttyUSB0", 7, 12, 0}}));
}

TEST(StoreConfigCountdowns, CancelByPortAndNodeTellsWhetherAChangeWasDropped) {
  const struct {
    const char* name;
    wxString port;
    int64_t node;
    bool changedDropped;
    std::vector<uint32_t> nodesLeft;  // of the starting set, in order
  } cases[] = {
      {"one node of one port, unchanged", "/dev/ttyUSB0", 2, false, {1, 3, 4}},
      {"one node of one port, changed", "/dev/ttyUSB0", 1, true, {2, 3, 4}},
      {"every node of a port", "/dev/ttyUSB0", -1, true, {3, 4}},
      {"every node of a port without changes", "/dev/ttyUSB1", -1, false, {1, 2, 4}},
      {"a node on every port", "", 4, false, {1, 2, 3}},
      {"everything", "", -1, true, {}},
      {"no match", "/dev/ttyUSB9", -1, false, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreConfigCountdowns countdowns;
    countdowns.Start("/dev/ttyUSB0", 1, 5, 1);
    countdowns.Start("/dev/ttyUSB0", 2, 5, 0);
    countdowns.Start("/dev/ttyUSB1", 3, 5, 0);
    countdowns.Start("/dev/ttyUSB2", 4, 5, 0);
    EXPECT_EQ(countdowns.Cancel(c.port, c.node), c.changedDropped);
    std::vector<uint32_t> left;
    for (const auto& entry : countdowns.Entries()) left.push_back(entry.node);
    EXPECT_EQ(left, c.nodesLeft);
  }
}

}  // namespace velmora::command_sending_rules_test
