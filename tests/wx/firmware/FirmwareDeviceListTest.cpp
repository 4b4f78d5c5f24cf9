// The firmware dialog's devices without a window: which node reports list a
// device, how presence follows node, port and refresh reports, which link a
// device is reached through, and what a refresh keeps.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"
#include "wx/firmware/FirmwareDeviceList.h"
#include "wx/firmware/FirmwareFrame.h"

namespace velmora::firmware_device_list_test {

using Connection = DeviceConnection;

// The main window as the device rules see it: the ports it knows with their
// states, the device records and node lists the test sets.
struct TestFrame : FirmwareFrame {
  std::map<wxString, int> portStates;
  std::map<std::pair<wxString, uint32_t>, DeviceInfo> devices;
  std::map<wxString, std::set<uint32_t>> portNodes;
  int userMode = 0;
  std::vector<std::string> calls;
  int identityQuestions = 0;

  void AddStatusMessage(int level, const wxString& text) override {
    calls.push_back(std::to_string(level) + " " + text.utf8_string());
  }
  std::optional<int> GetPortState(const wxString& port) const override {
    const auto it = portStates.find(port);
    if (it == portStates.end()) return std::nullopt;
    return it->second;
  }
  DeviceInfo GetDeviceInfo(const wxString& port, uint32_t node) override {
    ++identityQuestions;
    const auto it = devices.find({port, node});
    return it == devices.end() ? DeviceInfo() : it->second;
  }
  wxString GetNodeName(uint32_t node, const wxString& port, bool shortForm) override {
    const uint32_t reported = GetDeviceInfo(port, node).GetNodeID();
    return wxString::Format(shortForm ? "%u%s" : "Node %u%s", reported,
                            reported == node ? "" : wxString::Format(" (%u)", node));
  }
  std::vector<uint32_t> GetNodeIDs(const wxString& port) override {
    const auto& nodes = portNodes[port];
    return {nodes.begin(), nodes.end()};
  }
  std::map<wxString, std::set<uint32_t>> GetPortNodes() const override { return portNodes; }
  int GetUserMode() const override { return userMode; }
  void UpdateNodeList(const wxString& port, uint32_t node, bool removed, bool) override {
    calls.push_back("UpdateNodeList " + port.utf8_string() + " " + std::to_string(node) + " " +
                    (removed ? "removed" : "added"));
  }

  // A device on the port reporting node number `number` (0: none yet);
  // hardware 12 is a gateway, 11 a node.
  void Put(const wxString& port, uint32_t node, uint32_t number, Connection connection,
           bool gateway = false) {
    const auto hardware = static_cast<ServiceHardwareTypeID>(gateway ? 12 : 11);
    ServiceResponseGetSerialNr serial;
    serial.serialNr = number ? DeviceInfo::ToSerialNr(hardware, number) : 0;
    devices[{port, node}] = DeviceInfo(
        0, connection, ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0), serial);
    portNodes[port].insert(node);
    if (!portStates.count(port)) portStates[port] = kPortOpen;
  }
};

// The device's ports as "port:kind+" (present) or "port:kind-".
std::vector<std::string> Ports(const FirmwareDevice& device) {
  std::vector<std::string> ports;
  for (const auto& p : device.ports)
    ports.push_back(p.port.utf8_string() + ":" + std::to_string(p.connectionType) +
                    (p.present ? "+" : "-"));
  return ports;
}

TEST(FirmwareDeviceList, OnlyReportsOfLivePortsTheWindowKnowsListADevice) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB0", 5, 5, Connection::Serial);
  frame.portStates["log:/data/run.vmlog"] = FirmwareFrame::kPortOpen;
  frame.portStates[""] = FirmwareFrame::kPortOpen;
  FirmwareDeviceList list;
  EXPECT_FALSE(list.NodeUpdate(frame, "log:/data/run.vmlog", 5, false));
  EXPECT_FALSE(list.NodeUpdate(frame, "", 5, false));
  EXPECT_FALSE(list.NodeUpdate(frame, "/dev/ttyUSB9", 5, false));  // not a connection
  EXPECT_TRUE(list.Devices().empty());
  // A closed port the window knows still lists what it reports.
  frame.portStates["/dev/ttyUSB0"] = 0;
  EXPECT_TRUE(list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false));
  ASSERT_EQ(list.Devices().size(), 1u);
  const FirmwareDevice& device = list.Devices()[0];
  EXPECT_EQ(device.nodeID, 5u);
  EXPECT_EQ(device.sortKey, 5u);
  EXPECT_EQ(device.name, "5");
  EXPECT_EQ(device.title, "Node 5");
  EXPECT_EQ(Ports(device), std::vector<std::string>{"/dev/ttyUSB0:1+"});
}

