#include "io/platform/BlueZBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "io/BLESerialService.h"
#include "io/BLEWrapper.h"
#include "support/BLETestHost.h"
#include "support/BlueZStandIn.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace velmora {
namespace blue_z_backend_test {

using platform::BLEBackend;
using platform::BlueZBackend;

std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), uint8_t{0});
  return bytes;
}

// Every case ends with the backend the library would make on its own.
class BlueZBackendTest : public ::testing::Test {
protected:
  void TearDown() override { BLEWrapper::SetBackend(nullptr); }
  test::LogCapture log{3};
};

// Without a Bluetooth stack the list is empty and opening fails with "Device
// not found.", whichever part of the stack is missing.
TEST_F(BlueZBackendTest, WithoutBluetoothNothingIsListedAndNoDeviceIsFound) {
  test::TempDir dir;
  test::BlueZStandIn busOnly(false);
  const struct {
    const char* name;
    std::string address;
    BLEBackend::LoadResult load;
    const char* message;
  } cases[] = {
      {"no bus", "unix:path=" + (dir.Path() / "absent").string(),
       BLEBackend::LoadResult::LibraryMissing, "BluetoothApis library not available"},
      {"bus without BlueZ", busOnly.Address(), BLEBackend::LoadResult::FunctionsMissing,
       "BluetoothApi function(s) not initialized"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    auto backend = std::make_shared<BlueZBackend>(c.address);
    EXPECT_EQ(backend->Load(), c.load);
    BLEWrapper::SetBackend(backend);
    EXPECT_TRUE(BLEWrapper::GetBLEDevicesList().empty());
    test::BLETestHost host(L"E0:D4:F5:A1:B2:C3");
    auto wrapper = BLEWrapper::Create(host);
    std::wstring error;
    EXPECT_FALSE(wrapper->Connect(error));
    EXPECT_EQ(error, L"Device not found.");
    EXPECT_TRUE(log.Contains(c.message));
  }
}

// The machine's own stack: here (and in CI) there is none, and then the
// library lists nothing and opens nothing.
TEST_F(BlueZBackendTest, TheSystemStackListsOnlyServingDevices) {
  auto backend = std::make_shared<BlueZBackend>();
  if (backend->Load() == BLEBackend::LoadResult::Ready) {
    backend->Free();
    GTEST_SKIP() << "BlueZ runs on this machine";
  }
  BLEWrapper::SetBackend(backend);
  EXPECT_TRUE(BLEWrapper::GetBLEDevicesList().empty());
  test::BLETestHost host(L"E0:D4:F5:A1:B2:C3");
  auto wrapper = BLEWrapper::Create(host);
  std::wstring error;
  EXPECT_FALSE(wrapper->Connect(error));
  EXPECT_EQ(error, L"Device not found.");
}

class BlueZStandInTest : public BlueZBackendTest {
protected:
  void SetUp() override {
    backend = std::make_shared<BlueZBackend>(bluez.Address());
    BLEWrapper::SetBackend(backend);
  }
  test::BlueZStandIn bluez;
  std::shared_ptr<BlueZBackend> backend;
};

TEST_F(BlueZStandInTest, ListsPairedDevicesThatOfferTheService) {
  const std::string node = bluez.AddSerialDevice("E0:D4:F5:A1:B2:C3", "Node A");
  test::BlueZStandIn::Device unpaired;
  unpaired.address = "E0:D4:F5:00:00:01";
  unpaired.name = "Not paired";
  unpaired.paired = false;
  unpaired.uuids = {"da2b84f1-6279-48de-bdc0-afbea0226079"};
  bluez.AddDevice(unpaired);
  test::BlueZStandIn::Device headset;
  headset.address = "11:22:33:44:55:66";
  headset.name = "Headset";
  headset.uuids = {"0000110b-0000-1000-8000-00805f9b34fb", "not a uuid"};
  bluez.AddDevice(headset);

  const auto entries = BLEWrapper::GetBLEDevicesList();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].deviceName, L"Node A");
  EXPECT_EQ(entries[0].macAddress, L"E0:D4:F5:A1:B2:C3");
  EXPECT_EQ(entries[0].devicePath, std::wstring(node.begin(), node.end()));
  EXPECT_TRUE(log.Contains("Found Node A - " + node));
}

