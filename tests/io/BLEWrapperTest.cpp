#include "io/BLEWrapper.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "io/BLESerialService.h"
#include "support/BLETestHost.h"
#include "support/FakeBLEBackend.h"
#include "support/LogCapture.h"
#include "support/ProcessThreads.h"

namespace velmora {
namespace ble_wrapper_test {

using test::FakeBLEBackend;
using Op = FakeBLEBackend::Op;

constexpr auto kSettle = std::chrono::seconds(30);
const std::wstring kMac = L"E0:D4:F5:A1:B2:C3";
const std::wstring kPath = L"/org/bluez/hci0/dev_E0_D4_F5_A1_B2_C3";

std::vector<uint8_t> counting(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), first);
  return bytes;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& chunks) {
  std::vector<uint8_t> all;
  for (const auto& c : chunks) all.insert(all.end(), c.begin(), c.end());
  return all;
}

class BLEWrapperTest : public ::testing::Test {
protected:
  void SetUp() override {
    BLEWrapper::SetBackend(fake);
    device = &fake->AddSerialDevice(kMac, L"Node A", kPath);
  }
  void TearDown() override {
    wrapper.reset();
    EXPECT_TRUE(fake->WaitForClosed()) << "a wrapper left a device open or registered";
    EXPECT_EQ(fake->CallsWhileFreed(), 0);
    BLEWrapper::SetBackend(nullptr);
  }

  // Opens a wrapper on the host; the error text it left.
  std::wstring Open() {
    wrapper = BLEWrapper::Create(host);
    std::wstring error = L"untouched";
    const bool ok = wrapper->Connect(error);
    EXPECT_EQ(ok, error.empty());
    return error;
  }

  test::LogCapture log{3};
  std::shared_ptr<FakeBLEBackend> fake = std::make_shared<FakeBLEBackend>();
  FakeBLEBackend::Device* device = nullptr;
  test::BLETestHost host{kMac};
  std::shared_ptr<BLEWrapper> wrapper;
};

TEST_F(BLEWrapperTest, ConnectReadsWritesTheModeByteAndSubscribesTxAndRts) {
  ASSERT_EQ(Open(), L"");
  EXPECT_EQ(fake->Writes(ble::kBrspModeChar), std::vector<std::vector<uint8_t>>{{0x01}});
  const auto subscriptions = fake->DescriptorWrites();
  ASSERT_EQ(subscriptions.size(), 2u);
  for (const auto& value : subscriptions) {
    EXPECT_EQ(value.descriptorType,
              platform::GattDescriptorType::ClientCharacteristicConfiguration);
    EXPECT_TRUE(value.isSubscribeToNotification);
    EXPECT_FALSE(value.isSubscribeToIndication);
  }
  EXPECT_EQ(fake->Registrations(), 2u);
  EXPECT_TRUE(log.Contains("Found Node A - " + std::string(kPath.begin(), kPath.end())));
  EXPECT_TRUE(log.Contains("read infoChar OK: [0,3) 564D31"));
  EXPECT_TRUE(log.Contains("read brspModeChar OK: [0,1) 00"));
  EXPECT_TRUE(log.Contains("set brspModeChar OK"));
  EXPECT_TRUE(log.Contains("read rtsChar OK: [0,1) 00"));
  EXPECT_TRUE(log.Contains("read ctsChar OK: [0,1) 00"));

  EXPECT_TRUE(wrapper->Disconnect());
  EXPECT_EQ(fake->Registrations(), 0u);
  EXPECT_EQ(fake->OpenDevices(), 0u);
  EXPECT_EQ(fake->Unregistrations(), 2);
  EXPECT_TRUE(log.Contains("BluetoothGATTUnregisterEvent - result 0"));
  // A second close finds nothing left; sending to a closed wrapper is refused.
  EXPECT_TRUE(wrapper->Disconnect());
  EXPECT_EQ(fake->Unregistrations(), 2);
  EXPECT_TRUE(wrapper->IsClosed());
  EXPECT_FALSE(wrapper->Send({1, 2, 3}));
  EXPECT_EQ(wrapper->QueuedBytes(), 0u);
}

