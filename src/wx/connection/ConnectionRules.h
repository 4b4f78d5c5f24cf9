// The connection dialog's rules that need no window: a new port's settings,
// the advanced controls' texts to settings and back, the texts of the list's
// columns and of the "Available Connections" report, the list's sort keys and
// the guard that keeps a serial link off paths that are not devices.
//
// Window-free (wxBase only); the dialog wraps its controls around these.
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "dll/ConnectionSettings.h"
#include "wx/PortInfo.h"

namespace connection_rules {

// The settings a port gets when it is first listed: the library's defaults,
// named by the port for a serial (0), Ethernet (1) or BLE (3) port; a BLE
// device also sends unrouted messages unreliably and pings every 60 s.
velmora::ConnectionSettings NewPortSettings(const PortInfo& info);

// The description a serial or BLE port's settings carry (empty for others),
// and the MAC address of a network adapter (empty for others).
wxString PortDescription(const PortInfo& info);
wxString PortMacAddress(const PortInfo& info);

// Names the settings' link by the port, with the port table's description or
// MAC address, as a connection is started.
void NameLink(velmora::ConnectionSettings& settings, const PortInfo& info);

// A whole decimal number that fits 32 bits (no sign, no blanks).
std::optional<uint32_t> ParseDecimal(const wxString& text);
// The protocol ID of its text: hexadecimal after "0x", else decimal; the
// other base when that fails; 47806 (0xBABE) when both fail.
uint32_t ParseProtocolID(const wxString& text);

// The advanced controls' contents: choice indexes and texts.
struct AdvancedControls {
  int page = -1;  // the book's page: 0 serial, 1 Ethernet, 2 BLE; -1 unchanged
  wxString rate;  // the selected rate item's text
  int flowControl = 1;
  int protocolVersion = 0;  // 0 none, 1 version 3, 2 version 4
  wxString protocolID;
  wxString gatewayID;
  wxString payload;
  wxString reconnect;
  wxString keepAlive;
  bool logThread = true;
  bool reliableUnrouted = true;
};
// What the controls show for a port's settings (the link named by the port).
AdvancedControls ControlsFromSettings(const velmora::ConnectionSettings& settings);
// The controls into the settings; the protocol-ID, gateway-ID, reconnect and
// keep-alive texts are written back in their canonical form.
void StoreControls(AdvancedControls& controls, velmora::ConnectionSettings& settings,
                   const PortInfo& info, int plotUpdateBuffer);

// The Name column: the description with " (Bluetooth)" for a Bluetooth
// serial port or " (Bluetooth LE)" for a BLE device.
wxString NameColumnText(const PortInfo& info);
// The Connected column: "▶ " with the mark, else " ".
wxString ConnectedColumnText(bool connected);

// The report of the "Available..." entry. pcapState is asked only when
// network adapters are shown and none was found: {library loads, adapters}.
wxString AvailableConnectionsText(const std::vector<PortInfo>& ports, bool showNetworkAdapters,
                                  const std::function<std::pair<bool, bool>()>& pcapState);

// Per port: [0] available, [1] connected mark, [2] rank of its name, [3] rank
// of its description among the distinct values of all ports.
using SortKeys = std::map<wxString, std::array<int, 4>>;
void RankSortKeys(SortKeys& keys, const std::function<wxString(const wxString&)>& description);

// A column click on the list: the sort column and direction it leaves. A new
// column sorts descending on the user's first click, each further click
// reverses; a column outside 0-3 becomes the Port column (2). -1 is ignored
// (false).
bool ApplyColumnClick(int column, bool byUser, int32_t& sortColumn, bool& ascending);

// Whether a serial port's path may not be opened: it exists (links
// followed) and is not a character device. A missing path passes: the
// library reports it and reconnects once the device is plugged in.
bool IsRefusedSerialPath(const wxString& path);

}  // namespace connection_rules
