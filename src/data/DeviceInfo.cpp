/*
 * Derives a device's role, node ID and abilities from its hardware type, firmware, serial number
 * and address. The family and Bluetooth tests look at the hardware ID alone and are false while it
 * is 0. IsGateway and GetNodeID can fall back on other fields, so they also work for a device
 * known only by its address.
 */
#include "data/DeviceInfo.h"

namespace velmora {

namespace {

constexpr uint32_t kGatewayPattern = 0x8000;  // bits 15-12 of a gateway's address
constexpr uint32_t kHighNibble = 0xF000;
constexpr uint32_t kNotANodeAddress = 0x2;  // bit 1

bool isGatewayType(uint32_t t, uint8_t firmwareID) {
  switch (t) {
    case 4:
    case 12:
    case 13:
    case 42:
    case 48:
    case 49: return true;
    case 10:  // the K-Ryn 4000 board runs either node or gateway firmware
      return firmwareID == 6;
    default: return false;
  }
}

}  // namespace

DeviceInfo::DeviceInfo() = default;

DeviceInfo::DeviceInfo(uint32_t id, DeviceConnection kind, const ServiceResponseGetVersion& version,
                       const ServiceResponseGetSerialNr& serial)
    : ServiceResponseGetVersion(version),
      ServiceResponseGetSerialNr(serial),
      addressingID(id),
      connection(kind) {}

DeviceInfo::~DeviceInfo() = default;

// The type comes from the first source that is not 0: the hardware ID, then the serial number,
// then the address.
bool DeviceInfo::IsGateway() const {
  uint32_t t = static_cast<uint32_t>(hardwareID);
  if (t == 0) {
    if (serialNr != 0) {
      t = static_cast<uint32_t>(ToHardwareID(serialNr));
    } else {
      const uint32_t a = addressingID;
      if ((a & kHighNibble) == kGatewayPattern) return true;
      if (a == 0) return false;
      // Bits 15-10 of the address hold the type: 0x3004 gives 12, a gateway type.
      t = (a >> 10) & 0x3F;
    }
  }
  return isGatewayType(t, firmwareID);
}

uint32_t DeviceInfo::GetNodeID() const {
  const uint32_t n = static_cast<uint32_t>(serialNr & 0xFFFF);
  // For the V family the serial number decides even when its low 16 bits are 0; the address is not
  // consulted.
  if (n != 0 || IsTarsynV()) return n;
  const uint32_t a = addressingID;
  const uint32_t high = a & kHighNibble;
  if ((high == 0 || high == kGatewayPattern) && (a & kNotANodeAddress) == 0) {
    // Bit 15 lands on bit 13 after the shift: 0x8004 becomes 0x2001, and clearing the bit leaves
    // node 1.
    return (a >> 2) & ~(1u << 13);  // without the gateway bit
  }
  return 0;
}

bool DeviceInfo::IsTarsynMini() const {
  switch (static_cast<uint32_t>(hardwareID)) {
    case 11:
    case 14:
    case 15:
    case 16:
    case 17: return true;
    default: return false;
  }
}

bool DeviceInfo::IsTarsynV() const { return IsTarsynV(hardwareID); }

bool DeviceInfo::IsTarsynV(ServiceHardwareTypeID hardware) {
  const uint32_t t = static_cast<uint32_t>(hardware);
  return t >= 64 && t <= 67;
}

bool DeviceInfo::IsBluetooth() const {
  switch (static_cast<uint32_t>(hardwareID)) {
    case 14:
    case 16:
    case 17: return true;
    case 11: return firmwareID == 2;
    default: return false;
  }
}

namespace {

// Makes versions comparable as one number: 1.10.3 becomes 11003. The thresholds below read the
// same way, so 1003 is 0.10.3 and 300 is 0.3.0.
uint32_t firmwareNumber(const ServiceVersionNumbers& v) {
  return v[0] * 10000u + v[1] * 100u + v[2];
}

// True for the V family, and for the mini family and hardware 32 from the
// given firmware numbers on.
bool supportsFrom(const DeviceInfo& d, uint32_t miniFrom, uint32_t daqFrom) {
  if (d.IsTarsynV()) return true;
  const uint32_t firmware = firmwareNumber(d.version);
  if (d.IsTarsynMini()) return firmware >= miniFrom;
  if (d.hardwareID == ServiceHardwareTypeID::ZuvoDAQ) return firmware >= daqFrom;
  return false;
}

}  // namespace

bool DeviceInfo::SupportsFillLoss() const { return supportsFrom(*this, 1003, 300); }

bool DeviceInfo::SupportsLoggingType5() const { return supportsFrom(*this, 1100, 300); }

ServiceHardwareTypeID DeviceInfo::ToHardwareID(const uint64_t& serial) {
  return static_cast<ServiceHardwareTypeID>((serial >> 19) & 0xFFFFFF);
}

// Bits 16-18 stay 0 between number and type: type 64 with number 5 gives 33554437. A number above
// 65535 loses its upper bits.
uint64_t DeviceInfo::ToSerialNr(const ServiceHardwareTypeID& hw, const uint32_t& number) {
  return (static_cast<uint64_t>(hw) << 19) | (number & 0xFFFFu);
}

}  // namespace velmora
