#include "data/config/IOModeDescriptor.h"

#include <algorithm>

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

constexpr uint32_t kSyncLength = 9;
constexpr uint32_t kTriggerLength = 8;
constexpr uint32_t kDigitalLength = 7;
constexpr uint32_t kTriggerDisabled = 0xFFFFFFFF;

// The digital modes share one layout: byte 1 flags (bit 0 invert polarity,
// bit 1 set low level, bit 2 set high level, bit 3 50 Ohm impedance), byte 2
// 0, then the low and the high level. Input and output name their level
// members differently.
template <class R>
struct DigitalLevels {
  bool R::*setLow;
  bool R::*setHigh;
  int16_t R::*low;
  int16_t R::*high;
};

template <class R>
void WriteDigital(const R& r, ByteWriter& out, const DigitalLevels<R>& m) {
  out.U8(static_cast<uint8_t>(r.modeID));
  out.U8(static_cast<uint8_t>((r.invertPolarity ? 0x01 : 0) | (r.*m.setLow ? 0x02 : 0) |
                              (r.*m.setHigh ? 0x04 : 0) | (r.enable50OhmImp ? 0x08 : 0)));
  out.U8(0);
  out.S16(r.*m.low);
  out.S16(r.*m.high);
}

template <class R>
void ReadDigital(R& r, ByteReader& in, const DigitalLevels<R>& m) {
  in.Seek(1);
  const uint8_t flags = in.U8();
  in.Skip(1);
  r.invertPolarity = (flags & 0x01) != 0;
  r.*m.setLow = (flags & 0x02) != 0;
  r.*m.setHigh = (flags & 0x04) != 0;
  r.enable50OhmImp = (flags & 0x08) != 0;
  r.*m.low = in.S16();
  r.*m.high = in.S16();
}

// The trigger modes share bytes 1-3: the trigger type, flags (bit 0 start
// logging, bit 1 stop logging, bit 2 reset frame counter, higher bits the
// mode's own) and 0. Reading returns the flags byte.
template <class R>
uint8_t ReadTriggerHead(R& r, ByteReader& in) {
  in.Seek(1);
  r.triggerType = in.U8();
  const uint8_t flags = in.U8();
  in.Skip(1);
  r.startLogging = (flags & 0x01) != 0;
  r.stopLogging = (flags & 0x02) != 0;
  r.resetFrameCounter = (flags & 0x04) != 0;
  return flags;
}

// Writes the mode byte and bytes 1-3, `ownFlags` ORed into the flags.
template <class R>
void WriteTriggerHead(const R& r, ByteWriter& out, uint8_t ownFlags) {
  r.IOModeDescriptor::GetBytes(out);
  out.U8(static_cast<uint8_t>(r.triggerType));
  out.U8(static_cast<uint8_t>((r.startLogging ? 0x01 : 0) | (r.stopLogging ? 0x02 : 0) |
                              (r.resetFrameCounter ? 0x04 : 0) | ownFlags));
  out.U8(0);
}

}  // namespace

// ---------------------------------------------------------------------------
// IOModeDescriptor

IOModeDescriptor::IOModeDescriptor(IOModeID mode) : modeID(mode), descrLength(0) {
  SetDescrLength(modeID);
}

IOModeDescriptor::IOModeDescriptor(const uint8_t* data, unsigned length)
    : modeID(IOModeID::None), descrLength(0) {
  if (length < 1) {
    VM_LOG(0, "_ioLength=" << length << " < 1");
  } else {
    ByteReader in(data, length, "IOModeDescriptor");
    modeID = static_cast<IOModeID>(in.U8());
  }
  SetDescrLength(modeID);
}

IOModeDescriptor::IOModeDescriptor(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::None) {}

IOModeDescriptor::IOModeDescriptor(const std::wstring& text, IOModeID whenAbsent)
    : modeID(whenAbsent), descrLength(0) {
  auto parsed = text::ParseRecord(text, GetOptionDescription(), "IOModeDescriptor exception: ", -1);
  if (parsed.Given("modeID")) {
    modeID = static_cast<IOModeID>(parsed.Get<uint32_t>("modeID"));
  }
  SetDescrLength(modeID);
}

const boost::program_options::options_description& IOModeDescriptor::GetOptionDescription() {
  static const text::OptionSet set = [] {
    text::OptionSet s("IOModeDescriptor Options");
    s.Add<uint32_t>("modeID", static_cast<uint32_t>(IOModeID::None), "modeID");
    return s;
  }();
  return set.Description();
}

