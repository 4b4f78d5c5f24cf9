#include "data/config/PowerManagementConfig.h"

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"

namespace velmora {

// ---------------------------------------------------------------------------
// Base

PowerManagementConfig::PowerManagementConfig(PowerManagementDescriptorID id) : descrID(id) {}

PowerManagementConfig::PowerManagementConfig(const uint8_t* data, unsigned length)
    : descrID(PowerManagementDescriptorID::None) {
  detail::AssignPowerItemHeader(*this,
                                detail::ReadPowerItemHeader(data, length, "PowerManagementConfig"));
}

PowerManagementConfig::PowerManagementConfig(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::None) {}

PowerManagementConfig::PowerManagementConfig(const std::wstring& text,
                                             PowerManagementDescriptorID whenAbsent)
    : descrID(whenAbsent) {
  auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "PowerManagementConfig exception: ", -1);
  detail::AssignPowerItemHeader(*this, detail::ReadPowerItemHeader(parsed, whenAbsent));
}

const boost::program_options::options_description& PowerManagementConfig::GetOptionDescription() {
  static const text::OptionSet set =
      detail::PowerItemHeaderOptions("PowerManagementConfig Options");
  return set.Description();
}

unsigned PowerManagementConfig::GetLength() const { return descrLength; }

unsigned PowerManagementConfig::GetBytes(ByteWriter& out) const {
  detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                               "PowerManagementConfig");
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfig::ToString() const {
  return detail::PowerItemHeaderText(GetLength(), static_cast<uint8_t>(descrID), instance);
}

// ---------------------------------------------------------------------------
// Unipolar and bipolar supplies: the same switches in byte 2.

namespace {

template <class R>
void AddSupplySwitches(text::RecordText<R>& f) {
  f.template Add<bool>("enableSupply", &R::enableSupply, false, "enableSupply");
  f.template Add<bool>("useSupplyOnDemand", &R::useSupplyOnDemand, false, "useSupplyOnDemand");
  f.template Add<uint32_t>("dropoutVoltage", &R::dropoutVoltage, 0u, "dropoutVoltage");
}

template <class R>
void ReadSupplySwitches(R& r, uint8_t bits) {
  r.enableSupply = (bits & 0x01) != 0;
  r.useSupplyOnDemand = (bits & 0x02) != 0;
  r.dropoutVoltage = static_cast<uint8_t>((bits >> 3) & 3);
}

template <class R>
uint8_t SupplySwitchBits(const R& r) {
  return static_cast<uint8_t>((r.enableSupply ? 0x01 : 0) | (r.useSupplyOnDemand ? 0x02 : 0) |
                              ((r.dropoutVoltage & 3) << 3));
}

const text::RecordText<PowerManagementConfigUniPolar>& UniPolarOptions() {
  using R = PowerManagementConfigUniPolar;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("PowerManagementConfigUniPolar Options");
    f.Named(L"PowerManagementConfigUniPolar", "PowerManagementConfigUniPolar exception: ", -1);
    f.BaseText([](const R& r) { return r.PowerManagementConfig::ToString(); });
    f.Base(PowerManagementConfig::GetOptionDescription());
    AddSupplySwitches(f);
    f.Add<float>("outputVoltage", &R::outputVoltage, 0.0f, "outputVoltage");
    return f;
  }();
  return f;
}

}  // namespace

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar()
    : PowerManagementConfig(PowerManagementDescriptorID::UniPolar) {}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const uint8_t* data, unsigned length)
    : PowerManagementConfig(data, length) {
  if (!detail::HasDescriptorBytes(length, kLength)) {
    return;
  }
  ByteReader in(data, length, "PowerManagementConfigUniPolar");
  in.Seek(2);
  ReadSupplySwitches(*this, in.U8());
  outputVoltage = in.F32();
}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::UniPolar) {
  UniPolarOptions().Parse(text, *this);
}

unsigned PowerManagementConfigUniPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  detail::OrPowerKindBits(out, start, SupplySwitchBits(*this));
  out.F32(outputVoltage);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigUniPolar::ToString() const {
  return UniPolarOptions().Text(*this);
}

