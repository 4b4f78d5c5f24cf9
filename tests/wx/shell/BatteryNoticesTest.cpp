/*
 * Feeds runs of status samples to a battery state and compares the notices that come out. Each
 * sample first updates the state and then asks it for notices, so what is told depends on the
 * samples before it. A notice that was given stays silent until the level has moved far enough
 * away again, and most of the checks are about those limits. The rest cover the charger's name in
 * expert mode and the cases without notices.
 */
#include "wx/shell/BatteryNotices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DeviceInfo.h"

namespace velmora::battery_notices_test {

// Makes a routed device whose serial number is put together from the hardware type and the node
// number, so both can be chosen per test.
DeviceInfo Device(ServiceHardwareTypeID hardware, uint32_t number) {
  ServiceResponseGetSerialNr serial;
  serial.serialNr = DeviceInfo::ToSerialNr(hardware, number);
  return DeviceInfo(0, DeviceConnection::Routed,
                    ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0), serial);
}

// One status sample: the level (key 9) and, when kind ≥ 0, the charger
// state (key 4) of that kind with that raw word.
StatusMap Status(double level, int kind = -1, uint32_t raw = 0) {
  StatusMap status;
  status[9] = StatusValue(0, level, 0);
  // The word is passed as the value and as the raw word alike. With a negative kind the key is
  // left out, which differs from a charger state of zero.
  if (kind >= 0) status[4] = StatusValue(static_cast<uint8_t>(kind), raw, raw);
  return status;
}

// One battery with its history. A test that needs a fresh start creates a new one, as the state
// carries over from each Take to the next.
struct Battery {
  BatteryState state;
  DeviceInfo device = Device(ServiceHardwareTypeID::Tarsyn3D, 12);
  BatteryState::Context context{false, false, "Node 12"};
  // The notices of one sample, as "level text".
  std::vector<std::string> Take(const StatusMap& status) {
    // Must come before the notices are asked for, as they speak of the sample just taken.
    state.Update(status);
    std::vector<std::string> lines;
    for (const BatteryNotice& n : state.Notices(device, context))
      lines.push_back(std::to_string(n.level) + " " + n.text.utf8_string());
    return lines;
  }
  // Every notice over a run of levels without a charger state.
  std::vector<std::string> Levels(double from, double to, double step) {
    std::vector<std::string> all;
    // The sign of the step decides which end test applies, and both ends are included. The runs
    // use whole numbers, which a double holds exactly, so the last level isn't lost to rounding.
    for (double level = from; step < 0 ? level >= to : level <= to; level += step) {
      for (auto& line : Take(Status(level)))
        all.push_back(std::to_string(int(level)) + ": " + line);
    }
    return all;
  }
};

const std::string kLow = "1 The battery level of Node 12 is below 15%.";
const std::string kEmpty = "0 The battery of Node 12 is almost empty.";

TEST(BatteryNotices, ADischargingNodeIsToldLowThenAlmostEmpty) {
  Battery run;
  // The limits themselves are still quiet: 15 and 5 give nothing, 14 and 4 are the first levels
  // told. Each notice comes once, although the levels go on falling to 3.
  EXPECT_EQ(run.Levels(40, 3, -1), (std::vector<std::string>{"14: " + kLow, "4: " + kEmpty}));
  // Rising to 10 % gives nothing: low was given and not re-armed.
  EXPECT_EQ(run.Levels(4, 10, 1), std::vector<std::string>{});
  // Above 20 % re-arms almost empty, above 30 % low.
  EXPECT_EQ(run.Levels(11, 25, 1), std::vector<std::string>{});
  // The level got above 20 but not above 30, so only the almost empty notice is armed again and 14
  // passes in silence.
  EXPECT_EQ(run.Levels(25, 3, -1), (std::vector<std::string>{"4: " + kEmpty}));
  EXPECT_EQ(run.Levels(3, 31, 1), std::vector<std::string>{});
  EXPECT_EQ(run.Levels(31, 3, -1), (std::vector<std::string>{"14: " + kLow, "4: " + kEmpty}));
}