TEST_F(BLEWrapperTest, QueuedBytesGoOutInPayloadSizedChunksInOrder) {
  ASSERT_EQ(Open(), L"");
  const auto bytes = counting(45);
  ASSERT_TRUE(wrapper->Send(bytes));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 3));
  const auto writes = fake->Writes(ble::kRxChar);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].size(), 20u);
  EXPECT_EQ(writes[1].size(), 20u);
  EXPECT_EQ(writes[2].size(), 5u);
  EXPECT_EQ(joined(writes), bytes);
  ASSERT_TRUE(wrapper->WaitUntilSendIdle(kSettle));
  EXPECT_EQ(wrapper->QueuedBytes(), 0u);
  EXPECT_TRUE(log.Contains("sending data OK"));
}

TEST_F(BLEWrapperTest, PayloadSizeIsReadForEveryChunkAndZeroHoldsEverything) {
  host.SetPayloadSize(0);
  ASSERT_EQ(Open(), L"");
  ASSERT_TRUE(wrapper->Send(counting(12)));
  ASSERT_TRUE(wrapper->WaitUntilSendIdle(kSettle));
  EXPECT_TRUE(fake->Writes(ble::kRxChar).empty());
  EXPECT_EQ(wrapper->QueuedBytes(), 12u);

  host.SetPayloadSize(5);
  wrapper->SettingsChanged();
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 3));
  const auto writes = fake->Writes(ble::kRxChar);
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].size(), 5u);
  EXPECT_EQ(writes[2].size(), 2u);
  EXPECT_EQ(joined(writes), counting(12));
}

TEST_F(BLEWrapperTest, RtsHoldsSendingUntilANotificationStartingWithZero) {
  device->Find(ble::kRtsChar)->value = {0x01};
  ASSERT_EQ(Open(), L"");
  ASSERT_TRUE(wrapper->Send(counting(9)));
  ASSERT_TRUE(wrapper->WaitUntilSendIdle(kSettle));
  EXPECT_TRUE(fake->Writes(ble::kRxChar).empty());

  // An empty notification changes nothing; a non-zero first byte still holds.
  for (const std::vector<uint8_t>& value : {std::vector<uint8_t>{}, {0x02, 0x00}}) {
    fake->Notify(ble::kRtsChar, value);
    ASSERT_TRUE(wrapper->WaitUntilSendIdle(kSettle));
    EXPECT_TRUE(fake->Writes(ble::kRxChar).empty());
    EXPECT_EQ(wrapper->QueuedBytes(), 9u);
  }
  fake->Notify(ble::kRtsChar, {0x00, 0x01});
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  EXPECT_EQ(fake->Writes(ble::kRxChar).front(), counting(9));
  EXPECT_TRUE(log.Contains("RTS gattCallback: [0,2) 0001"));

  // Held again: bytes sent now wait for the next release.
  fake->Notify(ble::kRtsChar, {0x01});
  ASSERT_TRUE(wrapper->Send({0xAA}));
  ASSERT_TRUE(wrapper->WaitUntilSendIdle(kSettle));
  EXPECT_EQ(fake->Writes(ble::kRxChar).size(), 1u);
  fake->Notify(ble::kRtsChar, {0x00});
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 2));
  EXPECT_EQ(fake->Writes(ble::kRxChar).back(), std::vector<uint8_t>{0xAA});
}

TEST_F(BLEWrapperTest, FailedRtsReadAtConnectLeavesSendingAllowed) {
  // Reads at connect: info, mode, rts, cts; the third read fails.
  fake->Fail(Op::ReadValue, -EIO, 1, 2);
  ASSERT_EQ(Open(), L"");
  EXPECT_TRUE(log.Contains("BluetoothGATTGetCharacteristicValue - failed " + std::to_string(-EIO)));
  EXPECT_TRUE(log.Contains("read rtsChar ERROR"));
  ASSERT_TRUE(wrapper->Send({1, 2}));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
}

