/*
 * Checks what the legend shows for each device: icons for link, battery, flash and GNSS, cell
 * texts, row order and column layout. Most of it is plain functions from a reading to an icon
 * index or a text. LegendRecords is the exception, as it keeps state: records are obtained by
 * serial number, hold their index while in use and are handed out again after a reset.
 */
#include "wx/lists/LegendRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"

namespace velmora::legend_rules_test {

using namespace legend_rules;

// Stands for a reading without a usable value, which the rules must keep apart from a real 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The serial number is computed from the hardware ID and the node, so hardwareID has to be set
// before ToSerialNr is called.
DeviceInfo Device(DeviceConnection link, uint32_t hardware, uint32_t node = 5) {
  DeviceInfo info;
  info.connection = link;
  info.hardwareID = static_cast<ServiceHardwareTypeID>(hardware);
  info.serialNr = DeviceInfo::ToSerialNr(info.hardwareID, node);
  return info;
}

// Lets the cases compare readable names instead of indices. The icon must be a valid index into
// IconNames, as a negative one would turn into a huge size_t.
std::string IconName(int icon) { return IconNames()[static_cast<size_t>(icon)]; }

// The signal bands depend on the hardware: -41 dBm is only medium for type 32, though mini already
// reaches full at -44.9. A limit belongs to the weaker band, so exactly -45 is high and exactly
// -70 is none. A cable, Bluetooth or log file link has a fixed icon and ignores both the signal
// and the timeout.
TEST(LegendRules, LinkIconsByLinkKindAndSignalBands) {
  const DeviceInfo mini = Device(DeviceConnection::Routed, 11);
  const DeviceInfo type6 = Device(DeviceConnection::Routed, 6);
  const DeviceInfo type32 = Device(DeviceConnection::Routed, 32);
  const DeviceInfo unknownFamily = Device(DeviceConnection::Routed, 2);
  const DeviceInfo usb = Device(DeviceConnection::Serial, 11);
  const DeviceInfo ble = Device(DeviceConnection::BluetoothLE, 11);
  const DeviceInfo replay = Device(DeviceConnection::LogFile, 11);
  const DeviceInfo pipe = Device(DeviceConnection::External, 11);
  const struct {
    const DeviceInfo* info;
    int logType;
    bool hasValue;
    double dBm;
    bool timedOut;
    // The icon index shown so far. It is kept only when a radio link has no new reading and has
    // not timed out. A NaN reading, an unknown hardware family or a missing device clears it
    // instead.
    int old;
    std::string icon;
  } cases[] = {
      {&mini, 0, true, -45, false, 0, "network-wireless-high"},
      {&mini, 0, true, -44.9, false, 0, "network-wireless-full"},
      {&mini, 0, true, -55, false, 0, "network-wireless-medium"},
      {&mini, 0, true, -69.9, false, 0, "network-wireless-low"},
      {&mini, 0, true, -70, false, 0, "network-wireless-none"},
      {&type6, 0, true, -50, false, 0, "network-wireless-none"},
      {&type6, 0, true, -14, false, 0, "network-wireless-full"},
      {&type32, 0, true, -41, false, 0, "network-wireless-medium"},
      {&unknownFamily, 0, true, -41, false, 17, ""},
      {&mini, 0, true, kNaN, false, 17, ""},
      // No reading in this second: the old icon, unless timed out.
      {&mini, 0, false, 0, false, 16, "network-wireless-medium"},
      {&mini, 0, false, 0, true, 16, "network-wireless-disconnected"},
      {&usb, 0, true, -90, true, 0, "usb"},
      {&ble, 0, false, 0, false, 0, "bluetooth"},
      {&replay, 2, false, 0, false, 0, "text-csv"},
      {&replay, 1, false, 0, false, 0, "text-x-hex"},
      {&pipe, 0, true, -40, false, 20, ""},
      {nullptr, 0, true, -40, false, 20, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IconName(ConnectionIcon(c.info, c.logType, c.hasValue, c.dBm, c.timedOut, c.old)),
              c.icon)
        << (c.info ? static_cast<int>(c.info->connection) : -1) << " " << c.dBm;
  }
  EXPECT_TRUE(IsRadioLink(&mini));
  EXPECT_FALSE(IsRadioLink(&usb));
  EXPECT_FALSE(IsRadioLink(nullptr));
}

// A battery limit belongs to the upper band: 80 gives the 100 icon and 79.9 the 080 one. Levels
// below zero fall into the lowest band, and NaN gives no icon even while charging.
TEST(LegendRules, BatteryFlashAndFixIcons) {
  const struct {
    double level;
    bool charging;
    std::string icon;
  } battery[] = {
      {80, false, "battery-100-2"},
      {80, true, "battery-charging"},
      {79.9, false, "battery-080-2"},
      {4.9, false, "battery-low-3-v2"},
      {5, false, "battery-caution-3-v2"},
      {14.9, true, "battery-charging-caution"},
      {29, false, "battery-040-2"},
      {54, true, "battery-charging-060-2"},
      {-3, true, "battery-charging-low"},
      {kNaN, false, ""},
      {kNaN, true, ""},
  };
  for (const auto& c : battery)
    EXPECT_EQ(IconName(BatteryIcon(c.level, c.charging)), c.icon) << c.level << " " << c.charging;
  EXPECT_EQ(IconName(FlashIcon(1)), "media-record");
  EXPECT_EQ(IconName(FlashIcon(255)), "media-record");
  EXPECT_EQ(IconName(FlashIcon(0)), "");
  EXPECT_EQ(IconName(GnssIcon(1)), "gps-fix");
  EXPECT_EQ(IconName(GnssIcon(0)), "gps-no-fix");
  // -1 gives no icon at all, whereas 0 is a known state and has its own.
  EXPECT_EQ(IconName(GnssIcon(-1)), "");
  EXPECT_FALSE(GnssExpired(0, 100));
  // A difference of 5 is still fresh and 6 is expired. A first argument of 0 is not treated as an
  // old time, so 0 against 100 does not expire.
  EXPECT_FALSE(GnssExpired(100, 105));
  EXPECT_TRUE(GnssExpired(100, 106));

  // Every fixed icon has its own name.
  const std::set<std::string> names(IconNames().begin() + 1, IconNames().end());
  // The set drops duplicates, so two icons sharing a name would lower the count. Adding an icon
  // means raising this number.
  EXPECT_EQ(names.size(), 25u);
}

TEST(LegendRules, CellTexts) {
  LegendItemData record;
  // The values are indexed by the column constants, so their order here is node ID, connection,
  // battery, loss, flash, GNSS.
  record.values = {7, -51.456, 79.5, 3.14159, 1, 1};
  EXPECT_EQ(CellText(kColumnNodeID, record, "Node 7"), "Node 7");
  EXPECT_EQ(CellText(kColumnNodeID, record, "Node 7", "left ankle"), "Node 7 - left ankle");
  EXPECT_EQ(CellText(kColumnConnection, record), "-51.46");
  EXPECT_EQ(CellText(kColumnBattery, record), "80%");
  EXPECT_EQ(CellText(kColumnLoss, record), "3.14%");
  // Flash and GNSS have no text even with a value of 1; their state is told by the icon.
  EXPECT_EQ(CellText(kColumnFlash, record), "");
  EXPECT_EQ(CellText(kColumnGNSS, record), "");
  record.values[kColumnBattery] = kNaN;
  EXPECT_EQ(CellText(kColumnBattery, record), "");
  EXPECT_EQ(CellText(kColumnBattery, LegendItemData()), "0%");  // never reported
}

TEST(LegendRules, RowsSortByTheColumnWithTiesByNodeID) {
  const auto make = [](int32_t nodeID, double battery, double loss) {
    LegendItemData record;
    record.nodeID = nodeID;
    record.values = {static_cast<double>(nodeID), 0, battery, loss, 0, 0};
    return record;
  };
  // The battery compares by whole percent, so a and b tie at 50. Descending order also reverses
  // the tie: node 2 with 80 comes first, then 3 before 1.
  const LegendItemData a = make(3, 50.9, kNaN), b = make(1, 50.2, 2), c = make(2, 80, -1);
  const struct {
    int column;
    bool ascending;
    std::vector<int32_t> order;
  } cases[] = {
      {kColumnNodeID, true, {1, 2, 3}},   {kColumnNodeID, false, {3, 2, 1}},
      {kColumnBattery, true, {1, 3, 2}},  // 50.9 and 50.2 tie as 50: by node ID
      {kColumnBattery, false, {2, 3, 1}}, {kColumnLoss, true, {3, 2, 1}},  // NaN smallest
      {kColumnFlash, true, {1, 2, 3}},
  };
  for (const auto& s : cases) {
    const LegendSortData sort{s.column, s.ascending};
    std::vector<const LegendItemData*> rows = {&a, &b, &c};
    // NaN needs a fixed place in the order, because std::sort requires consistent answers and a
    // plain comparison with NaN is false both ways.
    std::sort(rows.begin(), rows.end(),
              [&](auto* x, auto* y) { return CompareItems(x, y, &sort) < 0; });
    std::vector<int32_t> order;
    for (auto* row : rows) order.push_back(row->nodeID);
    EXPECT_EQ(order, s.order) << s.column << " " << s.ascending;
  }
  const LegendSortData sort{kColumnBattery, true};
  // With a missing row or missing sort data the two count as equal, so nothing is dereferenced.
  EXPECT_EQ(CompareItems(nullptr, &a, &sort), 0);
  EXPECT_EQ(CompareItems(&a, &b, nullptr), 0);
}

// Indices must stay valid as the store grows, since callers keep them to reach their records.
TEST(LegendRules, RecordsAreReusedAfterResetAndKeepTheirIndices) {
  LegendRecords records;
  std::vector<size_t> indices;
  for (uint32_t node = 1; node <= 21; ++node) indices.push_back(records.Obtain(node * 10));
  for (size_t i = 0; i < indices.size(); ++i) EXPECT_EQ(indices[i], i);
  EXPECT_EQ(records.Size(), 21u);
  EXPECT_EQ(records.Obtain(210), 20u);  // its own record again
  EXPECT_FALSE(records.IsComplete(30));
  // Obtaining a record does not complete it; setting its node ID does.
  records[records.Obtain(30)].nodeID = 3;
  EXPECT_TRUE(records.IsComplete(30));
  // Find only looks and adds nothing, and At gives null for an index one past the end.
  EXPECT_FALSE(records.Find(31).has_value());
  EXPECT_EQ(records.At(21), nullptr);

  records.Reset();
  // Reset frees the records for new owners but keeps them, so the size stays 21 and new serial
  // numbers start again from index 0.
  EXPECT_EQ(records.Size(), 21u);
  EXPECT_FALSE(records.IsComplete(30));
  EXPECT_EQ(records.Obtain(77), 0u);  // the first free record
  EXPECT_EQ(records.Obtain(78), 1u);
  EXPECT_EQ(records[1].nodeID, 0);
}

TEST(LegendRules, ColumnsInOrderWithTheirFirstWidths) {
  const struct {
    const char* heading;
    int width;
  } columns[] = {{"NodeID", 15}, {"Connection", 12}, {"Battery", 12},
                 {"Loss", 10},   {"Flash", 8},       {"GNSS", 8}};
  // ASSERT stops the test here, because the loop below would read past the end of columns if the
  // counts differed.
  ASSERT_EQ(std::size(columns), static_cast<size_t>(kColumnCount));
  for (int column = 0; column < kColumnCount; ++column) {
    EXPECT_STREQ(Column(column).heading, columns[column].heading) << column;
    EXPECT_EQ(Column(column).widthInCharacters, columns[column].width) << column;
  }
}

TEST(LegendRules, ColumnPositionsCountOnlyShownColumns) {
  // Bit n stands for column n, so the lowest bit is NodeID.
  const int shown = 0b110101;  // NodeID, Battery, Flash, GNSS
  EXPECT_EQ(ColumnPosition(shown, kColumnNodeID), 0);
  EXPECT_EQ(ColumnPosition(shown, kColumnBattery), 1);
  // The position is the number of shown columns before it: NodeID and Battery make 2, though Loss
  // itself is hidden.
  EXPECT_EQ(ColumnPosition(shown, kColumnLoss), 2);  // where it would go
  EXPECT_EQ(ColumnPosition(shown, kColumnGNSS), 3);
  // ColumnAtPosition is the reverse lookup. Four columns are shown, so positions 4 and 5 have none
  // and give -1.
  const int columns[] = {kColumnNodeID, kColumnBattery, kColumnFlash, kColumnGNSS, -1, -1};
  for (int position = 0; position < 6; ++position)
    EXPECT_EQ(ColumnAtPosition(shown, position), columns[position]) << position;
  EXPECT_EQ(ColumnAtPosition(shown, -1), -1);
}

}  // namespace velmora::legend_rules_test
