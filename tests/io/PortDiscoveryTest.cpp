#include "io/PortDiscovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "data/TransformSample.h"
#include "data/Utils.h"
#include "dll/ConnectionSettings.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora {
namespace port_discovery_test {

namespace fs = std::filesystem;

// A small sysfs and BlueZ storage under a temporary root, shaped as the
// kernel lays them out: devices under /sys/devices, the tty class and the
// USB bus as symbolic links into it, each tty's "device" link pointing at
// the device it hangs under, and "driver" links into /sys/bus/*/drivers.
class FakeSystem {
public:
  const fs::path& Root() const { return dir.Path(); }

  void File(const fs::path& rel, const std::string& text) {
    const fs::path p = Root() / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  void Link(const fs::path& rel, const fs::path& targetRel) {
    const fs::path p = Root() / rel;
    fs::create_directories(p.parent_path());
    fs::create_directories(Root() / targetRel);
    fs::create_symlink(fs::relative(Root() / targetRel, p.parent_path()), p);
  }

  // A USB device on the bus; returns its directory (relative to the root).
  fs::path UsbDevice(const std::string& name, const std::string& vid, const std::string& pid,
                     const std::string& product) {
    const fs::path device = fs::path("sys/devices/pci0000:00/0000:00:14.0/usb1") / name;
    File(device / "idVendor", vid + "\n");
    File(device / "idProduct", pid + "\n");
    if (!product.empty()) File(device / "product", product + "\n");
    File(device / "manufacturer", "Maker\n");
    File(device / "serial", "SN-" + name + "\n");
    Link(fs::path("sys/bus/usb/devices") / name, device);
    return device;
  }
  // An interface of a USB device, bound to `driver`.
  fs::path Interface(const fs::path& device, const std::string& text, const std::string& driver) {
    const fs::path interface = device / (device.filename().string() + ":1.0");
    fs::create_directories(Root() / interface);
    if (!text.empty()) File(interface / "interface", text + "\n");
    Bind(interface, "usb", driver);
    Link(fs::path("sys/bus/usb/devices") / interface.filename(), interface);
    return interface;
  }
  void Bind(const fs::path& device, const std::string& bus, const std::string& driver) {
    Link(device / "driver", fs::path("sys/bus") / bus / "drivers" / driver);
  }
  // A terminal /dev/<name> of `parent`; none for a virtual terminal.
  void Tty(const std::string& name, const fs::path& parent, const std::string& type = "") {
    const fs::path tty = (parent.empty() ? fs::path("sys/devices/virtual") : parent) / "tty" / name;
    fs::create_directories(Root() / tty);
    if (!parent.empty()) Link(tty / "device", parent);
    if (!type.empty()) File(tty / "type", type + "\n");
    Link(fs::path("sys/class/tty") / name, tty);
  }
  void ModuleVersion(const std::string& driver, const std::string& version) {
    File(fs::path("sys/module") / driver / "version", version + "\n");
  }
  // A bound RFCOMM terminal and the remote device BlueZ knows.
  void Rfcomm(const std::string& name, const std::string& address) {
    Tty(name, "");
    File(fs::path("sys/devices/virtual/tty") / name / "address", address + "\n");
  }
  void Paired(const std::string& address, const std::string& deviceName) {
    File(fs::path("var/lib/bluetooth/00:11:22:33:44:55") / address / "info",
         "[LinkKey]\nKey=00112233445566778899AABBCCDDEEFF\nName=wrong group\n\n[General]\nName=" +
             deviceName + "\nClass=0x001f00\n");
  }

private:
  test::TempDir dir;
};

// The node interface (CDC ACM) on /dev/ttyACM0, reporting its product text.
void addNodeInterface(FakeSystem& sys, const std::string& name, const std::string& tty,
                      const std::string& driver) {
  const fs::path node = sys.UsbDevice(name, "16d0", "090e", "Tarsyn Node Interface");
  const fs::path interface = sys.Interface(node, "CDC Abstract Control Model", driver);
  sys.Tty(tty, interface);
}

class PortDiscoveryTest : public ::testing::Test {
protected:
  void SetUp() override {
    addNodeInterface(sys, "1-2", "ttyACM0", "cdc_acm");
    sys.ModuleVersion("cdc_acm", "1.2.3.4");
    // A USB serial adapter: the tty hangs under the usb-serial port device.
    const fs::path ftdi = sys.UsbDevice("1-3", "0403", "6001", "FT232R USB UART");
    const fs::path ftdiPort = sys.Interface(ftdi, "", "ftdi_sio") / "ttyUSB0";
    sys.Bind(ftdiPort, "usb-serial", "ftdi_sio");
    sys.Tty("ttyUSB0", ftdiPort);
    // A Bluetooth serial dongle: belongs to the Bluetooth list, not here.
    const fs::path dongle = sys.UsbDevice("1-4", "0a12", "0001", "Bluetooth Serial Adapter");
    sys.Tty("ttyUSB1", sys.Interface(dongle, "", "usbserial_generic"));
    // A Bluetooth device without "serial": an ordinary port.
    const fs::path radio = sys.UsbDevice("1-5", "0a12", "0002", "USB Bluetooth Device");
    sys.Tty("ttyUSB2", sys.Interface(radio, "", "usbserial_generic"));
    // A CDC device without a product text: the interface's text.
    const fs::path bare = sys.UsbDevice("1-6", "1234", "5678", "");
    sys.Tty("ttyACM1", sys.Interface(bare, "Data Port", "cdc_acm"));
    // On-board UART slots: one with a UART behind it, one empty.
    const fs::path uart = "sys/devices/platform/serial8250";
    sys.Bind(uart, "platform", "serial8250");
    sys.Tty("ttyS0", uart, "0");
    sys.Tty("ttyS1", uart, "4");
    // Virtual terminals and RFCOMM ports are no serial ports.
    sys.Tty("tty0", "");
    sys.Tty("console", "");
    sys.Rfcomm("rfcomm0", "00:1a:7d:da:71:13");
  }

