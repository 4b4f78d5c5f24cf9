/*
 * Turns ports into connection settings and back into what the user sees. A PortInfo's
 * connectionType picks the branch throughout: 0 is serial, 1 an Ethernet adapter, 3 BLE.
 * NewPortSettings makes a port's first settings, ControlsFromSettings spreads them over the
 * advanced pane's texts and choices, and StoreControls reads those back, writing some numbers back
 * as they were understood. The rest makes the port list's texts, ranks and sort order and the scan
 * report. No function keeps state between calls; what changes is passed in by reference.
 */
#include "wx/ConnectionRules.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "wx/ConnectionTexts.h"

namespace connection_rules {

namespace {

using velmora::BLEConnSettings;
using velmora::ConnectionType;
using velmora::EthernetSettings;
using velmora::SerialSettings;

constexpr uint32_t kDefaultBaudrate = 460800;
constexpr uint32_t kBleKeepAlive = 60;

}  // namespace

wxString PortDescription(const PortInfo& info) {
  return info.connectionType == 0 || info.connectionType == 3 ? info.description : wxString();
}

// An Ethernet adapter carries its MAC address in the description field, so for one port at most
// one of this and PortDescription gives text.
wxString PortMacAddress(const PortInfo& info) {
  return info.connectionType == 1 ? info.description : wxString();
}

// The port's name goes into whichever link field identifies that kind of port. BLE is the one kind
// that also changes the common settings: reliableUnrouted off and a keep-alive of 60.
velmora::ConnectionSettings NewPortSettings(const PortInfo& info) {
  velmora::ConnectionSettings settings;
  const std::wstring port = info.name.ToStdWstring();
  switch (info.connectionType) {
    case 0: {
      SerialSettings serial;
      serial.device = port;
      settings.link = serial;
      break;
    }
    case 1: {
      EthernetSettings ethernet;
      ethernet.adapterName = port;
      settings.link = ethernet;
      break;
    }
    case 3: {
      BLEConnSettings ble;
      ble.macAddress = port;
      settings.link = ble;
      settings.reliableUnrouted = false;
      settings.keepAliveInterval = kBleKeepAlive;
      break;
    }
    // An unknown connection type keeps the default-constructed link, and the name is not stored in
    // it.
    default: break;
  }
  return settings;
}

// The link held by the settings decides, not info.connectionType. The description or MAC address
// is overwritten even when info has none, so a serial link given an Ethernet port's info ends with
// an empty deviceName.
void NameLink(velmora::ConnectionSettings& settings, const PortInfo& info) {
  const std::wstring port = info.name.ToStdWstring();
  if (auto* serial = settings.LinkIf<SerialSettings>()) {
    serial->device = port;
    serial->deviceName = PortDescription(info).ToStdWstring();
  } else if (auto* ethernet = settings.LinkIf<EthernetSettings>()) {
    ethernet->adapterName = port;
    ethernet->macAddress = PortMacAddress(info).ToStdWstring();
  } else if (auto* ble = settings.LinkIf<BLEConnSettings>()) {
    ble->macAddress = port;
    ble->deviceName = PortDescription(info).ToStdWstring();
  }
}

std::optional<uint32_t> ParseDecimal(const wxString& text) {
  return connection_texts::ParseDecimal(text.ToStdWstring());
}

uint32_t ParseProtocolID(const wxString& text) {
  return connection_texts::ParseProtocolID(text.ToStdWstring());
}

AdvancedControls ControlsFromSettings(const velmora::ConnectionSettings& settings) {
  AdvancedControls controls;
  if (const auto* serial = settings.LinkIf<SerialSettings>()) {
    controls.page = 0;
    controls.rate = wxString::Format("%u", serial->baudrate);
    controls.flowControl = serial->flowControl == velmora::FlowControl::Hardware ? 1 : 0;
    // Index 0 stands for every version other than V3 and V4; StoreControls maps the same indexes
    // back.
    controls.protocolVersion = serial->forcedProtocolVersion == velmora::ProtocolVersion::V3   ? 1
                               : serial->forcedProtocolVersion == velmora::ProtocolVersion::V4 ? 2
                                                                                               : 0;
  } else if (const auto* ethernet = settings.LinkIf<EthernetSettings>()) {
    controls.page = 1;
    // Shown in hexadecimal with its prefix, so 2048 reads 0x800, while the gateway ID next to it
    // is decimal.
    controls.protocolID = wxString::Format("0x%X", ethernet->protocolID);
    controls.gatewayID = wxString::Format("%u", ethernet->gatewayID);
  } else if (const auto* ble = settings.LinkIf<BLEConnSettings>()) {
    controls.page = 2;
    controls.payload = wxString::Format("%u", ble->payloadSize);
  }
  controls.logThread = settings.logThread;
  controls.reliableUnrouted = settings.reliableUnrouted;
  controls.reconnect = wxString::Format("%u", settings.reconnectInterval);
  controls.keepAlive = wxString::Format("%u", settings.keepAliveInterval);
  return controls;
}

// Works on the link type the settings already hold; controls of the other pages are not read. The
// controls are taken by reference because the protocol ID, gateway ID, reconnect and keep-alive
// texts are replaced by the stored numbers: a reconnect text that does not parse is stored as 0
// and then shows "0".
void StoreControls(AdvancedControls& controls, velmora::ConnectionSettings& settings,
                   const PortInfo& info, int plotUpdateBuffer) {
  switch (settings.GetConnectionType()) {
    case ConnectionType::Serial: {
      auto& serial = settings.Link<SerialSettings>();
      serial.baudrate = ParseDecimal(controls.rate).value_or(kDefaultBaudrate);
      serial.flowControl =
          controls.flowControl == 1 ? velmora::FlowControl::Hardware : velmora::FlowControl::None;
      serial.forcedProtocolVersion = controls.protocolVersion == 1 ? velmora::ProtocolVersion::V3
                                     : controls.protocolVersion == 2
                                         ? velmora::ProtocolVersion::V4
                                         : velmora::ProtocolVersion::None;
      break;
    }
    case ConnectionType::Ethernet: {
      auto& ethernet = settings.Link<EthernetSettings>();
      ethernet.protocolID = ParseProtocolID(controls.protocolID);
      ethernet.gatewayID = ParseDecimal(controls.gatewayID).value_or(0);
      controls.protocolID = wxString::Format("0x%X", ethernet.protocolID);
      controls.gatewayID = wxString::Format("%u", ethernet.gatewayID);
      break;
    }
    case ConnectionType::BLE: {
      auto& ble = settings.Link<BLEConnSettings>();
      // Unlike the baud rate, which falls back to 460800, an unreadable payload keeps the size
      // stored before.
      ble.payloadSize = ParseDecimal(controls.payload).value_or(ble.payloadSize);
      break;
    }
    default: break;
  }
  NameLink(settings, info);
  settings.reconnectInterval = ParseDecimal(controls.reconnect).value_or(0);
  settings.keepAliveInterval = ParseDecimal(controls.keepAlive).value_or(0);
  controls.reconnect = wxString::Format("%u", settings.reconnectInterval);
  controls.keepAlive = wxString::Format("%u", settings.keepAliveInterval);
  settings.logThread = controls.logThread;
  settings.reliableUnrouted = controls.reliableUnrouted;
  // Clamped before the cast, since a negative number would become a huge unsigned one: 500 gives
  // 1000, -5 gives 0.
  settings.maxDataBuffer = static_cast<uint32_t>(std::max(0, plotUpdateBuffer)) * 2;
}

wxString NameColumnText(const PortInfo& info) {
  // A serial port of portKind 2 is a Bluetooth one; AvailableConnectionsText sorts its ports by
  // the same test.
  if (info.connectionType == 0 && info.portKind == 2) return info.description + " (Bluetooth)";
  if (info.connectionType == 3) return info.description + " (Bluetooth LE)";
  return info.description;
}

wxString ConnectedColumnText(bool connected) {
  return connected ? wxString::FromUTF8("\u25B6 ") : wxString(" ");
}

wxString AvailableConnectionsText(const std::vector<PortInfo>& ports, bool showNetworkAdapters,
                                  const std::function<std::pair<bool, bool>()>& pcapState) {
  const wxString bullet = wxString::FromUTF8("\u2022");
  wxString usb;
  wxString bluetooth;
  wxString network;
  for (const PortInfo& port : ports) {
    // Serial ports split in two here: portKind 2 falls through to the Bluetooth section, which it
    // shares with BLE, and the others count as USB.
    if (port.connectionType == 0 && port.portKind != 2) {
      usb += port.description.empty()
                 ? wxString::Format("%s %s\n", bullet, port.name)
                 : wxString::Format("%s %s [%s]\n", bullet, port.description, port.name);
    } else if (port.connectionType == 0 || port.connectionType == 3) {
      bluetooth += wxString::Format("%s %s [%s]\n", bullet, port.description, port.name);
    } else if (port.connectionType == 1) {
      // Name and description swap places compared with the other sections, because here the
      // description is the MAC address.
      network += port.description.empty()
                     ? wxString::Format("%s %s\n", bullet, port.name)
                     : wxString::Format("%s %s [%s]\n", bullet, port.name, port.description);
    }
  }
  // The driver is asked only when the network section is wanted and would be empty, and only if
  // the caller passed a function; without one the section stays empty.
  if (showNetworkAdapters && network.empty() && pcapState) {
    const auto [available, adapters] = pcapState();
    if (!available) {
      network = wxString::Format("%s not found. Is it installed?", "libpcap");
    } else if (!adapters) {
      network = wxString::Format("No network adapters found. Is the %s driver enabled?", "libpcap");
    }
  }
  wxString text = "The following connections are detected:\n\nUSB\n" + usb;
  // The Bluetooth heading appears only with entries under it, whereas the USB heading is there
  // even when no port is.
  if (!bluetooth.empty()) text += "\nBluetooth\n" + bluetooth;
  if (showNetworkAdapters) text += "\nNetwork\n" + network;
  return text;
}

void RankSortKeys(SortKeys& keys, const std::function<wxString(const wxString&)>& description) {
  // The ports come in name order, each once: a port's rank is its place.
  // Each description's rank is found in the sorted distinct ones, so that
  // thousands of saved ports rank in n log n.
  std::vector<wxString> texts;
  texts.reserve(keys.size());
  for (const auto& entry : keys) texts.push_back(description(entry.first));
  std::vector<wxString> distinct = texts;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  int place = 0;
  auto text = texts.begin();
  for (auto& [port, key] : keys) {
    // Slots 2 and 3 of a key match the list columns of name and description.
    key[2] = place++;
    // Equal descriptions share a rank: "B", "A", "B" leave the distinct texts "A", "B" and give 1,
    // 0, 1. The iterator text moves in step with the map, whose order did not change since the
    // texts were collected.
    key[3] = static_cast<int>(std::lower_bound(distinct.begin(), distinct.end(), *text++) -
                              distinct.begin());
  }
}

// Returns false, with nothing changed, for column -1, a click beside the columns. The direction is
// set to ascending for a new column first and flipped afterwards for a user's click: going from
// column 2 to 3 by click gives descending, a second click ascending. A call with byUser false and
// the same column keeps the direction.
bool ApplyColumnClick(int column, bool byUser, int32_t& sortColumn, bool& ascending) {
  if (column == -1) return false;
  if (column != sortColumn) {
    sortColumn = column;
    ascending = true;
  }
  // A column outside 0 to 3, such as one from stored settings, falls back to column 2.
  if (sortColumn < 0 || sortColumn >= 4) sortColumn = 2;
  if (byUser) ascending = !ascending;
  return true;
}

// A path that stat cannot read is not refused, so the attempt to open it goes on. stat follows
// symbolic links, so a link to a character device passes, while a plain file or a directory is
// refused.
bool IsRefusedSerialPath(const wxString& path) {
  struct stat status {};
  if (::stat(path.fn_str(), &status) != 0) return false;
  return !S_ISCHR(status.st_mode);
}

}  // namespace connection_rules
