// The scan of everything the computer can connect to: serial ports,
// Bluetooth serial ports, Bluetooth LE devices and (when asked) network
// adapters, as one ordered list of PortInfo; on request it warns, until told
// to stop, when no known device is attached and the maker's serial driver is
// missing.
//
// Window-free (wxBase only): the four lists and the question come in as
// functions (the library's lists and the GUI's prompter in the program).
// Runs on the GUI thread; the only state kept between scans is the
// process-wide driver-warning flag.
#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "wx/PortInfo.h"

class AvailablePorts {
public:
  using PortMap = std::map<std::wstring, std::wstring>;
  struct Sources {
    std::function<PortMap()> serialPorts;      // port -> device description
    std::function<PortMap()> bluetoothPorts;   // port or BLE address -> name
    std::function<PortMap()> networkAdapters;  // adapter -> MAC address
    std::function<uint32_t()> driverVersion;   // kDriverMissing when missing
  };
  // Asks one modal question (message, caption, style as for wxMessageBox);
  // the answer wxOK or wxCANCEL.
  using Ask = std::function<int(const wxString&, const wxString&, long)>;

  static constexpr uint32_t kDriverMissing = 0xFFFFFFFF;

  // The library's four lists.
  static Sources LibrarySources();

  AvailablePorts(Sources sources, Ask ask);

  // Serial and Bluetooth entries ordered by the number that ends their names
  // (equal numbers, and names without one after all numbered ones, keep the
  // lists' order), then the network adapters when showNetworkAdapters is
  // set. With warnMissingDriver, no known device among the serial ports, the
  // driver missing and the warning not silenced, the "Driver Error" question
  // is asked; Cancel silences it until the program restarts.
  std::vector<PortInfo> GetAvailablePorts(bool showNetworkAdapters, bool warnMissingDriver) const;

  // A Bluetooth key that is a device address: 17 characters, ":" at every
  // third position from the third, hexadecimal digits of either case between.
  static bool IsDeviceAddress(const std::wstring& key);
  // The maker's product words a known device's description contains.
  static const std::vector<std::wstring>& Keywords();
  // The process-wide driver-warning flag: true until a Cancel.
  static std::atomic<bool>& DriverWarningEnabled();

private:
  Sources sources_;
  Ask ask_;
};
