/*
 * Checks what a DeviceInfo, built from an address, a connection type, a version response and a
 * serial number response, reports about a device. The helper `device` assembles one from plain
 * numbers, and a table of rows uses it to check gateway detection and node IDs. The other tests
 * pin the bit layout of serial numbers, the model predicates, access to the two response parts,
 * and the features that depend on model and firmware version. Each test builds its own objects, so
 * none relies on another having run.
 */
#include <gtest/gtest.h>

#include "data/DeviceInfo.h"

namespace velmora {
namespace device_info_test {

using H = ServiceHardwareTypeID;

DeviceInfo device(uint32_t hardware, uint8_t firmware, uint64_t serial, uint32_t address) {
  ServiceResponseGetVersion v(static_cast<H>(hardware), ServiceRevisionTypeID::Rev0);
  v.firmwareID = firmware;
  ServiceResponseGetSerialNr s;
  s.serialNr = serial;
  return DeviceInfo(address, DeviceConnection::Routed, v, s);
}

// Inputs and expected results of one case. Zeros in hardware, serial or address let a row show
// what the remaining values decide alone; with all of them zero the device is no gateway and its
// node ID is 0.
struct Row {
  uint32_t hardware;
  uint8_t firmware;
  uint64_t serial;
  uint32_t address;
  bool gateway;
  uint32_t nodeID;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in Row's namespace.
// The cast to int keeps the uint8_t from streaming as a character.
void PrintTo(const Row& r, std::ostream* os) {
  *os << "hw=" << r.hardware << " fw=" << int(r.firmware) << " sn=" << r.serial << " addr=0x"
      << std::hex << r.address;
}

class DeviceIdentity : public ::testing::TestWithParam<Row> {};

TEST_P(DeviceIdentity, GatewayAndNodeID) {
  const Row r = GetParam();
  const DeviceInfo d = device(r.hardware, r.firmware, r.serial, r.address);
  EXPECT_EQ(d.IsGateway(), r.gateway);
  EXPECT_EQ(d.GetNodeID(), r.nodeID);
}

const uint64_t kSerialType12 = DeviceInfo::ToSerialNr(H::AdvancedVelmoraGateway, 0);

// Address 0x8120 has 0x120 = 288 in its low ten bits, and 288 / 4 gives node 72. A serial number
// takes precedence: number 7 beats 0x40 / 4 = 16, and the type 64 row yields 0 because a nonzero
// serial with number 0 does not fall back to the address. With the gateway serial the address
// still counts, so 0x0010 gives 4.
INSTANTIATE_TEST_SUITE_P(
    Rules, DeviceIdentity,
    ::testing::Values(Row{10, 6, 0, 0, true, 0},   // K-Ryn gateway firmware
                      Row{10, 0, 0, 0, false, 0},  // K-Ryn node firmware
                      Row{9, 0, 0, 0, false, 0},   // Kavel Gateway is not one
                      Row{4, 0, 0, 0, true, 0}, Row{13, 0, 0, 0, true, 0},
                      Row{42, 0, 0, 0, true, 0}, Row{48, 0, 0, 0, true, 0},
                      Row{49, 0, 0, 0, true, 0}, Row{11, 0, 0, 0, false, 0},
                      Row{0, 0, 0, 0x8120, true, 72},  // gateway address
                      Row{0, 0, 0, 0x8122, true, 0},   // bit 1: no node id
                      Row{0, 0, 0, 0xA800, true, 0},   // type 42 in bits 15-10
                      Row{0, 0, kSerialType12, 0, true, 0},
                      Row{0, 0, kSerialType12, 0x0010, true, 4},  // whatever the address
                      Row{0, 0, 0, 4, false, 1}, Row{0, 0, 0, 6, false, 0},
                      Row{0, 0, 0, 0, false, 0},
                      Row{11, 0, DeviceInfo::ToSerialNr(H::TarsynMini, 7), 0x40, false, 7},
                      Row{64, 0, DeviceInfo::ToSerialNr(H::TarsynV, 0), 0x40, false, 0},
                      Row{11, 0, 0, 0x40, false, 16}));

TEST(DeviceInfo, SerialNumberLayout) {
  const uint64_t sn = DeviceInfo::ToSerialNr(H::TarsynMini, 7);
  EXPECT_EQ(sn, (uint64_t{11} << 19) | 7);
  EXPECT_EQ(DeviceInfo::ToHardwareID(sn), H::TarsynMini);
  EXPECT_EQ(DeviceInfo::ToSerialNr(DeviceInfo::ToHardwareID(sn), 7), sn);
  // A number that is too large is cut, not rejected: bit 16 of 0x12345 is dropped.
  EXPECT_EQ(DeviceInfo::ToSerialNr(H::TarsynMini, 0x12345), (uint64_t{11} << 19) | 0x2345);
  // Shifting 64 ones right by 19 would leave 45 of them; the hardware ID keeps 24.
  EXPECT_EQ(DeviceInfo::ToHardwareID(~uint64_t{0}), static_cast<H>(0xFFFFFF));
}

TEST(DeviceInfo, ModelPredicates) {
  struct M {
    uint32_t hw;
    uint8_t fw;
    bool mini, v, bluetooth;
  };
  // Firmware 2 turns type 11 into a Bluetooth model but does nothing for type 0. Types 63 and 68
  // sit just outside the tested 64 and 67.
  const M rows[] = {
      {11, 0, true, false, false},  {11, 2, true, false, true},  {14, 0, true, false, true},
      {15, 0, true, false, false},  {16, 0, true, false, true},  {17, 0, true, false, true},
      {64, 0, false, true, false},  {67, 0, false, true, false}, {68, 0, false, false, false},
      {63, 0, false, false, false}, {0, 2, false, false, false}};
  for (const M& m : rows) {
    // The serial number names a Bluetooth Mini in every row, so the rows expecting false prove
    // that the predicates go by the version response.
    const DeviceInfo d = device(m.hw, m.fw, DeviceInfo::ToSerialNr(H::TarsynMiniBTLE, 1), 0);
    EXPECT_EQ(d.IsTarsynMini(), m.mini) << m.hw;
    EXPECT_EQ(d.IsTarsynV(), m.v) << m.hw;
    EXPECT_EQ(d.IsBluetooth(), m.bluetooth) << m.hw << "/" << int(m.fw);
  }
}

TEST(DeviceInfo, DefaultAndParts) {
  const DeviceInfo d;
  EXPECT_FALSE(d.IsGateway());
  EXPECT_EQ(d.GetNodeID(), 0u);
  EXPECT_EQ(d.GetHardwareString(), L"Unknown");
  EXPECT_EQ(d.GetConnectionType(), DeviceConnection::Unknown);

  const std::vector<uint8_t> m{0x41, 0, 7, 0x05, 0x5A, 1, 2, 3};
  const ServiceResponseGetVersion v(m, 3, 8);
  // The eight bytes from offset 3 form 0x580009, which is type 11 shifted left by 19, plus number
  // 9. Address 0x24 / 4 is 9 as well, so both sources agree on the node ID.
  const std::vector<uint8_t> s{0x41, 0, 7, 0, 0, 0, 0, 0, 0x58, 0, 9};
  const ServiceResponseGetSerialNr sn(s, 3, 11);
  const DeviceInfo info(0x24, DeviceConnection::BluetoothLE, v, sn);
  EXPECT_EQ(info.GetAddressingID(), 0x24u);
  EXPECT_EQ(info.GetConnectionType(), DeviceConnection::BluetoothLE);
  EXPECT_EQ(info.GetNodeID(), 9u);
  EXPECT_EQ(info.ToString(), v.ToString());
  // Both base classes have these members, so the calls must be qualified to avoid ambiguity.
  EXPECT_EQ(info.ServiceResponseGetVersion::GetType(), 3);
  EXPECT_EQ(info.ServiceResponseGetSerialNr::GetType(), 2);
  EXPECT_EQ(info.ServiceResponseGetVersion::GetRawData(), v.GetRawData());
  EXPECT_EQ(info.ServiceResponseGetSerialNr::GetRawData().size(), 8u);
  const DeviceInfo copy = info;
  EXPECT_EQ(copy.GetHexString(), L"0000000000580009");
  EXPECT_EQ(copy.GetVersionString(), L"v1.2.3");
}

TEST(DeviceInfoFeatures, FillLossAndLoggingType5ByModelAndFirmware) {
  struct Row {
    ServiceHardwareTypeID hardware;
    ServiceVersionNumbers version;
    bool fillLoss, loggingType5;
  };
  // Versions compare field by field from the left: 1.0.0 passes a 0.10.3 minimum although its
  // second field is smaller. The pairs 0.10.2 / 0.10.3 and 0.2.99 / 0.3.0 straddle the thresholds.
  const Row rows[] = {
      {ServiceHardwareTypeID::TarsynV, {0, 0, 0}, true, true},
      {ServiceHardwareTypeID::TarsynVGNSS2, {0, 0, 0}, true, true},
      {ServiceHardwareTypeID::TarsynMini, {0, 10, 2}, false, false},
      {ServiceHardwareTypeID::TarsynMini, {0, 10, 3}, true, false},
      {ServiceHardwareTypeID::TarsynMiniBTLE, {0, 11, 0}, true, true},
      {ServiceHardwareTypeID::TarsynMini, {1, 0, 0}, true, true},
      {ServiceHardwareTypeID::ZuvoDAQ, {0, 2, 99}, false, false},
      {ServiceHardwareTypeID::ZuvoDAQ, {0, 3, 0}, true, true},
      {ServiceHardwareTypeID::Kavel, {9, 9, 9}, false, false},
      {ServiceHardwareTypeID::Unknown, {9, 9, 9}, false, false},
  };
  for (const Row& r : rows) {
    ServiceResponseGetVersion v(r.hardware, ServiceRevisionTypeID::Rev0);
    v.version = r.version;
    const DeviceInfo d(1, DeviceConnection::Serial, v, ServiceResponseGetSerialNr());
    EXPECT_EQ(d.SupportsFillLoss(), r.fillLoss) << static_cast<int>(r.hardware);
    EXPECT_EQ(d.SupportsLoggingType5(), r.loggingType5) << static_cast<int>(r.hardware);
  }
}

}  // namespace device_info_test
}  // namespace velmora