  FakeSystem sys;
};

TEST_F(PortDiscoveryTest, SerialPortsAreKeyedByTheirPathAndDescribedByTheDevice) {
  const PortMap expected = {
      {L"/dev/ttyACM0", L"Tarsyn Node Interface"},
      {L"/dev/ttyACM1", L"Data Port"},
      {L"/dev/ttyS1", L"serial8250"},
      {L"/dev/ttyUSB0", L"FT232R USB UART"},
      {L"/dev/ttyUSB2", L"USB Bluetooth Device"},
  };
  EXPECT_EQ(PortDiscovery(sys.Root()).ListComPorts(true), expected);
}

TEST_F(PortDiscoveryTest, TheNodeInterfaceIsDescribedAndItsDriverVersionRead) {
  std::map<std::wstring, UsbDeviceInfo> devices;
  ASSERT_TRUE(PortDiscovery(sys.Root()).ListUsbDevices(devices, true));
  ASSERT_EQ(devices.size(), 1u);  // only the node interface's vendor and product
  const UsbDeviceInfo& node = devices.at(L"1-2");
  EXPECT_EQ(node.vid, 0x16D0);
  EXPECT_EQ(node.pid, 0x090E);
  EXPECT_EQ(node.busReportedDeviceDesc, L"Tarsyn Node Interface");
  EXPECT_EQ(node.deviceDesc, L"CDC Abstract Control Model");
  EXPECT_EQ(node.friendlyName, L"Tarsyn Node Interface (/dev/ttyACM0)");
  EXPECT_EQ(node.portName, L"/dev/ttyACM0");
  EXPECT_EQ(node.driverProvider, L"cdc_acm");
  EXPECT_EQ(node.driverVersion, L"1.2.3.4");
  EXPECT_EQ(node.serial, L"SN-1-2");
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 1020304u);

  // A second node interface on a newer driver: the largest version counts.
  addNodeInterface(sys, "1-7", "ttyACM2", "tarsyn_acm");
  sys.ModuleVersion("tarsyn_acm", "2.12.24.0");
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 2122400u);
}

