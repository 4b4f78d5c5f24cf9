#include "data/config/PowerManagementConfig.h"

#include "data/TextForm.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

uint8_t SupplyBits(bool enable, bool onDemand, uint8_t dropout) {
  return static_cast<uint8_t>((enable ? 0x01 : 0) | (onDemand ? 0x02 : 0) | ((dropout & 3) << 3));
}

// ORs a kind's bits into byte 2 of the header that starts at `start`.
void OrKindBits(ByteWriter& out, size_t start, uint8_t bits) {
  out.PatchU8(start + 2, static_cast<uint8_t>(out.At(start + 2) | bits));
}

}  // namespace

// ---------------------------------------------------------------------------
// Base

PowerManagementConfig::PowerManagementConfig(PowerManagementDescriptorID id) : descrID(id) {}

PowerManagementConfig::PowerManagementConfig(const uint8_t* data, unsigned length)
    : descrID(PowerManagementDescriptorID::None) {
  const auto h = detail::ReadPowerItemHeader(data, length, "PowerManagementConfig");
  descrLength = h.length;
  descrID = static_cast<PowerManagementDescriptorID>(h.id);
  instance = h.instance;
}

PowerManagementConfig::PowerManagementConfig(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::None) {}

PowerManagementConfig::PowerManagementConfig(const std::wstring& text,
                                             PowerManagementDescriptorID whenAbsent)
    : descrID(whenAbsent) {
  auto parsed =
      VM_PARSE_RECORD(text, GetOptionDescription(), "PowerManagementConfig exception: ", -1);
  descrLength = static_cast<uint8_t>(parsed.Get<uint32_t>("descrLength"));
  if (parsed.Given("descrID")) {
    descrID = static_cast<PowerManagementDescriptorID>(parsed.Get<uint32_t>("descrID"));
  }
  instance = static_cast<uint8_t>(parsed.Get<uint32_t>("instance"));
}

const boost::program_options::options_description& PowerManagementConfig::GetOptionDescription() {
  static const text::OptionSet set = [] {
    text::OptionSet s("PowerManagementConfig Options");
    s.Add<uint32_t>("descrLength", 0u, "descrLength");
    s.Add<uint32_t>("descrID", static_cast<uint32_t>(PowerManagementDescriptorID::None),
                    "descrID");
    s.Add<uint32_t>("instance", 0u, "instance");
    return s;
  }();
  return set.Description();
}

unsigned PowerManagementConfig::GetLength() const { return descrLength; }

unsigned PowerManagementConfig::GetBytes(ByteWriter& out) const {
  detail::WritePowerItemHeader(out, GetLength(), static_cast<uint8_t>(descrID), instance,
                               "PowerManagementConfig");
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfig::ToString() const {
  text::TextBuilder b;
  b.Add("descrLength", GetLength());
  b.Add("descrID", static_cast<uint32_t>(descrID));
  b.Add("instance", static_cast<uint32_t>(instance));
  return b.Str();
}

// ---------------------------------------------------------------------------
// Unipolar supply

namespace {
const text::Fields<PowerManagementConfigUniPolar>& UniPolarOptions() {
  using R = PowerManagementConfigUniPolar;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementConfigUniPolar Options");
    f.Base(PowerManagementConfig::GetOptionDescription());
    f.Add<bool>("enableSupply", &R::enableSupply, false, "enableSupply");
    f.Add<bool>("useSupplyOnDemand", &R::useSupplyOnDemand, false, "useSupplyOnDemand");
    f.Add<uint32_t>("dropoutVoltage", &R::dropoutVoltage, 0u, "dropoutVoltage");
    f.Add<float>("outputVoltage", &R::outputVoltage, 0.0f, "outputVoltage");
    return f;
  }();
  return f;
}
}  // namespace

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar()
    : PowerManagementConfig(PowerManagementDescriptorID::UniPolar) {}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const uint8_t* data,
                                                             unsigned length)
    : PowerManagementConfig(data, length) {
  if (length < kLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kLength);
    return;
  }
  ByteReader in(data, length, "PowerManagementConfigUniPolar");
  in.Seek(2);
  const uint8_t bits = in.U8();
  enableSupply = (bits & 0x01) != 0;
  useSupplyOnDemand = (bits & 0x02) != 0;
  dropoutVoltage = static_cast<uint8_t>((bits >> 3) & 3);
  outputVoltage = in.F32();
}

