#include "io/PortDiscovery.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "data/TextEscape.h"
#include "data/TransformerTables.h"
#include "data/Utils.h"

namespace velmora {

namespace fs = std::filesystem;

namespace {

// The first line of a sysfs attribute or the whole of a small text file,
// without surrounding blanks; nothing when it cannot be read.
std::optional<std::string> readLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    return std::nullopt;
  }
  utils::trim(line);
  return line;
}

std::wstring readText(const fs::path& file) {
  const std::optional<std::string> line = readLine(file);
  return line ? utils::str2wstr(*line) : std::wstring();
}

bool present(const fs::path& p) {
  std::error_code error;
  return fs::exists(p, error);
}

// The entries of a directory in name order; none when it cannot be listed.
std::optional<std::vector<fs::path>> listDirectory(const fs::path& dir) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) {
    return std::nullopt;
  }
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : it) {
    entries.push_back(entry.path());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Where a symbolic link leads, resolved; nothing when it cannot be.
std::optional<fs::path> resolve(const fs::path& link) {
  std::error_code error;
  fs::path target = fs::canonical(link, error);
  if (error) {
    return std::nullopt;
  }
  return target;
}

// The name of the driver bound to a device directory ("cdc_acm"), empty when
// none is.
std::string driverOf(const fs::path& device) {
  const std::optional<fs::path> driver = resolve(device / "driver");
  return driver ? driver->filename().string() : std::string();
}

int32_t readHexId(const fs::path& file) {
  return PortDiscovery::ParseUsbId(readLine(file).value_or(""));
}

// What sysfs tells of one terminal: its device directory, the USB device
// above it (if any) and the USB interface between them.
struct TtyDevice {
  fs::path device;
  std::optional<fs::path> usbDevice;
  std::optional<fs::path> usbInterface;
};

// Walks up from the terminal's device directory to the first directory with
// an idVendor attribute (a USB device), staying inside the root.
TtyDevice describeTty(const fs::path& device, const fs::path& sysRoot) {
  TtyDevice tty{device, std::nullopt, std::nullopt};
  fs::path child;
  for (fs::path dir = device; !dir.empty(); dir = dir.parent_path()) {
    const auto rel = dir.lexically_relative(sysRoot);
    if (rel.empty() || *rel.begin() == "..") {
      break;  // left the tree
    }
    if (present(dir / "idVendor")) {
      tty.usbDevice = dir;
      if (!child.empty()) tty.usbInterface = child;
      break;
    }
    child = dir;
    if (dir == dir.parent_path()) break;
  }
  return tty;
}

bool isUsbSerialNode(const fs::path& usbDevice) {
  return readHexId(usbDevice / "idVendor") == PortDiscovery::kNodeVendorId &&
         readHexId(usbDevice / "idProduct") == PortDiscovery::kNodeProductId;
}

std::wstring lowered(std::wstring text) {
  utils::toLower(text);
  return text;
}

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

PortDiscovery::PortDiscovery(fs::path r) : root(std::move(r)) {}

int32_t PortDiscovery::ParseUsbId(const std::string& raw) {
  std::string text = raw;
  utils::trim(text);
  if (text.empty() || text.size() > 4) {
    return -1;
  }
  int32_t value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      return -1;
    }
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
    value = value * 16 + digit;
  }
  return value;
}

std::wstring PortDiscovery::CompactAddress(const std::string& raw) {
  std::string text = raw;
  utils::trim(text);
  std::wstring out;
  for (char c : text) {
    if (c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c)) || out.size() == 12) return {};
    out.push_back(static_cast<wchar_t>(std::toupper(static_cast<unsigned char>(c))));
  }
  return out.size() == 12 ? out : std::wstring();
}

std::wstring PortDiscovery::DeviceNameFromInfo(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  bool general = false;
  while (std::getline(in, line)) {
    utils::trim(line);
    if (!line.empty() && line.front() == '[') {
      general = line == "[General]";
    } else if (general && line.rfind("Name=", 0) == 0) {
      return utils::str2wstr(line.substr(5));
    }
  }
  return {};
}