unsigned IOModeDescriptor::GetBytes(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(modeID));
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptor::ToString() const {
  return text::TextBuilder().Add("modeID", static_cast<uint32_t>(modeID)).Str();
}

std::wstring IOModeDescriptor::ToSimpleString() const { return {}; }

// ---------------------------------------------------------------------------
// ADC and DAC: a mode byte to read, nothing to write.

namespace {
text::OptionSet BareModeSet(const char* caption) {
  text::OptionSet s(caption);
  s.AddAll(IOModeDescriptor::GetOptionDescription());
  return s;
}
}  // namespace

IOModeDescriptorADC::IOModeDescriptorADC() : IOModeDescriptor(IOModeID::ADC) {}
IOModeDescriptorADC::IOModeDescriptorADC(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {}
IOModeDescriptorADC::IOModeDescriptorADC(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::ADC) {
  text::ParseRecord(text, GetOptionDescription(), "IOModeDescriptorADC exception: ", -1);
}

unsigned IOModeDescriptorADC::GetBytes(ByteWriter& out) const {
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorADC::ToString() const {
  return L"IOModeDescriptorADC" + IOModeDescriptor::ToString();
}

const boost::program_options::options_description& IOModeDescriptorADC::GetOptionDescription() {
  static const text::OptionSet set = BareModeSet("IOModeDescriptorADC Options");
  return set.Description();
}

IOModeDescriptorDAC::IOModeDescriptorDAC() : IOModeDescriptor(IOModeID::DAC) {}
IOModeDescriptorDAC::IOModeDescriptorDAC(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {}
IOModeDescriptorDAC::IOModeDescriptorDAC(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::DAC) {
  text::ParseRecord(text, GetOptionDescription(), "IOModeDescriptorDAC exception: ", -1);
}

unsigned IOModeDescriptorDAC::GetBytes(ByteWriter& out) const {
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorDAC::ToString() const {
  return L"IOModeDescriptorDAC" + IOModeDescriptor::ToString();
}

const boost::program_options::options_description& IOModeDescriptorDAC::GetOptionDescription() {
  static const text::OptionSet set = BareModeSet("IOModeDescriptorDAC Options");
  return set.Description();
}

// ---------------------------------------------------------------------------
// Sync

namespace {
const text::RecordText<IOModeDescriptorSync>& SyncOptions() {
  static const text::RecordText<IOModeDescriptorSync> f = [] {
    text::RecordText<IOModeDescriptorSync> f("IOModeDescriptorSync Options");
    f.Named(L"IOModeDescriptorSync", "IOModeDescriptorSync exception: ", -1);
    f.BaseText([](const IOModeDescriptorSync& r) { return r.IOModeDescriptor::ToString(); });
    f.Base(IOModeDescriptor::GetOptionDescription());
    f.Add<float>("syncFreq", &IOModeDescriptorSync::syncFreq, 0.0f, "syncFreq");
    f.Add<float>("phaseShift", &IOModeDescriptorSync::phaseShift, 0.0f, "phaseShift");
    return f;
  }();
  return f;
}
}  // namespace

IOModeDescriptorSync::IOModeDescriptorSync() : IOModeDescriptor(IOModeID::Sync) {}

IOModeDescriptorSync::IOModeDescriptorSync(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {
  if (!detail::HasDescriptorBytes(length, std::max(descrLength, kSyncLength))) {
    return;
  }
  ByteReader in(data, length, "IOModeDescriptorSync");
  in.Seek(1);
  syncFreq = in.F32();
  phaseShift = in.F32();
}

IOModeDescriptorSync::IOModeDescriptorSync(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::Sync) {
  SyncOptions().Parse(text, *this);
}

unsigned IOModeDescriptorSync::GetBytes(ByteWriter& out) const {
  IOModeDescriptor::GetBytes(out);
  out.F32(syncFreq);
  out.F32(phaseShift);
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorSync::ToString() const { return SyncOptions().Text(*this); }

std::wstring IOModeDescriptorSync::ToSimpleString() const {
  return L"Sync Settings: Frequency: " + text::FormatNumber(syncFreq) + L" Hz, Phase Shift: " +
         text::FormatNumber(phaseShift) + L" s";
}

const boost::program_options::options_description& IOModeDescriptorSync::GetOptionDescription() {
  return SyncOptions().Description();
}

// ---------------------------------------------------------------------------
// Trigger input

namespace {
const text::RecordText<IOModeDescriptorTriggerInput>& TriggerInputOptions() {
  using R = IOModeDescriptorTriggerInput;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOModeDescriptorTriggerInput Options");
    f.Named(L"IOModeDescriptorTriggerInput", "IOModeDescriptorTriggerInput exception: ", -1);
    f.BaseText([](const R& r) { return r.IOModeDescriptor::ToString(); });
    f.Base(IOModeDescriptor::GetOptionDescription());
    f.Add<uint32_t>("triggerType", &R::triggerType, 0u, "triggerType");
    f.Add<bool>("startLogging", &R::startLogging, false, "startLogging");
    f.Add<bool>("stopLogging", &R::stopLogging, false, "stopLogging");
    f.Add<bool>("resetFrameCounter", &R::resetFrameCounter, false, "resetFrameCounter");
    f.Add<bool>("sendTimestampMessage", &R::sendTimestampMessage, true, "sendTimestampMessage");
    f.Add<float>("holdOffTime", &R::holdOffTime, 0.0f, "holdOffTime");
    return f;
  }();
  return f;
}
}  // namespace

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput()
    : IOModeDescriptor(IOModeID::TriggerInput) {}

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {
  if (!detail::HasDescriptorBytes(length, std::max(descrLength, kTriggerLength))) {
    return;
  }
  ByteReader in(data, length, "IOModeDescriptorTriggerInput");
  sendTimestampMessage = (ReadTriggerHead(*this, in) & 0x08) != 0;
  holdOffTime = in.F32();
}

IOModeDescriptorTriggerInput::IOModeDescriptorTriggerInput(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::TriggerInput) {
  TriggerInputOptions().Parse(text, *this);
}

unsigned IOModeDescriptorTriggerInput::GetBytes(ByteWriter& out) const {
  WriteTriggerHead(*this, out, sendTimestampMessage ? 0x08 : 0);
  out.F32(holdOffTime);
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorTriggerInput::ToString() const {
  return TriggerInputOptions().Text(*this);
}

std::wstring IOModeDescriptorTriggerInput::ToSimpleString() const {
  std::wstring s = L"Trigger Settings: ";
  if (triggerType == kTriggerDisabled) {
    return s + L"Disabled";
  }
  if (triggerType == 0) {
    s += L"Input Type: Edge";
  } else if (triggerType == 1) {
    s += L"Input Type: Level";
  }
  s += L", Start Logging: " + utils::boolToYesNo(startLogging);
  s += L", Stop Logging: " + utils::boolToYesNo(stopLogging);
  s += L", Reset Frame Counter: " + utils::boolToYesNo(resetFrameCounter);
  s += L", Send Timestamp Message: " + utils::boolToYesNo(sendTimestampMessage);
  s += L", Hold-off Time: " + text::FormatNumber(holdOffTime) + L" s";
  return s;
}

const boost::program_options::options_description&
IOModeDescriptorTriggerInput::GetOptionDescription() {
  return TriggerInputOptions().Description();
}

// ---------------------------------------------------------------------------
// Trigger output

namespace {
const text::RecordText<IOModeDescriptorTriggerOutput>& TriggerOutputOptions() {
  using R = IOModeDescriptorTriggerOutput;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOModeDescriptorTriggerOutput Options");
    f.Named(L"IOModeDescriptorTriggerOutput", "IOModeDescriptorTriggerOutput exception: ", -1);
    f.BaseText([](const R& r) { return r.IOModeDescriptor::ToString(); });
    f.Base(IOModeDescriptor::GetOptionDescription());
    f.Add<uint32_t>("triggerType", &R::triggerType, 1u, "triggerType");
    f.Add<float>("pulseDuration", &R::pulseDuration, 0.0f, "pulseDuration");
    f.Add<bool>("startLogging", &R::startLogging, true, "startLogging");
    f.Add<bool>("stopLogging", &R::stopLogging, false, "stopLogging");
    f.Add<bool>("resetFrameCounter", &R::resetFrameCounter, false, "resetFrameCounter");
    f.Add<bool>("levelResetStopLogging", &R::levelResetStopLogging, true, "levelResetStopLogging");
    f.Add<bool>("levelResetGPIOReset", &R::levelResetGPIOReset, false, "levelResetGPIOReset");
    f.TextOrder({text::kBaseText, "triggerType", "startLogging", "stopLogging", "resetFrameCounter",
                 "pulseDuration", "levelResetStopLogging", "levelResetGPIOReset"});
    f.WrittenWhen("pulseDuration", [](const R& r) { return r.triggerType == 0; });
    f.WrittenWhen({"levelResetStopLogging", "levelResetGPIOReset"},
                  [](const R& r) { return r.triggerType == 1; });
    return f;
  }();
  return f;
}
}  // namespace

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput()
    : IOModeDescriptor(IOModeID::TriggerOutput) {}

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length), startLogging(false), stopLogging(true) {
  if (!detail::HasDescriptorBytes(length, std::max(descrLength, kTriggerLength))) {
    return;
  }
  ByteReader in(data, length, "IOModeDescriptorTriggerOutput");
  ReadTriggerHead(*this, in);
  if (triggerType == 0) {
    pulseDuration = in.F32();
  } else if (triggerType == 1) {
    const uint8_t level = in.U8();
    levelResetStopLogging = (level & 0x01) != 0;
    levelResetGPIOReset = (level & 0x02) != 0;
  }
}

IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::TriggerOutput) {
  TriggerOutputOptions().Parse(text, *this);
}

unsigned IOModeDescriptorTriggerOutput::GetBytes(ByteWriter& out) const {
  WriteTriggerHead(*this, out, 0);
  if (triggerType == 0) {
    out.F32(pulseDuration);
  } else if (triggerType == 1) {
    out.U8(static_cast<uint8_t>((levelResetStopLogging ? 0x01 : 0) |
                                (levelResetGPIOReset ? 0x02 : 0)));
    out.Zeros(3);
  } else {
    out.Zeros(4);
  }
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorTriggerOutput::ToString() const {
  return TriggerOutputOptions().Text(*this);
}

std::wstring IOModeDescriptorTriggerOutput::ToSimpleString() const {
  std::wstring s = L"Trigger Settings: ";
  if (triggerType == kTriggerDisabled) {
    return s + L"Disabled";
  }
  if (triggerType == 0) {
    s += L"Output Type: Pulse";
  } else if (triggerType == 1) {
    s += L"Output Type: Level";
  } else if (triggerType == 2) {
    s += L"Output Type: Toggle";
  }
  s += L", Start of Flash Logging: " + utils::boolToYesNo(startLogging);
  s += L", Stop of Flash Logging: " + utils::boolToYesNo(stopLogging);
  s += L", Reset of Frame Counter: " + utils::boolToYesNo(resetFrameCounter);
  if (triggerType == 0) {
    s += L", Pulse Duration: " + text::FormatNumber(pulseDuration) + L" s";
  } else if (triggerType == 1) {
    s += L", Reset Stop Flash Logging: " + utils::boolToYesNo(levelResetStopLogging);
    s += L", Reset GPIO: " + utils::boolToYesNo(levelResetGPIOReset);
  }
  return s;
}

const boost::program_options::options_description&
IOModeDescriptorTriggerOutput::GetOptionDescription() {
  return TriggerOutputOptions().Description();
}

// ---------------------------------------------------------------------------
// Digital input

namespace {
const text::RecordText<IOModeDescriptorInput>& InputOptions() {
  using R = IOModeDescriptorInput;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOModeDescriptorInput Options");
    f.Named(L"IOModeDescriptorInput", "IOModeDescriptorInput exception: ", -1);
    f.BaseText([](const R& r) { return r.IOModeDescriptor::ToString(); });
    f.Base(IOModeDescriptor::GetOptionDescription());
    // Texts give 32-bit numbers; the record keeps their low 16 bits.
    f.Add<int32_t>("lowLevelThreshold", &R::lowLevelThreshold, 0, "lowLevelThreshold");
    f.Add<int32_t>("highLevelThreshold", &R::highLevelThreshold, 0, "highLevelThreshold");
    f.Add<bool>("invertPolarity", &R::invertPolarity, false, "invertPolarity");
    f.Add<bool>("setLowLevelThreshold", &R::setLowLevelThreshold, false, "setLowLevelThreshold");
    f.Add<bool>("setHighLevelThreshold", &R::setHighLevelThreshold, false, "setHighLevelThreshold");
    f.Add<bool>("enable50OhmImp", &R::enable50OhmImp, false, "enable50OhmImp");
    return f;
  }();
  return f;
}

constexpr DigitalLevels<IOModeDescriptorInput> kInputLevels{
    &IOModeDescriptorInput::setLowLevelThreshold, &IOModeDescriptorInput::setHighLevelThreshold,
    &IOModeDescriptorInput::lowLevelThreshold, &IOModeDescriptorInput::highLevelThreshold};
}  // namespace

IOModeDescriptorInput::IOModeDescriptorInput() : IOModeDescriptor(IOModeID::Input) {}

IOModeDescriptorInput::IOModeDescriptorInput(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {
  if (!detail::HasDescriptorBytes(length, std::max(descrLength, kDigitalLength))) {
    return;
  }
  ByteReader in(data, length, "IOModeDescriptorInput");
  ReadDigital(*this, in, kInputLevels);
}

IOModeDescriptorInput::IOModeDescriptorInput(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::Input) {
  InputOptions().Parse(text, *this);
}

unsigned IOModeDescriptorInput::GetBytes(ByteWriter& out) const {
  WriteDigital(*this, out, kInputLevels);
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorInput::ToString() const { return InputOptions().Text(*this); }

std::wstring IOModeDescriptorInput::ToSimpleString() const {
  std::wstring s = L"Input Settings:";
  if (setLowLevelThreshold) {
    s += L" Low threshold: " + text::FormatNumber(lowLevelThreshold) + L" V,";
  }
  if (setHighLevelThreshold) {
    s += L" High threshold: " + text::FormatNumber(highLevelThreshold) + L" V,";
  }
  s += L" Invert Polarity: " + utils::boolToYesNo(invertPolarity);
  s += L", 50 Ohm Impedance: " + utils::boolToYesNo(enable50OhmImp);
  return s;
}

const boost::program_options::options_description& IOModeDescriptorInput::GetOptionDescription() {
  return InputOptions().Description();
}

// ---------------------------------------------------------------------------
// Digital output

namespace {
const text::RecordText<IOModeDescriptorOutput>& OutputOptions() {
  using R = IOModeDescriptorOutput;
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOModeDescriptorOutput Options");
    f.Named(L"IOModeDescriptorOutput", "IOModeDescriptorOutput exception: ", -1);
    f.BaseText([](const R& r) { return r.IOModeDescriptor::ToString(); });
    f.Base(IOModeDescriptor::GetOptionDescription());
    f.Add<int32_t>("lowLevelVoltage", &R::lowLevelVoltage, 0, "lowLevelVoltage");
    f.Add<int32_t>("highlevelVoltage", &R::highlevelVoltage, 0, "highlevelVoltage");
    f.Add<bool>("invertPolarity", &R::invertPolarity, false, "invertPolarity");
    f.Add<bool>("setLowLevelVoltage", &R::setLowLevelVoltage, false, "setLowLevelVoltage");
    f.Add<bool>("setHighLevelVoltage", &R::setHighLevelVoltage, false, "setHighLevelVoltage");
    f.Add<bool>("enable50OhmImp", &R::enable50OhmImp, false, "enable50OhmImp");
    return f;
  }();
  return f;
}

constexpr DigitalLevels<IOModeDescriptorOutput> kOutputLevels{
    &IOModeDescriptorOutput::setLowLevelVoltage, &IOModeDescriptorOutput::setHighLevelVoltage,
    &IOModeDescriptorOutput::lowLevelVoltage, &IOModeDescriptorOutput::highlevelVoltage};
}  // namespace

IOModeDescriptorOutput::IOModeDescriptorOutput() : IOModeDescriptor(IOModeID::Output) {}

IOModeDescriptorOutput::IOModeDescriptorOutput(const uint8_t* data, unsigned length)
    : IOModeDescriptor(data, length) {
  if (!detail::HasDescriptorBytes(length, std::max(descrLength, kDigitalLength))) {
    return;
  }
  ByteReader in(data, length, "IOModeDescriptorOutput");
  ReadDigital(*this, in, kOutputLevels);
}

IOModeDescriptorOutput::IOModeDescriptorOutput(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::Output) {
  OutputOptions().Parse(text, *this);
}

unsigned IOModeDescriptorOutput::GetBytes(ByteWriter& out) const {
  WriteDigital(*this, out, kOutputLevels);
  return static_cast<unsigned>(out.Position());
}

std::wstring IOModeDescriptorOutput::ToString() const { return OutputOptions().Text(*this); }

std::wstring IOModeDescriptorOutput::ToSimpleString() const {
  return L"Output Settings: Voltage range: " + text::FormatNumber(lowLevelVoltage / 1000.0) +
         L" V - " + text::FormatNumber(highlevelVoltage / 1000.0) + L" V, Invert Polarity: " +
         utils::boolToYesNo(invertPolarity) + L", 50 Ohm Impedance: " +
         utils::boolToYesNo(enable50OhmImp);
}

const boost::program_options::options_description& IOModeDescriptorOutput::GetOptionDescription() {
  return OutputOptions().Description();
}

}  // namespace velmora