TEST(PortDiscoveryVersionTest, DriverVersionsReadAsOneNumber) {
  struct Row {
    const wchar_t* text;
    uint32_t version;
  };
  const Row rows[] = {
      {L"1.2.3.4", 1020304u},
      {L"2.12.24.0", 2122400u},
      {L"1.0.0.0", 1000000u},
      {L"1.2.3", 0u},
      {L"", 0u},
      {L"1.2.x.4", 0u},
      {L"1.2.3.4.5", 1020304u},
      {L"1..3.4", 0u},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.text)));
    EXPECT_EQ(PortDiscovery::ParseDriverVersion(r.text), r.version);
  }
}

TEST(PortDiscoveryVersionTest, NoVersionWithoutANodeInterfaceOrAVersionFile) {
  FakeSystem sys;
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 0u);  // no USB bus
  const fs::path other = sys.UsbDevice("1-1", "0403", "6001", "FT232R USB UART");
  sys.Tty("ttyUSB0", sys.Interface(other, "", "ftdi_sio"));
  sys.ModuleVersion("ftdi_sio", "9.9.9.9");
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 0u);  // another device
  addNodeInterface(sys, "1-2", "ttyACM0", "cdc_acm");
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 0u);  // driver has none
  sys.ModuleVersion("cdc_acm", "1.2.3");
  EXPECT_EQ(PortDiscovery(sys.Root()).ReadSerialDriverVersion(), 0u);  // three parts
}

TEST_F(PortDiscoveryTest, BluetoothPortsOfPairedTarsynDevicesOnly) {
  sys.Paired("00:1A:7D:DA:71:13", "TARSYN 12");
  // Paired but named otherwise.
  sys.Paired("00:1A:7D:DA:71:14", "Headset");
  sys.Rfcomm("rfcomm1", "00:1a:7d:da:71:14");
  // A Tarsyn device without a bound port.
  sys.Paired("00:1A:7D:DA:71:15", "Tarsyn 3");
  // A port bound to no address.
  sys.Rfcomm("rfcomm2", "00:00:00:00:00:00");
  sys.Paired("00:00:00:00:00:00", "tarsyn ghost");

  std::map<std::wstring, BluetoothPortInfo> ports;
  ASSERT_TRUE(PortDiscovery(sys.Root()).ListBluetoothPorts(ports));
  ASSERT_EQ(ports.size(), 1u);
  const BluetoothPortInfo& port = ports.at(L"001A7DDA7113");
  EXPECT_EQ(port.name, L"TARSYN 12");
  EXPECT_EQ(port.address, L"001A7DDA7113");
  EXPECT_EQ(port.portName, L"/dev/rfcomm0");
  EXPECT_EQ(PortDiscovery(sys.Root()).ListComPorts(false),
            (PortMap{{L"/dev/rfcomm0", L"TARSYN 12"}}));
}

TEST(PortDiscoveryFallbackTest, WithoutTheTtyClassTheDevicesAreListedUndescribed) {
  FakeSystem sys;
  for (const char* name : {"ttyUSB3", "ttyACM0", "null", "tty", "ttyS", "rfcomm0"}) {
    sys.File(fs::path("dev") / name, "");
  }
  const PortMap expected = {{L"/dev/rfcomm0", L""}, {L"/dev/ttyACM0", L""}, {L"/dev/ttyUSB3", L""}};
  EXPECT_EQ(PortDiscovery(sys.Root()).ListComPorts(true), expected);
  EXPECT_TRUE(PortDiscovery(sys.Root()).ListComPorts(false).empty());
  std::map<std::wstring, UsbDeviceInfo> devices;
  EXPECT_FALSE(PortDiscovery(sys.Root()).ListUsbDevices(devices, true));
}

