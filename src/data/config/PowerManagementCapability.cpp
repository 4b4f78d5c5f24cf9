#include "data/config/PowerManagementCapability.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Base

PowerManagementCapability::PowerManagementCapability(PowerManagementDescriptorID id)
    : descrID(id) {}

PowerManagementCapability::PowerManagementCapability(const uint8_t* data, unsigned length)
    : descrID(PowerManagementDescriptorID::None) {
  detail::AssignPowerItemHeader(
      *this, detail::ReadPowerItemHeader(data, length, "PowerManagementCapability"));
}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::None) {}

PowerManagementCapability::PowerManagementCapability(const std::wstring& text,
                                                     PowerManagementDescriptorID whenAbsent)
    : descrID(whenAbsent) {
  auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "PowerManagementCapability exception: ", -1);
  detail::AssignPowerItemHeader(*this, detail::ReadPowerItemHeader(parsed, whenAbsent));
}

const boost::program_options::options_description&
PowerManagementCapability::GetOptionDescription() {
  static const text::OptionSet set =
      detail::PowerItemHeaderOptions("PowerManagementCapability Options");
  return set.Description();
}

unsigned PowerManagementCapability::GetLength() const { return descrLength; }

unsigned PowerManagementCapability::GetBytes(ByteWriter& out) const {
  detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                               "PowerManagementCapability");
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapability::ToString() const {
  return detail::PowerItemHeaderText(GetLength(), static_cast<uint8_t>(descrID), instance);
}

// ---------------------------------------------------------------------------
// Unipolar and bipolar supplies: one layout, hardwareID in byte 2, bitfield
// and applicationID in byte 3.

namespace {

template <class R>
text::RecordText<R> SupplyOptions(const char* caption, const wchar_t* className,
                                  const char* errorPrefix) {
  text::RecordText<R> f(caption);
  f.Named(className, errorPrefix, -1);
  f.BaseText([](const R& r) { return r.PowerManagementCapability::ToString(); });
  f.Base(PowerManagementCapability::GetOptionDescription());
  f.template Add<uint32_t>("hardwareID", &R::hardwareID, 0u, "hardwareID");
  f.template Add<uint32_t>("bitfield", &R::bitfield, 0u, "bitfield");
  f.template Add<uint32_t>("applicationID", &R::applicationID, 0u, "applicationID");
  return f;
}

template <class R>
void ReadSupply(R& r, const uint8_t* data, unsigned length, const char* owner) {
  ByteReader in(data, length, owner);
  in.Seek(2);
  r.hardwareID = static_cast<uint8_t>(in.U8() & 0x1F);
  const uint8_t b3 = in.U8();
  r.bitfield = static_cast<uint8_t>(b3 >> 4);
  r.applicationID = static_cast<uint8_t>(b3 & 0x0F);
}

template <class R>
unsigned WriteSupply(const R& r, ByteWriter& out) {
  const size_t start = out.Position();
  r.PowerManagementCapability::GetBytes(out);
  detail::OrPowerKindBits(out, start, static_cast<uint8_t>(r.hardwareID & 0x1F));
  out.U8(static_cast<uint8_t>((r.bitfield << 4) | (r.applicationID & 0x0F)));
  return static_cast<unsigned>(out.Position());
}

const text::RecordText<PowerManagementCapabilityUniPolar>& UniPolarOptions() {
  static const auto f = SupplyOptions<PowerManagementCapabilityUniPolar>(
      "PowerManagementCapabilityUniPolar Options", L"PowerManagementCapabilityUniPolar",
      "PowerManagementCapabilityUniPolar exception: ");
  return f;
}

const text::RecordText<PowerManagementCapabilityBiPolar>& BiPolarOptions() {
  static const auto f = SupplyOptions<PowerManagementCapabilityBiPolar>(
      "PowerManagementCapabilityBiPolar Options", L"PowerManagementCapabilityBiPolar",
      "PowerManagementCapabilityBiPolar exception: ");
  return f;
}

}  // namespace

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar()
    : PowerManagementCapability(PowerManagementDescriptorID::UniPolar) {}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const uint8_t* data,
                                                                     unsigned length)
    : PowerManagementCapability(data, length) {
  if (detail::HasDescriptorBytes(length, kLength)) {
    ReadSupply(*this, data, length, "PowerManagementCapabilityUniPolar");
  }
}

PowerManagementCapabilityUniPolar::PowerManagementCapabilityUniPolar(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::UniPolar) {
  UniPolarOptions().Parse(text, *this);
}

unsigned PowerManagementCapabilityUniPolar::GetBytes(ByteWriter& out) const {
  return WriteSupply(*this, out);
}

std::wstring PowerManagementCapabilityUniPolar::ToString() const {
  return UniPolarOptions().Text(*this);
}

const boost::program_options::options_description&
PowerManagementCapabilityUniPolar::GetOptionDescription() {
  return UniPolarOptions().Description();
}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar()
    : PowerManagementCapability(PowerManagementDescriptorID::BiPolar) {}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const uint8_t* data,
                                                                   unsigned length)
    : PowerManagementCapability(data, length) {
  if (detail::HasDescriptorBytes(length, kLength)) {
    ReadSupply(*this, data, length, "PowerManagementCapabilityBiPolar");
  }
}

PowerManagementCapabilityBiPolar::PowerManagementCapabilityBiPolar(const std::wstring& text)
    : PowerManagementCapability(text, PowerManagementDescriptorID::BiPolar) {
  BiPolarOptions().Parse(text, *this);
}

unsigned PowerManagementCapabilityBiPolar::GetBytes(ByteWriter& out) const {
  return WriteSupply(*this, out);
}

std::wstring PowerManagementCapabilityBiPolar::ToString() const {
  return BiPolarOptions().Text(*this);
}

const boost::program_options::options_description&
PowerManagementCapabilityBiPolar::GetOptionDescription() {
  return BiPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Charger

namespace {
const text::RecordText<PowerManagementCapabilityCharging>& ChargingOptions() {
  using R = PowerManagementCapabilityCharging;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("PowerManagementCapabilityCharging Options");
    f.Named(L"PowerManagementCapabilityCharging",
            "PowerManagementCapabilityCharging exception: ", -1);
    f.BaseText([](const R& r) { return r.PowerManagementCapability::ToString(); });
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
  if (!detail::HasDescriptorBytes(length, kFixedLength)) {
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
  ChargingOptions().Parse(text, *this);
}

unsigned PowerManagementCapabilityCharging::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementCapability::GetBytes(out);
  detail::OrPowerKindBits(out, start, static_cast<uint8_t>(hardwareID & 0x1F));
  out.U16(maxChargeCurrent);
  out.Write(applicationData);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementCapabilityCharging::ToString() const {
  return ChargingOptions().Text(*this);
}

const boost::program_options::options_description&
PowerManagementCapabilityCharging::GetOptionDescription() {
  return ChargingOptions().Description();
}

}  // namespace velmora