const boost::program_options::options_description&
PowerManagementConfigUniPolar::GetOptionDescription() {
  return UniPolarOptions().Description();
}

namespace {
const text::RecordText<PowerManagementConfigBiPolar>& BiPolarOptions() {
  using R = PowerManagementConfigBiPolar;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("PowerManagementConfigBiPolar Options");
    f.Named(L"PowerManagementConfigBiPolar", "PowerManagementConfigBiPolar exception: ", -1);
    f.BaseText([](const R& r) { return r.PowerManagementConfig::ToString(); });
    f.Base(PowerManagementConfig::GetOptionDescription());
    AddSupplySwitches(f);
    f.Add<float>("posOutputVoltage", &R::posOutputVoltage, 0.0f, "posOutputVoltage");
    f.Add<float>("negOutputVoltage", &R::negOutputVoltage, 0.0f, "negOutputVoltage");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar()
    : PowerManagementConfig(PowerManagementDescriptorID::BiPolar) {}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar(const uint8_t* data, unsigned length)
    : PowerManagementConfig(data, length) {
  if (!detail::HasDescriptorBytes(length, kLength)) {
    return;
  }
  ByteReader in(data, length, "PowerManagementConfigBiPolar");
  in.Seek(2);
  ReadSupplySwitches(*this, in.U8());
  posOutputVoltage = in.F32();
  negOutputVoltage = in.F32();
}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::BiPolar) {
  BiPolarOptions().Parse(text, *this);
}

unsigned PowerManagementConfigBiPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  detail::OrPowerKindBits(out, start, SupplySwitchBits(*this));
  out.F32(posOutputVoltage);
  out.F32(negOutputVoltage);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigBiPolar::ToString() const { return BiPolarOptions().Text(*this); }

const boost::program_options::options_description&
PowerManagementConfigBiPolar::GetOptionDescription() {
  return BiPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Charger

namespace {
const text::RecordText<PowerManagementConfigCharging>& ChargingOptions() {
  using R = PowerManagementConfigCharging;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("PowerManagementConfigCharging Options");
    f.Named(L"PowerManagementConfigCharging", "PowerManagementConfigCharging exception: ", -1);
    f.BaseText([](const R& r) { return r.PowerManagementConfig::ToString(); });
    f.Base(PowerManagementConfig::GetOptionDescription());
    f.Add<bool>("enableCharger", &R::enableCharger, false, "enableCharger");
    f.Add<bool>("enableTemperatureCompensation", &R::enableTemperatureCompensation, false,
                "enableTemperatureCompensation");
    f.Add<uint32_t>("chargeCurrentLimit", &R::chargeCurrentLimit, 0u, "chargeCurrentLimit");
    f.AddBytes("applicationData", &R::applicationData, "applicationData");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementConfigCharging::PowerManagementConfigCharging()
    : PowerManagementConfig(PowerManagementDescriptorID::Charging) {}

PowerManagementConfigCharging::PowerManagementConfigCharging(const uint8_t* data, unsigned length)
    : PowerManagementConfig(data, length) {
  if (!detail::HasDescriptorBytes(length, kFixedLength)) {
    return;
  }
  ByteReader in(data, length, "PowerManagementConfigCharging");
  in.Seek(2);
  const uint8_t bits = in.U8();
  enableCharger = (bits & 0x01) != 0;
  enableTemperatureCompensation = (bits & 0x02) != 0;
  chargeCurrentLimit = in.U16();
  applicationData = in.Rest();
}

PowerManagementConfigCharging::PowerManagementConfigCharging(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::Charging) {
  ChargingOptions().Parse(text, *this);
}

unsigned PowerManagementConfigCharging::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  detail::OrPowerKindBits(out, start,
                          static_cast<uint8_t>((enableCharger ? 0x01 : 0) |
                                               (enableTemperatureCompensation ? 0x02 : 0)));
  out.U16(chargeCurrentLimit);
  out.Write(applicationData);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigCharging::ToString() const {
  return ChargingOptions().Text(*this);
}

const boost::program_options::options_description&
PowerManagementConfigCharging::GetOptionDescription() {
  return ChargingOptions().Description();
}

}  // namespace velmora