PowerManagementConfigUniPolar::PowerManagementConfigUniPolar(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::UniPolar) {
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementConfigUniPolar exception: ", -1);
  UniPolarOptions().Read(parsed, *this);
}

unsigned PowerManagementConfigUniPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  OrKindBits(out, start, SupplyBits(enableSupply, useSupplyOnDemand, dropoutVoltage));
  out.F32(outputVoltage);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigUniPolar::ToString() const {
  text::TextBuilder b(L"PowerManagementConfigUniPolar");
  b.Append(PowerManagementConfig::ToString());
  UniPolarOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementConfigUniPolar::GetOptionDescription() {
  return UniPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Bipolar supply

namespace {
const text::Fields<PowerManagementConfigBiPolar>& BiPolarOptions() {
  using R = PowerManagementConfigBiPolar;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementConfigBiPolar Options");
    f.Base(PowerManagementConfig::GetOptionDescription());
    f.Add<bool>("enableSupply", &R::enableSupply, false, "enableSupply");
    f.Add<bool>("useSupplyOnDemand", &R::useSupplyOnDemand, false, "useSupplyOnDemand");
    f.Add<uint32_t>("dropoutVoltage", &R::dropoutVoltage, 0u, "dropoutVoltage");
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
  if (length < kLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kLength);
    return;
  }
  ByteReader in(data, length, "PowerManagementConfigBiPolar");
  in.Seek(2);
  const uint8_t bits = in.U8();
  enableSupply = (bits & 0x01) != 0;
  useSupplyOnDemand = (bits & 0x02) != 0;
  dropoutVoltage = static_cast<uint8_t>((bits >> 3) & 3);
  posOutputVoltage = in.F32();
  negOutputVoltage = in.F32();
}

PowerManagementConfigBiPolar::PowerManagementConfigBiPolar(const std::wstring& text)
    : PowerManagementConfig(text, PowerManagementDescriptorID::BiPolar) {
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementConfigBiPolar exception: ", -1);
  BiPolarOptions().Read(parsed, *this);
}

unsigned PowerManagementConfigBiPolar::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  OrKindBits(out, start, SupplyBits(enableSupply, useSupplyOnDemand, dropoutVoltage));
  out.F32(posOutputVoltage);
  out.F32(negOutputVoltage);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigBiPolar::ToString() const {
  text::TextBuilder b(L"PowerManagementConfigBiPolar");
  b.Append(PowerManagementConfig::ToString());
  BiPolarOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementConfigBiPolar::GetOptionDescription() {
  return BiPolarOptions().Description();
}

// ---------------------------------------------------------------------------
// Charger

namespace {
const text::Fields<PowerManagementConfigCharging>& ChargingOptions() {
  using R = PowerManagementConfigCharging;
  static const text::Fields<R> f = [] {
    text::Fields<R> f("PowerManagementConfigCharging Options");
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

PowerManagementConfigCharging::PowerManagementConfigCharging(const uint8_t* data,
                                                             unsigned length)
    : PowerManagementConfig(data, length) {
  if (length < kFixedLength) {
    VM_LOG(0, "_descrLength < descrLength: " << length << " < " << kFixedLength);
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
  auto parsed = VM_PARSE_RECORD(text, GetOptionDescription(),
                                "PowerManagementConfigCharging exception: ", -1);
  ChargingOptions().Read(parsed, *this);
}

unsigned PowerManagementConfigCharging::GetBytes(ByteWriter& out) const {
  const size_t start = out.Position();
  PowerManagementConfig::GetBytes(out);
  OrKindBits(out, start,
             static_cast<uint8_t>((enableCharger ? 0x01 : 0) |
                                  (enableTemperatureCompensation ? 0x02 : 0)));
  out.U16(chargeCurrentLimit);
  out.Write(applicationData);
  return static_cast<unsigned>(out.Position());
}

std::wstring PowerManagementConfigCharging::ToString() const {
  text::TextBuilder b(L"PowerManagementConfigCharging");
  b.Append(PowerManagementConfig::ToString());
  ChargingOptions().Write(b, *this);
  return b.Str();
}

const boost::program_options::options_description&
PowerManagementConfigCharging::GetOptionDescription() {
  return ChargingOptions().Description();
}

}  // namespace velmora