TEST_F(BLEWrapperTest, FiveFailedWritesAreSilentAndEachLaterOneIsReported) {
  ASSERT_EQ(Open(), L"");
  fake->FailWrites(ble::kRxChar, -EIO, 7);
  ASSERT_TRUE(wrapper->Send({7, 8, 9}));
  // The eighth attempt succeeds with the same bytes, which stayed queued.
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  EXPECT_EQ(fake->Writes(ble::kRxChar), (std::vector<std::vector<uint8_t>>{{7, 8, 9}}));
  const auto errors = host.Errors();
  ASSERT_EQ(errors.size(), 2u);
  for (const auto& error : errors) {
    EXPECT_EQ(error, boost::system::error_code(ECONNABORTED, boost::system::system_category()));
  }
  EXPECT_TRUE(log.Contains("sending data ERROR"));
  EXPECT_TRUE(log.Contains("BluetoothGATTSetCharacteristicValue - failed " + std::to_string(-EIO)));
  EXPECT_TRUE(host.Received().empty());

  // A success reset the count: five more failures are silent again.
  fake->FailWrites(ble::kRxChar, -EIO, 5);
  ASSERT_TRUE(wrapper->Send({10}));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 2));
  EXPECT_EQ(host.Errors().size(), 2u);
}

TEST_F(BLEWrapperTest, ADisconnectFromTheReportingSendThreadDoesNotWaitForItself) {
  ASSERT_EQ(Open(), L"");
  // The link closes as soon as the error reaches it, on the send thread.
  std::weak_ptr<BLEWrapper> weak = wrapper;
  host.OnError([weak] {
    if (auto w = weak.lock()) w->Disconnect();
  });
  fake->FailWrites(ble::kRxChar, -EIO, 1000);
  ASSERT_TRUE(wrapper->Send({1}));
  ASSERT_TRUE(host.WaitForErrors(1));
  // The close from the owner's thread completes the release.
  EXPECT_TRUE(wrapper->Disconnect());
  EXPECT_EQ(fake->Registrations(), 0u);
  EXPECT_EQ(fake->OpenDevices(), 0u);
  EXPECT_EQ(host.Errors().size(), 1u);
}

TEST_F(BLEWrapperTest, TheLastOwnerReleasingOnTheSendThreadEndsTheWrapper) {
  ASSERT_EQ(Open(), L"");
  ASSERT_TRUE(test::ThreadRuns("BLE send"));
  ASSERT_TRUE(test::ThreadRuns("BLE receive"));
  // The only owner lets go inside the error report, on the send thread.
  auto owner = std::make_shared<std::shared_ptr<BLEWrapper>>(std::move(wrapper));
  std::mutex ownerLock;
  host.OnError([owner, &ownerLock] {
    std::lock_guard<std::mutex> guard(ownerLock);
    owner->reset();
  });
  fake->FailWrites(ble::kRxChar, -EIO, 1000);
  {
    std::lock_guard<std::mutex> guard(ownerLock);
    ASSERT_TRUE((*owner)->Send({1}));
  }
  ASSERT_TRUE(host.WaitForErrors(1));
  EXPECT_TRUE(fake->WaitForClosed());
  // Both workers end and are joined by the close the send thread handed on.
  EXPECT_TRUE(test::ThreadGone("BLE send"));
  EXPECT_TRUE(test::ThreadGone("BLE receive"));
  host.OnError({});
}

TEST_F(BLEWrapperTest, NotifiedTxBytesReachTheHostInOrderAndOtherHandlesAreDropped) {
  ASSERT_EQ(Open(), L"");
  fake->Notify(ble::kTxChar, {1, 2, 3});
  fake->NotifyStray(ble::kTxChar, 0x77, {0xEE});
  fake->NotifyHandle(0x78, {0xEF});  // registered nowhere: never delivered
  fake->Notify(ble::kTxChar, {4});
  fake->Notify(ble::kTxChar, {});
  fake->Notify(ble::kTxChar, {5, 6});
  ASSERT_TRUE(host.WaitForBytes(6));
  EXPECT_EQ(host.Received(), counting(6, 1));
  EXPECT_TRUE(log.Contains("Unknown gattCallback: "));
  EXPECT_TRUE(log.Contains("TX gattCallback: [0,3) 010203"));
}

