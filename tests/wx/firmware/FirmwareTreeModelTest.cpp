// The firmware dialog's device tree as data: the item order, the icons of
// links and presence, what default mode hides, that items are never removed
// and which device is chosen after a rebuild.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "wx/firmware/FirmwareTreeModel.h"

namespace velmora::firmware_tree_model_test {

using Connection = DeviceConnection;

FirmwareDevice Device(uint32_t node, uint32_t number, bool gateway,
                      std::vector<FirmwareDevicePort> ports) {
  FirmwareDevice device;
  device.nodeID = node;
  device.sortKey = number;
  device.isGateway = gateway;
  device.name = wxString::Format("%u%s", number, gateway ? " (Gateway)" : "");
  device.ports = std::move(ports);
  return device;
}

FirmwareDevicePort On(const char* port, Connection kind, bool present = true) {
  return {port, static_cast<int>(kind), present};
}

// The tree as lines: a port, then its devices indented, each with its icon.
std::vector<std::string> Lines(const FirmwareTreeModel& model) {
  std::vector<std::string> lines;
  for (const auto& port : model.Ports()) {
    lines.push_back(port.text.utf8_string() + " #" + std::to_string(port.icon));
    for (const auto& device : port.devices)
      lines.push_back("  " + device.text.utf8_string() + " #" + std::to_string(device.icon));
  }
  return lines;
}

TEST(FirmwareTreeModel, GatewaysComeFirstThenSortKeysAsUnsignedNumbers) {
  const struct {
    FirmwareTreeKey first, second;
    int expected;
  } cases[] = {
      {{5, 5, true}, {1, 1, false}, -1},
      {{1, 1, false}, {5, 5, true}, 1},
      {{1, 1, false}, {2, 2, false}, -1},
      {{2, 2, true}, {1, 1, true}, 1},
      {{3, 7, false}, {4, 7, false}, 0},
      // A port without a trailing number carries -1, the largest key.
      {{0, 0xFFFFFFFFu, false}, {0, 12, false}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareFirmwareTreeKeys(c.first, c.second), c.expected)
        << c.first.sortKey << " vs " << c.second.sortKey;
  }
}

TEST(FirmwareTreeModel, IconsShowTheLinkAndWhetherItIsThere) {
  const struct {
    Connection kind;
    int present, absent;
  } cases[] = {
      {Connection::Serial, 3, 4},          {Connection::Routed, 5, 6},
      {Connection::BluetoothSerial, 7, 8}, {Connection::BluetoothLE, 7, 8},
      {Connection::Unknown, 0, 0},         {Connection::Ethernet, 0, 0},
      {Connection::External, 0, 0},        {Connection::LogFile, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FirmwareDeviceIcon(static_cast<int>(c.kind), true), c.present);
    EXPECT_EQ(FirmwareDeviceIcon(static_cast<int>(c.kind), false), c.absent);
  }
  EXPECT_EQ(FirmwarePortIcon(true), 1);
  EXPECT_EQ(FirmwarePortIcon(false), 2);
}

TEST(FirmwareTreeModel, PortsGoByTheirTrailingNumberAndNodesGatewaysFirst) {
  FirmwareTreeModel model;
  const std::vector<FirmwareDevice> devices{
      Device(1, 1, false, {On("port12", Connection::Routed)}),
      Device(5, 5, true, {On("port12", Connection::Serial)}),
      Device(9, 3, false,
             {On("bluetooth", Connection::BluetoothLE), On("port3", Connection::Serial)}),
  };
  const auto chosen = model.Update(devices, 2, "", -1);
  EXPECT_EQ(Lines(model),
            (std::vector<std::string>{"port3 #1", "  3 #3", "port12 #1", "  5 (Gateway) #3",
                                      "  1 #5", "bluetooth #1", "  3 #7"}));
  // Nothing was selected before: the first device item met.
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (FirmwareTreeModel::Choice{"port12", 1}));
}

TEST(FirmwareTreeModel, DefaultModeHidesAGatewayBehindARadioButKeepsItsOtherPorts) {
  const std::vector<FirmwareDevice> devices{
      Device(7, 7, true, {On("port1", Connection::Routed), On("port2", Connection::Serial)}),
      Device(8, 8, false, {On("port1", Connection::Routed)}),
  };
  FirmwareTreeModel novice;
  novice.Update(devices, 0, "", -1);
  EXPECT_EQ(Lines(novice),
            (std::vector<std::string>{"port1 #1", "  8 #5", "port2 #1", "  7 (Gateway) #3"}));
  FirmwareTreeModel expert;
  expert.Update(devices, 2, "", -1);
  EXPECT_EQ(Lines(expert), (std::vector<std::string>{"port1 #1", "  7 (Gateway) #5", "  8 #5",
                                                     "port2 #1", "  7 (Gateway) #3"}));
}

TEST(FirmwareTreeModel, ItemsStayWhenTheirDevicesGoAndFollowWhatComesBack) {
  FirmwareTreeModel model;
  std::vector<FirmwareDevice> devices{Device(5, 5, false, {On("port1", Connection::Serial)}),
                                      Device(6, 6, false, {On("port1", Connection::Serial)})};
  model.Update(devices, 0, "", -1);
  // Node 6 lost and the port closed: greyed, not removed; node 5 renamed.
  devices[1].ports[0].present = false;
  devices[0].ports[0].present = false;
  devices[0].name = "5 renamed";
  auto chosen = model.Update(devices, 0, "port1", 6);
  EXPECT_EQ(Lines(model), (std::vector<std::string>{"port1 #2", "  5 renamed #4", "  6 #4"}));
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (FirmwareTreeModel::Choice{"port1", 6}));
  // A device list without them (after a refresh) leaves the items alone.
  chosen = model.Update({}, 0, "port1", 6);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(model.Ports().size(), 1u);
  model.Clear();
  EXPECT_TRUE(model.Ports().empty());
}

// The previous selection is chosen again only under the same port: the same
// node under another port does not count.
TEST(FirmwareTreeModel, ThePreviousSelectionIsKeptByPortAndNode) {
  FirmwareTreeModel model;
  const std::vector<FirmwareDevice> devices{
      Device(5, 5, false, {On("port1", Connection::Serial), On("port2", Connection::Routed)}),
      Device(6, 6, false, {On("port2", Connection::Routed)}),
  };
  EXPECT_EQ(*model.Update(devices, 0, "port2", 6), (FirmwareTreeModel::Choice{"port2", 6}));
  EXPECT_EQ(*model.Update(devices, 0, "port2", 5), (FirmwareTreeModel::Choice{"port2", 5}));
  EXPECT_EQ(*model.Update(devices, 0, "port3", 6), (FirmwareTreeModel::Choice{"port1", 5}));
}

}  // namespace velmora::firmware_tree_model_test