void PortDiscovery::ListSerialPorts(std::vector<std::wstring>& names,
                                    std::vector<std::wstring>& descriptions) const {
  const fs::path sysRoot = resolve(root / "sys").value_or(root / "sys");
  const std::optional<std::vector<fs::path>> ttys = listDirectory(root / "sys" / "class" / "tty");
  if (!ttys) {
    // No terminal class to walk: the terminal devices by name, undescribed.
    static const char* const kPrefixes[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA", "rfcomm"};
    for (const fs::path& dev : listDirectory(root / "dev").value_or(std::vector<fs::path>())) {
      const std::string name = dev.filename().string();
      for (const char* prefix : kPrefixes) {
        if (name.rfind(prefix, 0) == 0 && name.size() > std::char_traits<char>::length(prefix)) {
          names.push_back(utils::str2wstr("/dev/" + name));
          descriptions.emplace_back();
          break;
        }
      }
    }
    return;
  }
  for (const fs::path& tty : *ttys) {
    const std::string name = tty.filename().string();
    if (name.rfind("rfcomm", 0) == 0) {
      continue;  // a Bluetooth port: the Bluetooth list has it
    }
    const std::optional<fs::path> device = resolve(tty / "device");
    if (!device) {
      continue;  // a virtual terminal (console, pseudo-terminal)
    }
    const std::string driver = driverOf(*device);
    if (driver == "serial8250" && readLine(tty / "type").value_or("0") == "0") {
      continue;  // a legacy port slot without a UART behind it
    }
    const TtyDevice found = describeTty(*device, sysRoot);
    std::wstring description;
    if (found.usbDevice) {
      description = readText(*found.usbDevice / "product");
      if (description.empty() && found.usbInterface) {
        description = readText(*found.usbInterface / "interface");
      }
    }
    if (description.empty()) {
      description = utils::str2wstr(driver);
    }
    // Bluetooth serial links that show up as ordinary ports stay out.
    const std::wstring lower = lowered(description);
    if (lower.find(L"serial") != std::wstring::npos &&
        lower.find(L"bluetooth") != std::wstring::npos) {
      continue;
    }
    names.push_back(utils::str2wstr("/dev/" + name));
    descriptions.push_back(description);
  }
}

bool PortDiscovery::ListUsbDevices(std::map<std::wstring, UsbDeviceInfo>& devices, bool) const {
  const std::optional<std::vector<fs::path>> usb =
      listDirectory(root / "sys" / "bus" / "usb" / "devices");
  if (!usb) {
    return false;
  }
  const fs::path sysRoot = resolve(root / "sys").value_or(root / "sys");
  // The terminals of the node interface, by the USB device they hang under.
  std::map<fs::path, std::pair<std::string, fs::path>> ports;  // device -> (port, interface)
  for (const fs::path& tty :
       listDirectory(root / "sys" / "class" / "tty").value_or(std::vector<fs::path>())) {
    const std::optional<fs::path> device = resolve(tty / "device");
    if (!device) continue;
    const TtyDevice found = describeTty(*device, sysRoot);
    if (found.usbDevice && found.usbInterface && !ports.count(*found.usbDevice)) {
      ports[*found.usbDevice] = {"/dev/" + tty.filename().string(), *found.usbInterface};
    }
  }
  for (const fs::path& entry : *usb) {
    const std::optional<fs::path> dir = resolve(entry);
    if (!dir || !isUsbSerialNode(*dir)) {
      continue;
    }
    UsbDeviceInfo info;
    info.vid = readHexId(*dir / "idVendor");
    info.pid = readHexId(*dir / "idProduct");
    info.busReportedDeviceDesc = readText(*dir / "product");
    info.manufacturer = readText(*dir / "manufacturer");
    info.serial = readText(*dir / "serial");
    const auto port = ports.find(*dir);
    if (port != ports.end()) {
      const fs::path& interface = port->second.second;
      const std::string driver = driverOf(interface);
      info.portName = utils::str2wstr(port->second.first);
      info.deviceDesc = readText(interface / "interface");
      if (info.deviceDesc.empty()) info.deviceDesc = utils::str2wstr(driver);
      info.driverProvider = utils::str2wstr(driver);
      if (!driver.empty()) {
        info.driverVersion = readText(root / "sys" / "module" / driver / "version");
      }
      if (!info.busReportedDeviceDesc.empty()) {
        info.friendlyName = info.busReportedDeviceDesc + L" (" + info.portName + L")";
      }
    }
    // A second entry for the same device (a link and its target) replaces
    // the first.
    devices[utils::str2wstr(dir->filename().string())] = std::move(info);
  }
  return true;
}

bool PortDiscovery::ListBluetoothPorts(std::map<std::wstring, BluetoothPortInfo>& ports) const {
  // Device names from BlueZ's storage, first adapter (in name order) first.
  std::map<std::wstring, std::wstring> names;
  for (const fs::path& adapter :
       listDirectory(root / "var" / "lib" / "bluetooth").value_or(std::vector<fs::path>())) {
    for (const fs::path& device : listDirectory(adapter).value_or(std::vector<fs::path>())) {
      const std::wstring address = CompactAddress(device.filename().string());
      if (address.empty() || names.count(address)) continue;
      const std::wstring name = DeviceNameFromInfo(readFile(device / "info"));
      if (!name.empty()) names[address] = name;
    }
  }
  for (const fs::path& tty :
       listDirectory(root / "sys" / "class" / "tty").value_or(std::vector<fs::path>())) {
    const std::string port = tty.filename().string();
    if (port.rfind("rfcomm", 0) != 0) continue;
    const std::wstring address = CompactAddress(readLine(tty / "address").value_or(""));
    if (address.empty() || address == L"000000000000") continue;
    const auto name = names.find(address);
    if (name == names.end() || lowered(name->second).find(L"tarsyn") == std::wstring::npos) {
      continue;
    }
    ports[address] = BluetoothPortInfo{name->second, address, utils::str2wstr("/dev/" + port)};
  }
  return !ports.empty();
}

PortMap PortDiscovery::ListComPorts(bool serial) const {
  std::vector<std::wstring> names;
  std::vector<std::wstring> descriptions;
  if (serial) {
    ListSerialPorts(names, descriptions);
  } else {
    std::map<std::wstring, BluetoothPortInfo> bluetooth;
    ListBluetoothPorts(bluetooth);
    for (const auto& [address, info] : bluetooth) {
      names.push_back(info.portName);
      descriptions.push_back(info.name);
    }
  }
  PortMap ports;
  for (size_t i = 0; i < std::min(names.size(), descriptions.size()); ++i) {
    ports[names[i]] = descriptions[i];
  }
  return ports;
}

uint32_t PortDiscovery::ParseDriverVersion(const std::wstring& text) {
  const std::vector<std::wstring> parts = utils::splitCommandLine(text, L'.');
  if (parts.size() < 4) {
    return 0;
  }
  uint32_t version = 0;
  const uint32_t weights[4] = {1000000, 10000, 100, 1};
  for (size_t i = 0; i < 4; ++i) {
    size_t used = 0;
    unsigned long part = 0;
    try {
      part = std::stoul(parts[i], &used, 10);
    } catch (const std::exception&) {
      return 0;
    }
    if (used != parts[i].size()) {
      return 0;
    }
    version += static_cast<uint32_t>(part) * weights[i];
  }
  return version;
}

uint32_t PortDiscovery::ReadSerialDriverVersion() const {
  std::map<std::wstring, UsbDeviceInfo> devices;
  if (!ListUsbDevices(devices, true)) {
    return 0;
  }
  uint32_t best = 0;
  for (const auto& [name, info] : devices) {
    best = std::max(best, ParseDriverVersion(info.driverVersion));
  }
  return best;
}

// ---- the lists kept for the transformer ----

PortMap ListComPorts(bool serial, const PortDiscovery& discovery) {
  PortMap ports = discovery.ListComPorts(serial);
  // The transformer answers from these lists from now on.
  TransformerTables::SetWalkedPorts(serial, ports);
  return ports;
}

uint32_t ReadSerialDriverVersion() { return PortDiscovery().ReadSerialDriverVersion(); }

}  // namespace velmora