TEST_F(BLEWrapperTest, ThePeerBehindRxAnswersThroughTxNotifications) {
  // The node answers every write with its bytes doubled, cut into
  // notifications of 7 bytes.
  fake->SetPeer(
      [](const std::vector<uint8_t>& written) {
        std::vector<uint8_t> reply = written;
        reply.insert(reply.end(), written.begin(), written.end());
        return reply;
      },
      7);
  ASSERT_EQ(Open(), L"");
  const auto bytes = counting(30, 0x40);
  ASSERT_TRUE(wrapper->Send(bytes));
  ASSERT_TRUE(host.WaitForBytes(60));
  std::vector<uint8_t> expected;
  for (size_t at = 0; at < bytes.size(); at += 20) {
    const auto chunk = std::vector<uint8_t>(
        bytes.begin() + static_cast<std::ptrdiff_t>(at),
        bytes.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(at + 20, bytes.size())));
    expected.insert(expected.end(), chunk.begin(), chunk.end());
    expected.insert(expected.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(host.Received(), expected);
}

// A host that opens under the lock its receive gate only tries has the
// bytes held: none reaches it before it lets them go (sending is not held),
// then all of them do, in order, with those notified later.
TEST_F(BLEWrapperTest, BytesHeldAtTheOpenReachTheHostInOrderOnceLetGo) {
  wrapper = BLEWrapper::Create(host);
  std::wstring error;
  ASSERT_TRUE(wrapper->Connect(error, BLEWrapper::Delivery::Held));
  fake->Notify(ble::kTxChar, {1, 2, 3});
  fake->Notify(ble::kTxChar, {4});
  ASSERT_TRUE(wrapper->Send({0x55}));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  EXPECT_TRUE(host.Received().empty());
  EXPECT_EQ(host.Deliveries(), 0u);

  wrapper->ReleaseDelivery();
  fake->Notify(ble::kTxChar, {5});
  ASSERT_TRUE(host.WaitForBytes(5));
  EXPECT_EQ(host.Received(), counting(5, 1));
}

// A wrapper opens once: an open that failed may be tried again, a second
// open of an open wrapper is refused and leaves the first one working (it
// would have replaced the device and the threads the first one holds).
TEST_F(BLEWrapperTest, AFailedOpenMayBeRetriedAndAnOpenWrapperRefusesASecondOpen) {
  host.SetMacAddress(L"E0:D4:F5:A1:B2:C4");
  wrapper = BLEWrapper::Create(host);
  std::wstring error;
  EXPECT_FALSE(wrapper->Connect(error));
  EXPECT_EQ(error, L"Device not found.");
  host.SetMacAddress(kMac);
  ASSERT_TRUE(wrapper->Connect(error));
  EXPECT_EQ(error, L"");

  EXPECT_FALSE(wrapper->Connect(error));
  EXPECT_EQ(error, L"Cannot initialize connection.");
  EXPECT_EQ(fake->OpenDevices(), 1u);
  EXPECT_EQ(fake->Registrations(), 2u);
  EXPECT_EQ(fake->Writes(ble::kBrspModeChar).size(), 1u);
  ASSERT_TRUE(wrapper->Send({7}));
  ASSERT_TRUE(fake->WaitForWrites(ble::kRxChar, 1));
  fake->Notify(ble::kTxChar, {8});
  ASSERT_TRUE(host.WaitForBytes(1));
  EXPECT_EQ(host.Received(), std::vector<uint8_t>{8});
  EXPECT_TRUE(wrapper->Disconnect());
  EXPECT_EQ(fake->OpenDevices(), 0u);
}

// ---- finding the device ----

TEST_F(BLEWrapperTest, OnlyTheExactAddressMatches) {
  const std::wstring misses[] = {L"e0:d4:f5:a1:b2:c3", L"E0D4F5A1B2C3", L"E0:D4:F5:A1:B2:C4",
                                 L"E0:D4:F5:A1:B2:C3 ", L""};
  for (const std::wstring& address : misses) {
    SCOPED_TRACE(std::string(address.begin(), address.end()));
    host.SetMacAddress(address);
    EXPECT_EQ(Open(), L"Device not found.");
    EXPECT_EQ(fake->OpenDevices(), 0u);
  }
  host.SetMacAddress(kMac);
  EXPECT_EQ(Open(), L"");
}

TEST_F(BLEWrapperTest, DevicesWithoutTheServiceAreNotListedAndTheFirstOfTwoPathsIsOpened) {
  fake->AddOtherDevice(L"11:22:33:44:55:66", L"Headset", L"/org/bluez/hci0/dev_11");
  // The second path's service lacks a characteristic: opening it would fail.
  fake->AddSerialDevice(kMac, L"Node A again", L"/second/path").Remove(ble::kCtsChar);
  const auto entries = BLEWrapper::GetBLEDevicesList();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (BLEDeviceEntry{L"Node A", kMac, kPath}));
  EXPECT_EQ(entries[1].devicePath, L"/second/path");

  ASSERT_EQ(Open(), L"");
  EXPECT_EQ(fake->Writes(ble::kBrspModeChar).size(), 1u);
}

