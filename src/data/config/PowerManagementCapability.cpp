#include "data/config/PowerManagementCapability.h"

#include "data/TextForm.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

// ORs a kind's bits into byte 2 of the header that starts at `start`.
void OrKindBits(ByteWriter& out, size_t start, uint8_t bits) {
  out.PatchU8(start + 2, static_cast<uint8_t>(out.At(start + 2) | bits));
}

}  // namespace

// ---------------------------------------------------------------------------
// Base

PowerManagementCapability::PowerManagementCapability(PowerManagementDescriptorID id)
    : descrID(id) {}

PowerManagementCapability::PowerManagementCapability(const uint8_t* data, unsigned length)
    : descrID(PowerManagementDescriptorID::None) {
  const auto h = detail::ReadPowerItemHeader(data, length, "PowerManagementCapability");
  descrLength = h.length;
  descrID = static_cast<PowerManagementDescriptorID>(h.id);
  instance = h.instance;
}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::None) {}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text,
                                                     PowerManagementDescriptorID whenAbsent)
    : descrID(whenAbsent) {
  auto parsed =
      VM_PARSE_RECORD(text, GetOptionDescription(), "PowerManagementCapability exception: ", -1);
  descrLength = static_cast<uint8_t>(parsed.Get<uint32_t>("descrLength"));
  if (parsed.Given("descrID")) {
    descrID = static_cast<PowerManagementDescriptorID>(parsed.Get<uint32_t>("descrID"));
  }
  instance = static_cast<uint8_t>(parsed.Get<uint32_t>("instance"));
}

const boost::program_options::options_description&
PowerManagementCapability::GetOptionDescription() {
  static const text::OptionSet set = [] {
    text::OptionSet s("PowerManagementCapability Options");
    s.Add<uint32_t>("descrLength", 0u, "descrLength");
    s.Add<uint32_t>("descrID", static_cast<uint32_t>(PowerManagementDescriptorID::None), "descrID");
    s.Add<uint32_t>("instance", 0u, "instance");
    return s;
  }();
  return set.Description();
}

unsigned PowerManagementCapability::GetLength() const { return descrLength; }

unsigned PowerManagementCapability::GetBytes(ByteWriter& out) const {
  detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                               "PowerManagementCapability");
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapability::ToString() const {
  text::TextBuilder b;
  b.Add("descrLength", GetLength());
  b.Add("descrID", static_cast<uint32_t>(descrID));
  b.Add("instance", static_cast<uint32_t>(instance));
  return b.Str();
}

// ---------------------------------------------------------------------------
// Unipolar supply

namespace {
const text::Fields<PowerManagementCapabilityUniPolar>& PowerManagementCapabilityUniPolarOptions() {
  using R = PowerManagementCapabilityUniPolar;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementCapabilityUniPolar Options");
    f.Base(PowerManagementCapability::GetOptionDescription());
    f.Add<uint32_t>("hardwareID", &R::hardwareID, 0u, "hardwareID");
    f.Add<uint32_t>("bitfield", &R::bitfield, 0u, "bitfield");
    f.Add<uint32_t>("applicationID", &R::applicationID, 0u, "applicationID");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar()
    : PowerManagementCapability(PowerManagementDescriptorID::UniPolar) {}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const uint8_t* data,
                                                                     unsigned length)
    : PowerManagementCapability(data, length) {
  if (length < kLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kLength);
    return;
  }
  ByteReader in(data, length, "PowerManagementCapabilityUniPolar");
  in.Seek(2);
  hardwareID = static_cast<uint8_t>(in.U8() & 0x1F);
  const uint8_t b3 = in.U8();
  bitfield = static_cast<uint8_t>(b3 >> 4);
  applicationID = static_cast<uint8_t>(b3 & 0x0F);
}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::UniPolar) {
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementCapabilityUniPolar exception: ", -1);
  PowerManagementCapabilityUniPolarOptions().Read(parsed, *this);
}

unsigned PowerManagementCapabilityUniPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementCapability::GetBytes(out);
  OrKindBits(out, start, static_cast<uint8_t>(hardwareID & 0x1F));
  out.U8(static_cast<uint8_t>((bitfield << 4) | (applicationID & 0x0F)));
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapabilityUniPolar::ToString() const {
  text::TextBuilder b(L"PowerManagementCapabilityUniPolar");
  b.Append(PowerManagementCapability::ToString());
  PowerManagementCapabilityUniPolarOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementCapabilityUniPolar::GetOptionDescription() {
  return PowerManagementCapabilityUniPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Bipolar supply

namespace {
const text::Fields<PowerManagementCapabilityBiPolar>& PowerManagementCapabilityBiPolarOptions() {
  using R = PowerManagementCapabilityBiPolar;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementCapabilityBiPolar Options");
    f.Base(PowerManagementCapability::GetOptionDescription());
    f.Add<uint32_t>("hardwareID", &R::hardwareID, 0u, "hardwareID");
    f.Add<uint32_t>("bitfield", &R::bitfield, 0u, "bitfield");
    f.Add<uint32_t>("applicationID", &R::applicationID, 0u, "applicationID");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar()
    : PowerManagementCapability(PowerManagementDescriptorID::BiPolar) {}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const uint8_t* data,
                                                                   unsigned length)
    : PowerManagementCapability(data, length) {
  if (length < kLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kLength);
    return;
  }
  ByteReader in(data, length, "PowerManagementCapabilityBiPolar");
  in.Seek(2);
  hardwareID = static_cast<uint8_t>(in.U8() & 0x1F);
  const uint8_t b3 = in.U8();
  bitfield = static_cast<uint8_t>(b3 >> 4);
  applicationID = static_cast<uint8_t>(b3 & 0x0F);
}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::BiPolar) {
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementCapabilityBiPolar exception: ", -1);
  PowerManagementCapabilityBiPolarOptions().Read(parsed, *this);
}

unsigned PowerManagementCapabilityBiPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementCapability::GetBytes(out);
  OrKindBits(out, start, static_cast<uint8_t>(hardwareID & 0x1F));
  out.U8(static_cast<uint8_t>((bitfield << 4) | (applicationID & 0x0F)));
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapabilityBiPolar::ToString() const {
  text::TextBuilder b(L"PowerManagementCapabilityBiPolar");
  b.Append(PowerManagementCapability::ToString());
  PowerManagementCapabilityBiPolarOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementCapabilityBiPolar::GetOptionDescription() {
  return PowerManagementCapabilityBiPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Charger

namespace {
const text::Fields<PowerManagementCapabilityCharging>& PowerManagementCapabilityChargingOptions() {
  using R = PowerManagementCapabilityCharging;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementCapabilityCharging Options");
    f.Base(PowerManagementCapability::GetOptionDescription());
    f.Add<uint32_t>("hardwareID", &R::hardwareID, 0u, "hardwareID");
    f.Add<uint32_t>("maxChargeCurrent", &R::maxChargeCurrent, 0u, "maxChargeCurrent");
    f.AddBytes("applicationData", &R::applicationData, "applicationData");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging()
    : PowerManagementCapability(PowerManagementDescriptorID::Charging) {}

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging(const uint8_t* data,
                                                                     unsigned length)
    : PowerManagementCapability(data, length) {
  if (length < kFixedLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kFixedLength);
    return;
  }
  ByteReader in(data, length, "PowerManagementCapabilityCharging");
  in.Seek(2);
  hardwareID = static_cast<uint8_t>(in.U8() & 0x1F);
  maxChargeCurrent = in.U16();
  applicationData = in.Rest();
}

PowerManagementCapabilityCharging::PowerManagementCapabilityCharging(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::Charging) {
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementCapabilityCharging exception: ", -1);
  PowerManagementCapabilityChargingOptions().Read(parsed, *this);
}

unsigned PowerManagementCapabilityCharging::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementCapability::GetBytes(out);
  OrKindBits(out, start, static_cast<uint8_t>(hardwareID & 0x1F));
  out.U16(maxChargeCurrent);
  out.Write(applicationData);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapabilityCharging::ToString() const {
  text::TextBuilder b(L"PowerManagementCapabilityCharging");
  b.Append(PowerManagementCapability::ToString());
  PowerManagementCapabilityChargingOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementCapabilityCharging::GetOptionDescription() {
  return PowerManagementCapabilityChargingOptions().Description();
}

}  // namespace velmora