// A lost node is not asked about: the window would list it again, fetching
// the identity it dropped with the node.
TEST(FirmwareDeviceList, ALostNodeStaysAbsentUntilItIsSeenAgain) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB0", 5, 5, Connection::Serial);
  FirmwareDeviceList list;
  EXPECT_TRUE(list.NodeUpdate(frame, "/dev/ttyUSB0", 6, true));
  EXPECT_TRUE(list.Devices().empty());
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  const int asked = frame.identityQuestions;
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, true);
  frame.portStates["/dev/ttyUSB1"] = FirmwareFrame::kPortOpen;
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, true);  // a port it was never seen on
  EXPECT_EQ(frame.identityQuestions, asked);
  ASSERT_EQ(list.Devices().size(), 1u);
  EXPECT_EQ(Ports(list.Devices()[0]), std::vector<std::string>{"/dev/ttyUSB0:1-"});
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  EXPECT_EQ(Ports(list.Devices()[0]), std::vector<std::string>{"/dev/ttyUSB0:1+"});
}

// A port's node list refreshed (node 0 or below): with removed set, only the
// nodes the window still lists stay present; without it, all of the port's.
TEST(FirmwareDeviceList, ARefreshedNodeListKeepsTheListedNodesPresent) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB0", 5, 5, Connection::Serial);
  frame.Put("/dev/ttyUSB0", 6, 6, Connection::Routed);
  frame.Put("/dev/ttyUSB1", 7, 7, Connection::Serial);
  FirmwareDeviceList list;
  for (const auto& [port, node] : std::vector<std::pair<wxString, int>>{
           {"/dev/ttyUSB0", 5}, {"/dev/ttyUSB0", 6}, {"/dev/ttyUSB1", 7}})
    list.NodeUpdate(frame, port, node, false);
  frame.portNodes["/dev/ttyUSB0"] = {6};
  frame.portNodes["/dev/ttyUSB1"] = {};
  list.NodeUpdate(frame, "/dev/ttyUSB0", -1, true);
  ASSERT_EQ(list.Devices().size(), 3u);
  EXPECT_EQ(Ports(list.Devices()[0]), std::vector<std::string>{"/dev/ttyUSB0:1-"});
  EXPECT_EQ(Ports(list.Devices()[1]), std::vector<std::string>{"/dev/ttyUSB0:2+"});
  EXPECT_EQ(Ports(list.Devices()[2]), std::vector<std::string>{"/dev/ttyUSB1:1+"});  // other port
  list.NodeUpdate(frame, "/dev/ttyUSB0", 0, false);
  EXPECT_EQ(Ports(list.Devices()[0]), std::vector<std::string>{"/dev/ttyUSB0:1+"});
}

TEST(FirmwareDeviceList, APortClosedGreysItsEntriesAndReopenedRestoresThem) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB0", 5, 5, Connection::Serial);
  frame.Put("/dev/ttyUSB1", 5, 5, Connection::Routed);
  FirmwareDeviceList list;
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, false);
  list.SerialUpdate("/dev/ttyUSB0", false);
  EXPECT_EQ(Ports(list.Devices()[0]),
            (std::vector<std::string>{"/dev/ttyUSB0:1-", "/dev/ttyUSB1:2+"}));
  list.SerialUpdate("/dev/ttyUSB0", true);
  EXPECT_EQ(Ports(list.Devices()[0]),
            (std::vector<std::string>{"/dev/ttyUSB0:1+", "/dev/ttyUSB1:2+"}));
}

// A node first reported before it told its number keeps that first name
// until it does tell; a later report without a number keeps the known one.
TEST(FirmwareDeviceList, TheNameFollowsTheReportedNodeNumber) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB0", 5, 0, Connection::Serial);
  FirmwareDeviceList list;
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  EXPECT_EQ(list.Devices()[0].name, "0 (5)");
  EXPECT_EQ(list.Devices()[0].sortKey, 0u);
  frame.Put("/dev/ttyUSB0", 5, 1005, Connection::Serial, true);
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  EXPECT_EQ(list.Devices()[0].name, "1005 (5)");
  EXPECT_EQ(list.Devices()[0].title, "Node 1005 (5)");
  EXPECT_EQ(list.Devices()[0].sortKey, 1005u);
  EXPECT_TRUE(list.Devices()[0].isGateway);
  frame.Put("/dev/ttyUSB1", 5, 0, Connection::Routed);
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, false);
  EXPECT_EQ(list.Devices()[0].name, "1005 (5)");
  EXPECT_EQ(list.Devices()[0].sortKey, 1005u);
  EXPECT_TRUE(list.Devices()[0].isGateway);
}