TEST_F(BLEWrapperTest, WithoutAUsableStackNothingIsListedAndOpeningFindsNoDevice) {
  const struct {
    platform::BLEBackend::LoadResult result;
    const char* message;
  } cases[] = {
      {platform::BLEBackend::LoadResult::LibraryMissing, "BluetoothApis library not available"},
      {platform::BLEBackend::LoadResult::FunctionsMissing,
       "BluetoothApi function(s) not initialized"},
  };
  int loads = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    log.Clear();
    fake->SetLoadResult(c.result);
    EXPECT_FALSE(BLEWrapper::BLEInit());
    EXPECT_TRUE(BLEWrapper::GetBLEDevicesList().empty());
    EXPECT_EQ(Open(), L"Device not found.");
    // Every attempt tries again, and says so.
    loads += 3;
    EXPECT_EQ(fake->Loads(), loads);
    size_t said = 0;
    for (const auto& m : log.Messages()) said += m.find(c.message) != std::string::npos;
    EXPECT_EQ(said, 3u);
  }
  fake->SetLoadResult(platform::BLEBackend::LoadResult::Ready);
  EXPECT_EQ(Open(), L"");
}

TEST_F(BLEWrapperTest, FreeEndsTheStackAndTheNextUseLoadsItAgain) {
  ASSERT_TRUE(BLEWrapper::BLEInit());
  ASSERT_TRUE(BLEWrapper::BLEInit());
  EXPECT_EQ(fake->Loads(), 1);
  BLEWrapper::BLEFree();
  EXPECT_EQ(fake->Frees(), 1);
  // Nothing of the freed stack is used: the listing loads it first.
  EXPECT_EQ(BLEWrapper::GetBLEDevicesList().size(), 1u);
  EXPECT_EQ(fake->Loads(), 2);
  EXPECT_EQ(fake->CallsWhileFreed(), 0);
  BLEWrapper::BLEFree();
  BLEWrapper::BLEFree();
  EXPECT_EQ(fake->Frees(), 2);
}

// ---- discovery failures ----

struct DiscoveryFault {
  const char* name;
  std::function<void(FakeBLEBackend&, FakeBLEBackend::Device&)> arrange;
  std::string logLine;  // empty: the step has no line of its own
};

class BLEWrapperDiscoveryTest : public BLEWrapperTest,
                                public ::testing::WithParamInterface<DiscoveryFault> {};

TEST_P(BLEWrapperDiscoveryTest, FailsWithCannotInitializeAndReleasesEverything) {
  GetParam().arrange(*fake, *device);
  EXPECT_EQ(Open(), L"Cannot initialize connection.");
  if (!GetParam().logLine.empty()) {
    EXPECT_TRUE(log.Contains(GetParam().logLine));
  }
  EXPECT_FALSE(log.Contains("set brspModeChar")) << "connect went on after a failed discovery";
  // The failed attempt keeps what it opened until it is closed.
  wrapper->Disconnect();
  EXPECT_EQ(fake->Registrations(), 0u);
  EXPECT_EQ(fake->OpenDevices(), 0u);
}

const std::string kEio = std::to_string(-EIO);

