// The connection dialog's window-free rules: new ports' settings, the
// advanced controls to settings and back, the list's texts and sort keys,
// the port state table with its reports, the buttons, the keep-awake steps
// and the guard on serial paths.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/PseudoTerminal.h"
#include "support/TempDir.h"
#include "wx/connection/ConnectionRules.h"
#include "wx/shell/PortStates.h"

namespace velmora::connection_rules_test {

namespace rules = ::connection_rules;

// The connection type in the third field picks the kind of link: 0 serial, 1 Ethernet, 3 BLE. Type
// 4 leaves the settings unset.
TEST(ConnectionRules, NewPortsGetTheLibraryDefaultsNamedByTheirPort) {
  const auto serial = rules::NewPortSettings(PortInfo{"/dev/ttyUSB0", "Gateway", 0, 1});
  ASSERT_EQ(serial.GetConnectionType(), ConnectionType::Serial);
  const auto& link = serial.Link<SerialSettings>();
  EXPECT_EQ(link.device, L"/dev/ttyUSB0");
  EXPECT_EQ(link.baudrate, 460800u);
  EXPECT_EQ(link.flowControl, FlowControl::Hardware);
  EXPECT_EQ(link.forcedProtocolVersion, ProtocolVersion::None);
  EXPECT_TRUE(serial.reliableUnrouted);
  EXPECT_EQ(serial.keepAliveInterval, 0u);

  const auto ble = rules::NewPortSettings(PortInfo{"00:1A:7D:DA:71:13", "Tag", 3, 0});
  ASSERT_EQ(ble.GetConnectionType(), ConnectionType::BLE);
  EXPECT_EQ(ble.Link<BLEConnSettings>().macAddress, L"00:1A:7D:DA:71:13");
  // BLE departs from the serial defaults here: no reliable unrouted messages, and a keep-alive of
  // 60 where serial has 0.
  EXPECT_FALSE(ble.reliableUnrouted);
  EXPECT_EQ(ble.keepAliveInterval, 60u);

  const auto ethernet = rules::NewPortSettings(PortInfo{"eth0", "00:1A:2B:3C:4D:5E", 1, 0});
  EXPECT_EQ(ethernet.Link<EthernetSettings>().adapterName, L"eth0");
  EXPECT_EQ(ethernet.Link<EthernetSettings>().protocolID, 0xBABEu);
  // An unknown port gets no link.
  EXPECT_EQ(rules::NewPortSettings(PortInfo{"x", "", 4, 0}).GetConnectionType(),
            ConnectionType::Unset);
}

// A protocol text is tried as decimal, then as hexadecimal, and falls back to 0xBABE (47806). So
// "10" is ten, "0x10" is sixteen, and "BABE" needs no prefix. A gateway text is decimal only;
// signs, blanks, letters and values above 4294967295 give 0.
TEST(ConnectionRules, ProtocolAndGatewayTextsAreStoredAndWrittenBackCanonically) {
  const struct {
    const char* protocol;
    uint32_t protocolID;
    const char* gateway;
    uint32_t gatewayID;
  } cases[] = {
      {"0xbabe", 47806, "", 0},       {"47806", 47806, "7", 7},
      {"BABE", 47806, "x7", 0},       {"xyz", 47806, "4294967295", 4294967295u},
      {"0x10", 16, "4294967296", 0},  {"10", 10, "-1", 0},
      {"0x", 47806, " 5", 0},         {"0xFFFFFFFF", 0xFFFFFFFFu, "05", 5},
      {"0x100000000", 47806, "0", 0}, {"0X1f", 31, "12a", 0},
  };
  const PortInfo adapter{"eth0", "00:1A:2B:3C:4D:5E", 1, 0};
  for (const auto& c : cases) {
    // Fresh settings for each row, so a fallback value cannot be one left behind by the row
    // before.
    auto settings = rules::NewPortSettings(adapter);
    rules::AdvancedControls controls = rules::ControlsFromSettings(settings);
    controls.protocolID = c.protocol;
    controls.gatewayID = c.gateway;
    // Stores into the settings and also rewrites the controls, so the dialog shows what was
    // understood: "0xbabe" turns into "0xBABE", and an empty gateway into "0".
    rules::StoreControls(controls, settings, adapter, 10000);
    const auto& link = settings.Link<EthernetSettings>();
    EXPECT_EQ(link.protocolID, c.protocolID) << c.protocol;
    EXPECT_EQ(link.gatewayID, c.gatewayID) << c.gateway;
    EXPECT_EQ(controls.protocolID, wxString::Format("0x%X", c.protocolID));
    EXPECT_EQ(controls.gatewayID, wxString::Format("%u", c.gatewayID));
    // The MAC address is the port table's, passed back unchanged.
    EXPECT_EQ(link.macAddress, L"00:1A:2B:3C:4D:5E");
    // The buffer is twice the last argument of StoreControls: 10000 gives 20000 here, and 500
    // gives 1000 in the serial test.
    EXPECT_EQ(settings.maxDataBuffer, 20000u);
    // Read back the way a selected row shows them.
    EXPECT_EQ(rules::ControlsFromSettings(settings).protocolID, controls.protocolID);
  }
}

// Both directions are checked on the same settings object: controls are stored, the link is
// inspected, and the controls are read back from it.
TEST(ConnectionRules, SerialAndBleControlsRoundTripWithTheirFallbacks) {
  const PortInfo port{"/dev/ttyUSB0", "Gateway", 0, 1};
  auto settings = rules::NewPortSettings(port);
  auto controls = rules::ControlsFromSettings(settings);
  // The page follows the link type: 0 for serial here, 2 for BLE further down.
  EXPECT_EQ(controls.page, 0);
  EXPECT_EQ(controls.rate, "460800");
  EXPECT_EQ(controls.flowControl, 1);
  EXPECT_EQ(controls.protocolVersion, 0);
  const struct {
    const char* rate;
    uint32_t baudrate;
    int flow;
    int version;
    ProtocolVersion forced;
    const char* reconnect;
    uint32_t reconnectSeconds;
  } cases[] = {
      {"115200", 115200, 0, 1, ProtocolVersion::V3, "5", 5},
      {"", 460800, 1, 2, ProtocolVersion::V4, "five", 0},
      {"fast", 460800, 1, 0, ProtocolVersion::None, "", 0},
  };
  // The settings carry over from row to row. The first row stores 115200, so the 460800 in the
  // second shows that an unreadable rate returns to the default and does not keep the earlier
  // value.
  for (const auto& c : cases) {
    controls.rate = c.rate;
    controls.flowControl = c.flow;
    controls.protocolVersion = c.version;
    controls.reconnect = c.reconnect;
    controls.keepAlive = "30";
    controls.logThread = false;
    rules::StoreControls(controls, settings, port, 500);
    const auto& link = settings.Link<SerialSettings>();
    EXPECT_EQ(link.baudrate, c.baudrate) << c.rate;
    EXPECT_EQ(link.flowControl, c.flow ? FlowControl::Hardware : FlowControl::None);
    EXPECT_EQ(link.forcedProtocolVersion, c.forced);
    // The device name is the port's description, not its path.
    EXPECT_EQ(link.deviceName, L"Gateway");
    EXPECT_EQ(settings.reconnectInterval, c.reconnectSeconds);
    // An interval that is no number is stored as 0 and shown as "0", so "five" does not stay in
    // the field.
    EXPECT_EQ(controls.reconnect, wxString::Format("%u", c.reconnectSeconds));
    EXPECT_EQ(settings.keepAliveInterval, 30u);
    EXPECT_FALSE(settings.logThread);
    EXPECT_EQ(settings.maxDataBuffer, 1000u);
    // Choices 0, 1 and 2 for the protocol version stand for None, V3 and V4, and must come back as
    // the same choice.
    const auto back = rules::ControlsFromSettings(settings);
    EXPECT_EQ(back.protocolVersion, c.version);
    EXPECT_EQ(back.flowControl, c.flow);
  }
  // A BLE payload that is no number leaves the payload as it was.
  const PortInfo tag{"00:1A:7D:DA:71:13", "Tag", 3, 0};
  // The payload differs from the baud rate above: 180 is stored first, so that the unreadable text
  // can be seen to keep 180 and not return to the initial 20.
  auto ble = rules::NewPortSettings(tag);
  auto bleControls = rules::ControlsFromSettings(ble);
  EXPECT_EQ(bleControls.page, 2);
  EXPECT_EQ(bleControls.payload, "20");
  bleControls.payload = "180";
  rules::StoreControls(bleControls, ble, tag, 10000);
  EXPECT_EQ(ble.Link<BLEConnSettings>().payloadSize, 180u);
  bleControls.payload = "big";
  rules::StoreControls(bleControls, ble, tag, 10000);
  EXPECT_EQ(ble.Link<BLEConnSettings>().payloadSize, 180u);
  EXPECT_EQ(ble.Link<BLEConnSettings>().deviceName, L"Tag");
}

// The name column marks Bluetooth serial ports and BLE devices with a suffix and shows other
// descriptions bare. The report sorts the ports into USB, Bluetooth and Network sections.
TEST(ConnectionRules, ColumnTextsAndTheAvailableConnectionsReport) {
  const std::vector<PortInfo> ports{
      {"/dev/ttyUSB0", "Velmora Gateway", 0, 1}, {"/dev/ttyS0", "", 0, 1},
      {"/dev/rfcomm0", "Phone", 0, 2},           {"00:1A:7D:DA:71:13", "Tag", 3, 0},
      {"eth0", "00:1A:2B:3C:4D:5E", 1, 0},       {"log:/tmp/a.vmlog", "", 4, 0},
  };
  EXPECT_EQ(rules::NameColumnText(ports[2]), "Phone (Bluetooth)");
  EXPECT_EQ(rules::NameColumnText(ports[3]), "Tag (Bluetooth LE)");
  EXPECT_EQ(rules::NameColumnText(ports[4]), "00:1A:2B:3C:4D:5E");
  EXPECT_EQ(rules::ConnectedColumnText(true), wxString::FromUTF8("\u25B6 "));
  EXPECT_EQ(rules::ConnectedColumnText(false), " ");

  const wxString b = wxString::FromUTF8("\u2022");
  int pcapAsked = 0;
  const auto pcap = [&](bool available, bool adapters) {
    return [&pcapAsked, available, adapters] {
      ++pcapAsked;
      return std::make_pair(available, adapters);
    };
  };
  // USB and Bluetooth lines put the description first and the port in brackets; Network lines put
  // the adapter name first. A port without a description appears by name alone, and the log file
  // of type 4 is left out.
  EXPECT_EQ(rules::AvailableConnectionsText(ports, true, pcap(true, true)),
            "The following connections are detected:\n\nUSB\n" + b +
                " Velmora Gateway [/dev/ttyUSB0]\n" + b + " /dev/ttyS0\n\nBluetooth\n" + b +
                " Phone [/dev/rfcomm0]\n" + b + " Tag [00:1A:7D:DA:71:13]\n\nNetwork\n" + b +
                " eth0 [00:1A:2B:3C:4D:5E]\n");
  // An adapter is already in the list, so there is nothing to explain and libpcap is not asked.
  EXPECT_EQ(pcapAsked, 0);
  const std::vector<PortInfo> usbOnly{ports[1]};
  const wxString head = "The following connections are detected:\n\nUSB\n" + b + " /dev/ttyS0\n";
  // With adapters switched off the Network section is missing altogether, again without a query.
  EXPECT_EQ(rules::AvailableConnectionsText(usbOnly, false, pcap(false, false)), head);
  EXPECT_EQ(pcapAsked, 0);
  EXPECT_EQ(rules::AvailableConnectionsText(usbOnly, true, pcap(false, false)),
            head + "\nNetwork\nlibpcap not found. Is it installed?");
  EXPECT_EQ(rules::AvailableConnectionsText(usbOnly, true, pcap(true, false)),
            head + "\nNetwork\nNo network adapters found. Is the libpcap driver enabled?");
  // libpcap reports adapters although the list has none: the heading stands alone, with no
  // explanation.
  EXPECT_EQ(rules::AvailableConnectionsText(usbOnly, true, pcap(true, true)), head + "\nNetwork\n");
  // One query for each of the three reports that had an empty Network section.
  EXPECT_EQ(pcapAsked, 3);
}

TEST(ConnectionRules, SortKeysRankNamesAndDescriptionsAndClicksFlipTheDirection) {
  // The 9s are placeholders in the name and description places, which ranking must overwrite. The
  // first two numbers of each key must survive it.
  rules::SortKeys keys{
      {"/dev/ttyUSB1", {1, 0, 9, 9}}, {"/dev/ttyACM0", {0, 1, 9, 9}}, {"eth0", {1, 0, 9, 9}}};
  const std::map<wxString, wxString> descriptions{
      {"/dev/ttyUSB1", "Gateway"}, {"/dev/ttyACM0", "Dock"}, {"eth0", "Gateway"}};
  rules::RankSortKeys(keys, [&](const wxString& port) { return descriptions.at(port); });
  // By name the order is ttyACM0, ttyUSB1, eth0, giving ranks 0, 1, 2. By description "Dock" is 0,
  // and both "Gateway" ports share rank 1, so ties stay ties.
  EXPECT_EQ(keys["/dev/ttyACM0"], (std::array<int, 4>{0, 1, 0, 0}));
  EXPECT_EQ(keys["/dev/ttyUSB1"], (std::array<int, 4>{1, 0, 1, 1}));
  EXPECT_EQ(keys["eth0"], (std::array<int, 4>{1, 0, 2, 1}));

  // Column and direction carry over from step to step, so the rows below only make sense in their
  // order.
  int32_t column = 0;
  bool ascending = false;
  const struct {
    int click;
    bool byUser;
    int32_t column;
    bool ascending;
  } steps[] = {
      {2, true, 2, false},  // a new column: descending first
      {2, true, 2, true},   // then ascending
      {2, false, 2, true},  // a re-sort keeps the direction
      {3, false, 3, true},  // a new column by the program: ascending
      {7, false, 2, true},  // outside 0-3: the Port column
      {-1, true, 2, true},  // ignored
  };
  for (const auto& s : steps) {
    // The return value tells whether the click counted; only -1 is turned down, and it leaves
    // column and direction alone.
    EXPECT_EQ(rules::ApplyColumnClick(s.click, s.byUser, column, ascending), s.click != -1);
    EXPECT_EQ(column, s.column) << s.click;
    EXPECT_EQ(ascending, s.ascending) << s.click;
  }
}

// The states are 0 closed, 1 disconnecting, 2 connected and 3 connecting. A report sets the port
// to connected or closed and returns the line to show, its level and whether the connection is to
// be removed.
TEST(PortStates, ReportsMoveTheStatesAndSayWhatHappened) {
  std::map<wxString, int32_t> table;
  // PortStates works on the caller's map, not on a copy: the test writes states into the table and
  // reads the results from it.
  PortStates states(table);
  const wxString port = "/dev/ttyUSB0";
  // A port that has no entry in the table counts as closed.
  EXPECT_EQ(states.Get(port), PortStates::kClosed);
  EXPECT_EQ(states.BusyVerb(port), "");
  EXPECT_FALSE(states.AnyActive());
  states.SetConnecting(port);
  EXPECT_EQ(states.BusyVerb(port), "connecting to");
  // Connecting makes a port active and blocks its removal, but does not yet mark it as connected.
  EXPECT_FALSE(states.ConnectedMark(port));
  EXPECT_TRUE(states.AnyActive());
  EXPECT_FALSE(states.MayRemove(port));

  // For a port that closes, the earlier state and the message choose the text and level. From
  // connecting it is a failure with the reason at level 0; from connected it is level 2 for
  // "stopped" and level 0 for another message.
  const struct {
    const char* what;
    int32_t before;
    bool opened;
    const char* message;
    int32_t after;
    int level;
    const char* text;
    bool remove;
  } cases[] = {
      {"opened while connecting", 3, true, "", 2, 2, "Connected to G [p].", false},
      {"opened from closed", 0, true, "", 2, 2, "Connected to G [p].", false},
      {"closed while connecting", 3, false, "no such device", 0, 0,
       "Unable to connect to G [p]: no such device", true},
      {"stopped after a disconnect", 1, false, "stopped", 0, 2, "Disconnected from G [p].", true},
      {"lost while connected", 2, false, "read error", 0, 0, "Disconnected from G [p].", true},
      {"stopped while connected", 2, false, "stopped", 0, 2, "Disconnected from G [p].", true},
  };
  for (const auto& c : cases) {
    table["p"] = c.before;
    const auto report = states.Apply("p", c.opened, c.message, "G [p]");
    EXPECT_EQ(table["p"], c.after) << c.what;
    EXPECT_EQ(report.level, c.level) << c.what;
    EXPECT_EQ(report.message, c.text) << c.what;
    EXPECT_EQ(report.removeConnection, c.remove) << c.what;
    EXPECT_EQ(report.opened, c.opened) << c.what;
  }
  table["p"] = 1;
  EXPECT_EQ(states.BusyVerb("p"), "disconnecting from");
  // The mark stays while disconnecting, until the closing report arrives.
  EXPECT_TRUE(states.ConnectedMark("p"));
  table.clear();
  // With its entry gone the port is closed again, so it may be removed.
  EXPECT_TRUE(states.MayRemove("p"));
}

// Connect works only for a selected port that is closed or connected; in between the button is
// disabled. The label and tooltip follow the state even with nothing selected. Remove needs a
// selected, closed port.
TEST(PortStates, ButtonsFollowTheSelectedPortsState) {
  const struct {
    bool selected;
    int32_t state;
    bool connect;
    const char* label;
    bool disconnectTip;
    bool remove;
  } cases[] = {
      {false, 0, false, "Connect", false, false},     {true, 0, true, "Connect", false, true},
      {true, 3, false, "Connecting", false, false},   {true, 2, true, "Disconnect", true, false},
      {true, 1, false, "Disconnecting", true, false}, {false, 2, false, "Disconnect", true, false},
  };
  for (const auto& c : cases) {
    const auto b = ButtonsFor(c.selected, c.state);
    SCOPED_TRACE(::testing::Message() << c.selected << " " << c.state);
    EXPECT_EQ(b.connectEnabled, c.connect);
    EXPECT_EQ(b.connectLabel, c.label);
    EXPECT_EQ(b.connectTooltip, c.disconnectTip ? "Disconnect from the selected connection."
                                                : "Connect to, and show, the selected connection.");
    EXPECT_EQ(b.showEnabled, c.selected);
    EXPECT_EQ(b.removeEnabled, c.remove);
  }
  // A step is due only where the two arguments differ, so repeated calls neither take nor release
  // twice.
  EXPECT_EQ(KeepAwakeStepFor(true, false), KeepAwakeStep::Take);
  EXPECT_EQ(KeepAwakeStepFor(true, true), KeepAwakeStep::None);
  EXPECT_EQ(KeepAwakeStepFor(false, true), KeepAwakeStep::Release);
  EXPECT_EQ(KeepAwakeStepFor(false, false), KeepAwakeStep::None);
}

// A path that exists must lead to a device, with links followed to their target. A missing path is
// let through, as for an adapter that is unplugged at the moment.
TEST(ConnectionRules, OnlyDevicesOrMissingPathsMayOpenAsSerialPorts) {
  test::TempDir dir;
  const auto file = dir.Path() / "capture.bin";
  { std::ofstream(file) << "x"; }
  const auto fifo = dir.Path() / "fifo";
  // A FIFO is neither a regular file nor a device, so a check for regular files alone would miss
  // it.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The terminal has to stay open through the loop. If its path vanished, both rows using it would
  // pass as missing paths and say nothing about devices.
  test::PseudoTerminal pty;
  const auto link = dir.Path() / "by-id-link";
  std::filesystem::create_symlink(pty.SlavePath(), link);
  const auto fileLink = dir.Path() / "file-link";
  // The two links look alike but lead to a terminal and to a file, so only their targets can
  // explain the different answers.
  std::filesystem::create_symlink(file, fileLink);
  const struct {
    std::string path;
    bool refused;
  } cases[] = {
      {file.string(), true},
      {fifo.string(), true},
      {dir.Path().string(), true},
      {fileLink.string(), true},
      {pty.SlavePath(), false},
      {link.string(), false},
      {(dir.Path() / "unplugged").string(), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rules::IsRefusedSerialPath(wxString::FromUTF8(c.path)), c.refused) << c.path;
}

}  // namespace velmora::connection_rules_test