// Which port a device is reached through: the last present direct link,
// else the first present radio link; a gateway seen in default mode never
// over the radio.
TEST(FirmwareDeviceList, TheDevicePortPrefersTheLastPresentDirectLink) {
  const auto entry = [](const char* port, Connection kind, bool present) {
    return FirmwareDevicePort{port, static_cast<int>(kind), present};
  };
  const struct {
    const char* what;
    std::vector<FirmwareDevicePort> ports;
    bool gateway;
    bool defaultMode;
    const char* expected;
  } cases[] = {
      {"no port", {}, false, true, ""},
      {"none present", {entry("a1", Connection::Serial, false)}, false, true, ""},
      {"radio alone", {entry("a1", Connection::Routed, true)}, false, true, "a1"},
      {"first of two radios",
       {entry("a1", Connection::Routed, true), entry("a2", Connection::Routed, true)},
       false,
       true,
       "a1"},
      {"USB over an earlier radio",
       {entry("a1", Connection::Routed, true), entry("a2", Connection::Serial, true)},
       false,
       true,
       "a2"},
      {"USB over a later radio",
       {entry("a1", Connection::Serial, true), entry("a2", Connection::Routed, true)},
       false,
       true,
       "a1"},
      {"Bluetooth is direct",
       {entry("a1", Connection::Routed, true), entry("a2", Connection::BluetoothLE, true)},
       false,
       true,
       "a2"},
      {"the last of two direct links",
       {entry("a1", Connection::Serial, true), entry("a2", Connection::BluetoothSerial, true),
        entry("a3", Connection::Routed, true)},
       false,
       true,
       "a2"},
      {"an absent direct link does not count",
       {entry("a1", Connection::Routed, true), entry("a2", Connection::Serial, false)},
       false,
       true,
       "a1"},
      {"default-mode gateway not over the radio",
       {entry("a1", Connection::Routed, true)},
       true,
       true,
       ""},
      {"expert-mode gateway over the radio",
       {entry("a1", Connection::Routed, true)},
       true,
       false,
       "a1"},
  };
  for (const auto& c : cases) {
    FirmwareDevice device;
    device.ports = c.ports;
    device.isGateway = c.gateway;
    device.defaultMode = c.defaultMode;
    EXPECT_EQ(GetDevicePort(device), c.expected) << c.what;
  }
}

TEST(FirmwareDeviceList, ADeviceSeenOnTwoPortsKeepsBothInTheOrderSeen) {
  TestFrame frame;
  frame.Put("/dev/ttyUSB1", 5, 5, Connection::Routed);
  frame.Put("/dev/ttyUSB0", 5, 5, Connection::Serial);
  FirmwareDeviceList list;
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, false);
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, false);
  ASSERT_EQ(list.Devices().size(), 1u);
  EXPECT_EQ(Ports(list.Devices()[0]),
            (std::vector<std::string>{"/dev/ttyUSB1:2+", "/dev/ttyUSB0:1+"}));
  EXPECT_EQ(GetDevicePort(list.Devices()[0]), "/dev/ttyUSB0");
  // The user mode of the last report decides whether a gateway is reached
  // over the radio.
  frame.Put("/dev/ttyUSB1", 5, 5, Connection::Routed, true);
  list.NodeUpdate(frame, "/dev/ttyUSB0", 5, true);
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, false);
  EXPECT_EQ(GetDevicePort(list.Devices()[0]), "");
  frame.userMode = 2;
  list.NodeUpdate(frame, "/dev/ttyUSB1", 5, false);
  EXPECT_EQ(GetDevicePort(list.Devices()[0]), "/dev/ttyUSB1");
}

TEST(FirmwareDeviceList, ARefreshKeepsOnlyTheDevicesBeingUpdated) {
  TestFrame frame;
  for (uint32_t node : {5u, 6u, 7u}) frame.Put("/dev/ttyUSB0", node, node, Connection::Serial);
  FirmwareDeviceList list;
  for (int node : {5, 6, 7}) list.NodeUpdate(frame, "/dev/ttyUSB0", node, false);
  FirmwareDevice* updating = list.Find(6);
  ASSERT_NE(updating, nullptr);
  updating->updating = true;
  updating->infoTexts[FirmwareDevice::kUploadLine] = "42%";
  updating->components[1] = {true, false};
  EXPECT_TRUE(list.AnyUpdating());
  list.KeepUpdating();
  ASSERT_EQ(list.Devices().size(), 1u);
  EXPECT_EQ(list.Devices()[0].nodeID, 6u);
  // The window's nodes come back as new devices; the updating one keeps
  // what it had.
  for (int node : {5, 6, 7}) list.NodeUpdate(frame, "/dev/ttyUSB0", node, false);
  ASSERT_EQ(list.Devices().size(), 3u);
  EXPECT_EQ(list.Devices()[0].nodeID, 6u);
  EXPECT_EQ(list.Devices()[0].infoTexts[FirmwareDevice::kUploadLine], "42%");
  EXPECT_EQ(list.Devices()[0].components.size(), 1u);
  EXPECT_TRUE(list.Devices()[1].components.empty());
  list.StopUpdating();
  EXPECT_FALSE(list.AnyUpdating());
  EXPECT_EQ(list.Find(8), nullptr);
}

}  // namespace velmora::firmware_device_list_test