INSTANTIATE_TEST_SUITE_P(
    Faults, BLEWrapperDiscoveryTest,
    ::testing::Values(
        DiscoveryFault{
            "DeviceCannotOpen", [](auto& f, auto&) { f.Fail(Op::OpenDevice, 0); },
            "BluetoothGATTGetServices - Error getting buffer size " + std::to_string(-EBADF)},
        DiscoveryFault{"ServiceSizeQuery", [](auto& f, auto&) { f.Fail(Op::ServicesSize, -EIO); },
                       "BluetoothGATTGetServices - Error getting buffer size " + kEio},
        DiscoveryFault{"ServiceRead", [](auto& f, auto&) { f.Fail(Op::Services, -EIO); },
                       "BluetoothGATTGetServices - Error getting services " + kEio},
        DiscoveryFault{"ServiceMissing", [](auto& f, auto&) { f.ShortenNextRead(Op::Services); },
                       ""},
        DiscoveryFault{"CharacteristicSizeQuery",
                       [](auto& f, auto&) { f.Fail(Op::CharacteristicsSize, -EIO); },
                       "BluetoothGATTGetCharacteristics - Error getting buffer size " + kEio},
        DiscoveryFault{"NoCharacteristics", [](auto&, auto& d) { d.characteristics.clear(); },
                       "BluetoothGATTGetCharacteristics - Buffer size empty 0"},
        DiscoveryFault{"CharacteristicRead",
                       [](auto& f, auto&) { f.Fail(Op::Characteristics, -EIO); },
                       "BluetoothGATTGetCharacteristics - Error getting characteristics " + kEio},
        DiscoveryFault{"CharacteristicCountChanged",
                       [](auto& f, auto&) { f.ShortenNextRead(Op::Characteristics); },
                       "buffer size and buffer size actual size mismatch"},
        DiscoveryFault{"CtsMissing", [](auto&, auto& d) { d.Remove(ble::kCtsChar); }, ""},
        DiscoveryFault{"InfoMissing", [](auto&, auto& d) { d.Remove(ble::kInfoChar); }, ""},
        DiscoveryFault{"TxMissing", [](auto&, auto& d) { d.Remove(ble::kTxChar); }, ""},
        DiscoveryFault{"TxWithoutDescriptor",
                       [](auto&, auto& d) { d.Find(ble::kTxChar)->descriptors = 0; },
                       "BluetoothGATTGetDescriptors - No descriptors 0"},
        DiscoveryFault{"RtsWithTwoDescriptors",
                       [](auto&, auto& d) { d.Find(ble::kRtsChar)->descriptors = 2; },
                       "expected 1 descriptor"},
        DiscoveryFault{"DescriptorRead", [](auto& f, auto&) { f.Fail(Op::Descriptors, -EIO); },
                       "BluetoothGATTGetDescriptors - Error getting descriptor " + kEio},
        DiscoveryFault{"DescriptorCountChanged",
                       [](auto& f, auto&) { f.ShortenNextRead(Op::Descriptors); },
                       "buffer size and buffer size actual size mismatch"},
        DiscoveryFault{"NotificationRefused",
                       [](auto& f, auto&) { f.Fail(Op::SetDescriptor, -EIO, 1, 1); },
                       "BluetoothGATTSetDescriptorValue - error setting notification " + kEio},
        DiscoveryFault{"IndicationRefused",
                       [](auto& f, auto& d) {
                         auto* rts = d.Find(ble::kRtsChar);
                         rts->notifiable = false;
                         rts->indicatable = true;
                         f.Fail(Op::SetDescriptor, -EIO, 1, 1);
                       },
                       "BluetoothGATTSetDescriptorValue - error setting indication " + kEio},
        DiscoveryFault{"RegistrationRefused",
                       [](auto& f, auto&) { f.Fail(Op::RegisterEvent, -EIO); },
                       "BluetoothGATTRegisterEvent - error registering callback " + kEio}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BLEWrapperTest, AFailedSubscriptionStillLeavesBothCharacteristicsTried) {
  // tx fails to subscribe; rts is still subscribed and registered, and the
  // close ends both registrations that were made.
  fake->Fail(Op::SetDescriptor, -EIO, 1);
  EXPECT_EQ(Open(), L"Cannot initialize connection.");
  EXPECT_EQ(fake->DescriptorWrites().size(), 1u);
  EXPECT_EQ(fake->Registrations(), 2u);
  wrapper->Disconnect();
  EXPECT_EQ(fake->Unregistrations(), 2);
}

}  // namespace ble_wrapper_test
}  // namespace velmora
