#pragma once
// The Bluetooth LE GATT operations the link stands on, as a small interface of
// our own: the device listing, opening and closing a device, and nine GATT
// operations. Their shapes follow the GATT client interface the link was
// designed against, so the link's steps (size query, read, check) stay the
// same whatever stack is underneath: every operation returns a result code
// (0 success, a negative code on failure), and a buffer query made with an
// empty buffer answers kMoreData together with the count (or size) it needs.
//
// Implementations: BlueZBackend (the system's BlueZ over D-Bus) and the test
// double in tests/support. An implementation calls the registered callback on
// a thread of its own; once UnregisterEvent has returned, that registration's
// callback is neither running nor called again.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// A 128-bit identifier, stored as a GUID record is laid out: the first three
// groups little-endian, the last eight bytes as written.
struct BLEUuid {
  std::array<uint8_t, 16> bytes{};

  // "DA2B84F1-6279-48DE-BDC0-AFBEA0226079", either case. Throws
  // std::runtime_error for any other form.
  static BLEUuid Parse(std::string_view text);
  // Upper-case form with dashes.
  std::string ToString() const;
  bool operator==(const BLEUuid&) const = default;
};

// One device that offers a service: its name, its address
// ("E0:D4:F5:A1:B2:C3") and the path through which it is opened.
struct BLEDeviceEntry {
  std::wstring deviceName;
  std::wstring macAddress;
  std::wstring devicePath;
  bool operator==(const BLEDeviceEntry&) const = default;
};

struct GattService {
  bool isShortUuid = false;
  BLEUuid uuid;
  uint16_t attributeHandle = 0;
};

struct GattCharacteristic {
  uint16_t serviceHandle = 0;
  bool isShortUuid = false;
  BLEUuid uuid;
  uint16_t attributeHandle = 0;
  uint16_t characteristicValueHandle = 0;
  bool isBroadcastable = false;
  bool isReadable = false;
  bool isWritable = false;
  bool isWritableWithoutResponse = false;
  bool isSignedWritable = false;
  bool isNotifiable = false;
  bool isIndicatable = false;
  bool hasExtendedProperties = false;
};

enum class GattDescriptorType : uint32_t {
  CharacteristicExtendedProperties = 0,
  CharacteristicUserDescription = 1,
  ClientCharacteristicConfiguration = 2,
  ServerCharacteristicConfiguration = 3,
  CharacteristicFormat = 4,
  CharacteristicAggregateFormat = 5,
  CustomDescriptor = 6,
};

struct GattDescriptor {
  uint16_t serviceHandle = 0;
  uint16_t characteristicHandle = 0;
  GattDescriptorType descriptorType = GattDescriptorType::CustomDescriptor;
  bool isShortUuid = false;
  BLEUuid uuid;
  uint16_t attributeHandle = 0;
};

// A descriptor value as the link writes it: only the client characteristic
// configuration's two switches are used.
struct GattDescriptorValue {
  GattDescriptorType descriptorType = GattDescriptorType::CustomDescriptor;
  bool isSubscribeToNotification = false;
  bool isSubscribeToIndication = false;
};

// A characteristic value record: its size counts a 4-byte length field and
// the bytes (RecordSize), as the size query answers it. A reader trusts no
// more than data.size() bytes, whatever dataSize says.
struct GattValue {
  static constexpr uint32_t kHeaderSize = 4;
  static constexpr uint32_t RecordSize(size_t bytes) {
    return kHeaderSize + static_cast<uint32_t>(bytes);
  }
  uint32_t dataSize = 0;
  std::vector<uint8_t> data;
};

enum class GattEventType : uint32_t { CharacteristicValueChangedEvent = 0 };

// What a value-change callback receives.
struct GattValueChangedEvent {
  uint16_t changedAttributeHandle = 0;
  const GattValue* characteristicValue = nullptr;
};

struct GattValueChangedRegistration {
  std::vector<GattCharacteristic> characteristics;
};

// eventParameter is a GattValueChangedEvent for CharacteristicValueChangedEvent.
using GattEventCallback = void (*)(GattEventType type, const void* eventParameter, void* context);

using BLEDeviceHandle = int64_t;
constexpr BLEDeviceHandle kInvalidDevice = -1;
using BLEEventHandle = uint64_t;  // 0: none

class BLEBackend {
public:
  using Result = int32_t;
  static constexpr Result kOk = 0;
  // The answer to a buffer query (0x800700EA as a signed 32-bit number).
  static constexpr Result kMoreData = static_cast<Result>(0x800700EAu);

  enum class LoadResult {
    Ready,
    LibraryMissing,    // the stack cannot be reached at all
    FunctionsMissing,  // reached, but it does not offer what the link needs
  };

  virtual ~BLEBackend() = default;

  // Makes the stack usable; called until it answers Ready. Free ends that;
  // after Free nothing but Load is called. The two are never called at once:
  // their caller serialises them.
  virtual LoadResult Load() = 0;
  virtual void Free() = 0;

  // The paired devices that offer `service`; a device may appear once per
  // path through which it offers it.
  virtual std::vector<BLEDeviceEntry> ListDevices(const BLEUuid& service) = 0;

  // Opens the device at `path`; kInvalidDevice when it cannot. The GATT
  // operations on an invalid handle fail.
  virtual BLEDeviceHandle OpenDevice(const std::wstring& path) = 0;
  virtual void CloseDevice(BLEDeviceHandle device) = 0;

  // The nine GATT operations. An empty buffer asks for the count: kMoreData
  // and `count` set. Otherwise up to buffer.size() records are written and
  // `count` tells how many there are.
  virtual Result GetServices(BLEDeviceHandle device, std::span<GattService> buffer,
                             uint16_t& count) = 0;
  virtual Result GetCharacteristics(BLEDeviceHandle device, const GattService& service,
                                    std::span<GattCharacteristic> buffer, uint16_t& count) = 0;
  virtual Result GetDescriptors(BLEDeviceHandle device, const GattCharacteristic& characteristic,
                                std::span<GattDescriptor> buffer, uint16_t& count) = 0;
  // `size` is the room of `value` (a record size); 0 with no value asks for
  // the size. On success value->data holds the bytes and value->dataSize
  // their count.
  virtual Result GetCharacteristicValue(BLEDeviceHandle device,
                                        const GattCharacteristic& characteristic, uint32_t size,
                                        GattValue* value, uint32_t& sizeRequired) = 0;
  virtual Result SetCharacteristicValue(BLEDeviceHandle device,
                                        const GattCharacteristic& characteristic,
                                        const GattValue& value) = 0;
  virtual Result GetDescriptorValue(BLEDeviceHandle device, const GattDescriptor& descriptor,
                                    GattDescriptorValue& value) = 0;
  virtual Result SetDescriptorValue(BLEDeviceHandle device, const GattDescriptor& descriptor,
                                    const GattDescriptorValue& value) = 0;
  virtual Result RegisterEvent(BLEDeviceHandle device, GattEventType type,
                               const GattValueChangedRegistration& registration,
                               GattEventCallback callback, void* context,
                               BLEEventHandle& handle) = 0;
  virtual Result UnregisterEvent(BLEEventHandle handle) = 0;
};

}  // namespace velmora::platform