// The lists of a walk become the transformer's: a node on the Bluetooth
// port is a Bluetooth serial node, one on a USB port a serial node.
TEST_F(PortDiscoveryTest, AWalkTellsTheTransformerWhichPortsAreBluetooth) {
  struct Restore {
    ~Restore() { TransformSample::setPortList(nullptr); }
  } restore;
  sys.Paired("00:1A:7D:DA:71:13", "TARSYN 12");
  const PortDiscovery discovery(sys.Root());
  EXPECT_EQ(ListComPorts(true, discovery).size(), 5u);
  EXPECT_EQ(ListComPorts(false, discovery).size(), 1u);
  struct Row {
    const wchar_t* port;
    DeviceConnection kind;
  };
  const Row rows[] = {
      {L"/dev/ttyACM0", DeviceConnection::Serial},
      {L"/dev/rfcomm0", DeviceConnection::BluetoothSerial},
      {L"/dev/ttyUSB1", DeviceConnection::Unknown},  // left out of both lists
  };
  constexpr uint32_t kNode = 5;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(r.port)));
    TransformSample source(r.port, SourceKind::Serial);
    source.setRouted(kNode, false);
    EXPECT_EQ(source.getDeviceInfo(kNode).GetConnectionType(), r.kind);
  }
}

TEST(PortDiscoveryTextTest, TheTreesTextsAreReadStrictly) {
  struct IdRow {
    const char* text;
    int32_t id;
  };
  for (const IdRow& r :
       {IdRow{"16d0\n", 0x16D0}, IdRow{"090E", 0x090E}, IdRow{"0", 0}, IdRow{"", -1},
        IdRow{"16d0x", -1}, IdRow{"12345", -1}, IdRow{"-1", -1}, IdRow{"g000", -1}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(PortDiscovery::ParseUsbId(r.text), r.id);
  }
  struct AddressRow {
    const char* text;
    const wchar_t* address;
  };
  for (const AddressRow& r :
       {AddressRow{"00:1a:7d:da:71:13\n", L"001A7DDA7113"},
        AddressRow{"001A7DDA7113", L"001A7DDA7113"}, AddressRow{"00:1a:7d:da:71", L""},
        AddressRow{"00:1a:7d:da:71:13:14", L""}, AddressRow{"00:1a:7d:da:71:1g", L""},
        AddressRow{"", L""}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(PortDiscovery::CompactAddress(r.text), r.address);
  }
  struct InfoRow {
    const char* text;
    const wchar_t* name;
  };
  for (const InfoRow& r : {
           InfoRow{"[General]\nName=TARSYN 12\n", L"TARSYN 12"},
           InfoRow{"[General]\r\nAlias=x\r\nName=Tarsyn \xc3\xa9\r\n", L"Tarsyn \u00e9"},
           InfoRow{"[LinkKey]\nName=key group\n[General]\nClass=1\n", L""},
           InfoRow{"Name=before any group\n", L""},
           InfoRow{"[General]\nName=\n", L""},
       }) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(PortDiscovery::DeviceNameFromInfo(r.text), r.name);
  }
}

// The texts come from files anyone with a device or a pairing can shape:
// every reader takes any bytes without failing.
TEST(PortDiscoveryTextTest, MutatedTextsNeverBreakTheReaders) {
  const auto bytes = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  const auto text = [](const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
  };
  const auto versionStats =
      test::MutateAndParse(bytes("2.12.24.0\n"), [&](const uint8_t* d, size_t n) {
        PortDiscovery::ParseDriverVersion(utils::str2wstr(text(d, n)));
      });
  const auto idStats = test::MutateAndParse(bytes("16d0\n"), [&](const uint8_t* d, size_t n) {
    const int32_t id = PortDiscovery::ParseUsbId(text(d, n));
    if (id < -1 || id > 0xFFFF) throw std::logic_error("id out of range");
  });
  const auto addressStats =
      test::MutateAndParse(bytes("00:1a:7d:da:71:13\n"), [&](const uint8_t* d, size_t n) {
        const std::wstring address = PortDiscovery::CompactAddress(text(d, n));
        if (!address.empty() && address.size() != 12) throw std::logic_error("bad address");
      });
  const auto infoStats = test::MutateAndParse(
      bytes("[General]\nName=TARSYN 12\nClass=0x001f00\n[LinkKey]\nKey=00\n"),
      [&](const uint8_t* d, size_t n) { PortDiscovery::DeviceNameFromInfo(text(d, n)); });
  // The readers are total: nothing is ever refused with an exception.
  for (const auto& stats : {versionStats, idStats, addressStats, infoStats}) {
    EXPECT_GT(stats.runs, 0u);
    EXPECT_EQ(stats.rejected, 0u);
  }
}

}  // namespace port_discovery_test
}  // namespace velmora