TEST(BatteryNotices, ChargedIsToldOnceUntilTheLevelFallsBelow85) {
  // Kind 1: bit 8 of the raw word is charging; charged when it ends at 100 %.
  Battery run;
  EXPECT_EQ(run.Take(Status(90, 1, 0x100)),
            (std::vector<std::string>{"3 Charging the battery of Node 12."}));
  // For this kind a full level isn't enough: while the charging bit is set, the battery doesn't
  // count as charged.
  EXPECT_EQ(run.Take(Status(100, 1, 0x100)), std::vector<std::string>{});
  EXPECT_EQ(run.Take(Status(100, 1, 0)),
            (std::vector<std::string>{"3 The battery of Node 12 is charged."}));
  EXPECT_EQ(run.Take(Status(100, 1, 0x100)),
            (std::vector<std::string>{"3 Charging the battery of Node 12."}));
  // Charging has ended at 100 % a second time, but charged was already told and the level hasn't
  // been below 85 since.
  EXPECT_EQ(run.Take(Status(100, 1, 0)), std::vector<std::string>{});
  // Gives no notice itself, but arms the charged notice again for the next full charge.
  EXPECT_EQ(run.Take(Status(84, 1, 0)), std::vector<std::string>{});
  EXPECT_EQ(run.Take(Status(100, 1, 0x100)),
            (std::vector<std::string>{"3 Charging the battery of Node 12."}));
  EXPECT_EQ(run.Take(Status(100, 1, 0)),
            (std::vector<std::string>{"3 The battery of Node 12 is charged."}));

  // Another kind: any non-zero word is charging; at 100 % while charging.
  Battery other;
  EXPECT_EQ(other.Take(Status(95, 0, 7)),
            (std::vector<std::string>{"3 Charging the battery of Node 12."}));
  // This kind doesn't wait for charging to end, hence the "(almost)" in the text. The same sample
  // repeated below gives nothing more.
  EXPECT_EQ(other.Take(Status(100, 0, 7)),
            (std::vector<std::string>{"3 The battery of Node 12 is (almost) charged."}));
  EXPECT_EQ(other.Take(Status(100, 0, 7)), std::vector<std::string>{});
  EXPECT_EQ(other.state.GetChargerFlags(), 0u);  // kept from kind 1 only
  // Without a charger value the state stays as it was.
  EXPECT_EQ(other.Take(Status(100)), std::vector<std::string>{});
  EXPECT_TRUE(other.state.IsCharging());
}

TEST(BatteryNotices, TheExpertModeNamesTheCharger) {
  struct Case {
    const char* name;
    ServiceHardwareTypeID hardware;
    bool expert;
    uint32_t flags;
    std::string text;
  };
  // 0x100 is the charging bit, and the low bits name the source. 0x106 has bits 1 and 2 set, and
  // the lower one wins, giving CDP. The same bit means different chargers on different hardware:
  // 0x102 on a zuvoDAQ is the dedicated charger. Where the bit or the hardware has no entry, the
  // text ends without a source.
  const Case cases[] = {
      {"default mode", ServiceHardwareTypeID::TarsynV, false, 0x101,
       "3 Charging the battery of Node 12."},
      {"Tarsyn-V dedicated", ServiceHardwareTypeID::TarsynV, true, 0x101,
       "3 Charging the battery of Node 12 using Dedicated Charger (DCP, 2400mA)."},
      {"Tarsyn-V first set bit", ServiceHardwareTypeID::TarsynVGNSS, true, 0x106,
       "3 Charging the battery of Node 12 using High Power USB Connection (CDP, 1000mA)."},
      {"Tarsyn-V bit 3 not listed", ServiceHardwareTypeID::TarsynV, true, 0x108,
       "3 Charging the battery of Node 12."},
      {"zuvoDAQ wall adapter", ServiceHardwareTypeID::ZuvoDAQ, true, 0x101,
       "3 Charging the battery of Node 12 using 6-24V Wall Adapter (2000mA)."},
      {"zuvoDAQ dedicated", ServiceHardwareTypeID::ZuvoDAQ, true, 0x102,
       "3 Charging the battery of Node 12 using Dedicated Charger (1000mA)."},
      {"zuvoDAQ high power", ServiceHardwareTypeID::ZuvoDAQ, true, 0x104,
       "3 Charging the battery of Node 12 using High Power USB Connection (500mA)."},
      {"zuvoDAQ low power", ServiceHardwareTypeID::ZuvoDAQ, true, 0x108,
       "3 Charging the battery of Node 12 using Low Power USB Connection (100mA)."},
      {"other node", ServiceHardwareTypeID::Tarsyn3D, true, 0x101,
       "3 Charging the battery of Node 12."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh state for each case, since the charging notice is given when charging starts. The
    // level of 50 keeps clear of the low and charged notices.
    Battery run;
    run.device = Device(c.hardware, 12);
    run.context.expert = c.expert;
    EXPECT_EQ(run.Take(Status(50, 1, c.flags)), std::vector<std::string>{c.text});
  }
}

TEST(BatteryNotices, NoNoticesForReplaysUnknownLevelsOrNodeZero) {
  Battery replay;
  replay.context.replay = true;
  EXPECT_EQ(replay.Levels(40, 3, -1), std::vector<std::string>{});
  // The last level of the run: a replay silences the notices but not the update.
  EXPECT_EQ(replay.state.GetLevel(), 3);  // the state follows all the same

  Battery nodeZero;
  nodeZero.device = DeviceInfo();
  EXPECT_EQ(nodeZero.Levels(40, 3, -1), std::vector<std::string>{});

  Battery noLevel;
  // A sample without a level: the charger state is taken over, but even the charging notice is
  // held back.
  StatusMap chargerOnly;
  chargerOnly[4] = StatusValue(1, 0, 0x100);
  EXPECT_EQ(noLevel.Take(chargerOnly), std::vector<std::string>{});
  EXPECT_TRUE(noLevel.state.IsCharging());
  EXPECT_EQ(noLevel.state.GetKind(), 1);
}

}  // namespace velmora::battery_notices_test