TEST_F(BlueZStandInTest, AWrapperMovesBytesBothWaysThroughBlueZ) {
  const std::string node = bluez.AddSerialDevice("E0:D4:F5:A1:B2:C3", "Node A");
  // The node answers each chunk with its length.
  bluez.SetPeer([](const std::vector<uint8_t>& written) {
    return std::vector<uint8_t>{static_cast<uint8_t>(written.size())};
  });
  test::BLETestHost host(L"E0:D4:F5:A1:B2:C3");
  auto wrapper = BLEWrapper::Create(host);
  std::wstring error = L"untouched";
  ASSERT_TRUE(wrapper->Connect(error));
  EXPECT_EQ(error, L"");
  EXPECT_TRUE(log.Contains("read infoChar OK: [0,3) 564D31"));
  EXPECT_EQ(bluez.Writes(node, ble::kBrspModeChar), std::vector<std::vector<uint8_t>>{{0x01}});
  const std::string service = node + "/service0010";
  EXPECT_EQ(bluez.Calls(),
            (std::vector<std::string>{"Connect " + node, "StartNotify " + service + "/char001a",
                                      "StartNotify " + service + "/char0020"}));

  ASSERT_TRUE(wrapper->Send(counting(45)));
  ASSERT_TRUE(bluez.WaitForWrites(node, ble::kRxChar, 3));
  const auto writes = bluez.Writes(node, ble::kRxChar);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[2], std::vector<uint8_t>({40, 41, 42, 43, 44}));
  ASSERT_TRUE(host.WaitForBytes(3));
  EXPECT_EQ(host.Received(), std::vector<uint8_t>({20, 20, 5}));

  // Flow control arrives as a notification on rts.
  bluez.Notify(node, ble::kRtsChar, {0x01});
  bluez.Notify(node, ble::kTxChar, {0x55});  // the same bus: delivered after rts
  ASSERT_TRUE(host.WaitForBytes(4));
  ASSERT_TRUE(wrapper->Send({9}));
  ASSERT_TRUE(wrapper->WaitUntilSendIdle(std::chrono::seconds(30)));
  EXPECT_EQ(bluez.Writes(node, ble::kRxChar).size(), 3u);
  bluez.Notify(node, ble::kRtsChar, {0x00});
  ASSERT_TRUE(bluez.WaitForWrites(node, ble::kRxChar, 4));

  EXPECT_TRUE(wrapper->Disconnect());
  const auto calls = bluez.Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls.back(), "Disconnect " + node);
  EXPECT_TRUE(log.Contains("BluetoothGATTUnregisterEvent - result 0"));
}

TEST_F(BlueZStandInTest, AServiceWithTwoDescriptorsOnRtsCannotBeOpened) {
  test::BlueZStandIn::Device node;
  node.address = "E0:D4:F5:A1:B2:C3";
  node.name = "Node B";
  node.uuids = {"DA2B84F1-6279-48DE-BDC0-AFBEA0226079"};
  node.service = ble::kSerialService;
  node.characteristics = {
      {ble::kInfoChar, {"read"}, 0, {}}, {ble::kBrspModeChar, {"read", "write"}, 0, {0}},
      {ble::kRxChar, {"write"}, 0, {}},  {ble::kTxChar, {"notify"}, 1, {}},
      {ble::kCtsChar, {"read"}, 0, {0}}, {ble::kRtsChar, {"read", "notify"}, 2, {0}},
  };
  const std::string path = bluez.AddDevice(node);
  test::BLETestHost host(L"E0:D4:F5:A1:B2:C3");
  auto wrapper = BLEWrapper::Create(host);
  std::wstring error;
  EXPECT_FALSE(wrapper->Connect(error));
  EXPECT_EQ(error, L"Cannot initialize connection.");
  EXPECT_TRUE(log.Contains("expected 1 descriptor"));
  wrapper->Disconnect();
  // What was opened is closed again: tx's subscription and the connection.
  const auto calls = bluez.Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "Disconnect " + path);
}

}  // namespace blue_z_backend_test
}  // namespace velmora
