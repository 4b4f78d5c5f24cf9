/*
 * Merges the lists of several port sources into one vector and, on request, asks about a missing
 * driver. A scan first collects serial and Bluetooth entries, sorts them together, then appends
 * the network adapters, which therefore stay last and unsorted. Reading the serial list also
 * settles whether a known device is attached, which the driver question needs afterwards. A source
 * left as an empty function is skipped.
 */
#include "wx/connection/AvailablePorts.h"

#include <wx/defs.h>

#include <algorithm>
#include <cwctype>
#include <utility>

#include "dll/Velmora.h"
#include "wx/common/NumberTexts.h"
#include "wx/connection/ConnectionTexts.h"

namespace {

// Only the description is lowered, so the words in Keywords must be lower case themselves: "Tarsyn
// X" is searched as "tarsyn x" and matches.
bool AvailablePortsHasKeyword(const std::wstring& description) {
  std::wstring lower = description;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
  const auto& words = AvailablePorts::Keywords();
  return std::any_of(words.begin(), words.end(), [&](const std::wstring& word) {
    return lower.find(word) != std::wstring::npos;
  });
}

// Where an entry goes among the serial and Bluetooth ones: by its trailing
// number; names that end in no number (a BLE address ending in a letter)
// follow every numbered one.
int64_t AvailablePortsOrderKey(const wxString& name) {
  // Comparing numbers puts "COM3" before "COM12", which text order would reverse. The key is 64
  // bits wide so that INT64_MAX lies above every 32-bit number.
  const int32_t number = GetTrailingNumber(name);
  return number < 0 ? INT64_MAX : number;
}

}  // namespace

AvailablePorts::Sources AvailablePorts::LibrarySources() {
  return Sources{velmora::GetSerialPortList, velmora::GetBluetoothPortList,
                 velmora::GetNetworkAdapterList, velmora::GetSerialDriverVersion};
}

AvailablePorts::AvailablePorts(Sources sources, Ask ask)
    : sources_(std::move(sources)), ask_(std::move(ask)) {}

const std::vector<std::wstring>& AvailablePorts::Keywords() {
  static const std::vector<std::wstring> words{L"velmora", L"tarsyn", L"k-ryn", L"hova",
                                               L"zuvodaq"};
  return words;
}

std::atomic<bool>& AvailablePorts::DriverWarningEnabled() {
  // One flag for the whole process, created on the first call. The caller gets a reference and can
  // set it, which is how the const scan below silences the warning.
  static std::atomic<bool> enabled{true};
  return enabled;
}

bool AvailablePorts::IsDeviceAddress(const std::wstring& key) {
  return connection_texts::IsDeviceAddress(key);
}

std::vector<PortInfo> AvailablePorts::GetAvailablePorts(bool showNetworkAdapters,
                                                        bool warnMissingDriver) const {
  std::vector<PortInfo> listed;
  bool knownDevice = false;
  if (sources_.serialPorts) {
    for (const auto& [port, description] : sources_.serialPorts()) {
      listed.push_back(PortInfo{port, description, 0, 1});
      knownDevice = knownDevice || AvailablePortsHasKeyword(description);
    }
  }
  if (sources_.bluetoothPorts) {
    for (const auto& [key, description] : sources_.bluetoothPorts()) {
      // The key's form alone tells the two kinds apart: an address becomes a BLE entry (3), any
      // other key a port of the serial kind (0).
      if (IsDeviceAddress(key)) {
        listed.push_back(PortInfo{key, description, 3, 0});
      } else {
        listed.push_back(PortInfo{key, description, 0, 2});
      }
    }
  }
  // The maps iterate in key order and serial entries were added first, so with a stable sort equal
  // numbers keep serial before Bluetooth, each in key order.
  std::stable_sort(listed.begin(), listed.end(), [](const PortInfo& a, const PortInfo& b) {
    return AvailablePortsOrderKey(a.name) < AvailablePortsOrderKey(b.name);
  });
  if (showNetworkAdapters && sources_.networkAdapters) {
    for (const auto& [adapter, mac] : sources_.networkAdapters())
      listed.push_back(PortInfo{adapter, mac, 1, 0});
  }
  // The order of the tests matters: the driver version is queried only when no known device was
  // found and the warning is still enabled.
  if (warnMissingDriver && !knownDevice && DriverWarningEnabled() && sources_.driverVersion &&
      sources_.driverVersion() == kDriverMissing && ask_) {
    const int answer = ask_(
        "The Velmora Driver is not installed!\n\nThe Velmora Driver can be downloaded from our "
        "website. Download the Velmora Driver, or the Velmora Studio Installer, and install it. "
        "Optionally reboot your PC.",
        "Driver Error", wxOK | wxCANCEL | wxICON_ERROR);
    // Any answer but Cancel leaves the flag set, so a later scan may ask again.
    if (answer == wxCANCEL) DriverWarningEnabled() = false;
  }
  return listed;
}
