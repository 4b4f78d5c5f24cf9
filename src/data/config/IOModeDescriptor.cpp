/*
 * Converts the modes of an I/O port between record bytes, option text and a readable summary. The
 * base class doubles as a probe: it takes the mode from the first byte or from the modeID key and
 * derives the mode's length, which the port descriptor uses to choose a class and to find the next
 * mode. ADC and DAC have no fields and write nothing. The other modes state their fields once, in
 * a layout that covers both bytes and text, while their summaries are written by hand at the end.
 */
#include "data/config/IOModeDescriptor.h"

#include <algorithm>

#include "data/RecordText.h"
#include "data/config/DescriptorLength.h"
#include "data/config/ItemLayout.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {
// All 32 bits set. The trigger summaries test for it before they name a type, and then leave out
// the other settings.
constexpr uint32_t kTriggerDisabled = 0xFFFFFFFF;

// The probe's one key, read by every mode's text and written at its start. A
// text without it keeps the mode the constructor was given.
const text::RecordText<IOModeDescriptor>& modeProbeText() {
  using R = IOModeDescriptor;
  // Built on the first call and kept from then on, so a mode can be parsed without depending on
  // the order in which statics are initialised.
  static const text::RecordText<R> f = [] {
    text::RecordText<R> f("IOModeDescriptor Options");
    f.Named(L"", "IOModeDescriptor exception: ", -1);
    // The key is applied only when the text has it; a default of None applied here would wipe out
    // the mode a derived class passed in.
    f.AddWhenGiven<uint32_t>("modeID", &R::modeID, static_cast<uint32_t>(IOModeID::None), "modeID");
    return f;
  }();
  return f;
}
}  // namespace

// ---------------------------------------------------------------------------
// IOModeDescriptor

IOModeDescriptor::IOModeDescriptor(IOModeID mode) : modeID(mode), descrLength(0) {
  // The length follows from the mode, so each constructor that sets the mode works the length out
  // afterwards.
  SetDescrLength(modeID);
}

// Only the first byte is read; `length` may also cover the modes that follow this one.
IOModeDescriptor::IOModeDescriptor(const uint8_t* data, unsigned length)
    : modeID(IOModeID::None), descrLength(0) {
  if (length < 1) {
    VM_LOG(0, "_ioLength=" << length << " < 1");
  } else {
    ByteReader in(data, length, "IOModeDescriptor");
    // The value is not checked against the known modes. An unlisted one is kept as read, and the
    // port descriptor rejects it when it finds no class for it.
    modeID = static_cast<IOModeID>(in.U8());
  }
  // This is the length the mode calls for, not the number of bytes present. The port descriptor
  // compares the two and drops a mode that is cut short.
  SetDescrLength(modeID);
}

IOModeDescriptor::IOModeDescriptor(const std::wstring& text)
    : IOModeDescriptor(text, IOModeID::None) {}

// The order matters: whenAbsent must be in place before the parse, which leaves it alone when the
// key is missing, and the length must come after, since the text may name another mode. A text
// without modeID thus stays ADC in the ADC class but None in the probe.
IOModeDescriptor::IOModeDescriptor(const std::wstring& text, IOModeID whenAbsent)
    : modeID(whenAbsent), descrLength(0) {
  modeProbeText().Parse(text, *this);
  SetDescrLength(modeID);
}

const boost::program_options::options_description& IOModeDescriptor::GetOptionDescription() {
  return modeProbeText().Description();
}

// Only the low 8 bits of the mode reach the wire. The fields of a derived mode come after this
// byte.
void IOModeDescriptor::Encode(ByteWriter& out) const { out.U8(static_cast<uint8_t>(modeID)); }

// Starts with no class name, so that derived kinds can put their own in front.
std::wstring IOModeDescriptor::ToString() const { return modeProbeText().Text(*this); }

// The port summary leaves out an empty part together with its separator.
std::wstring IOModeDescriptor::ToSimpleString() const { return {}; }

// ---------------------------------------------------------------------------
// ADC and DAC: a mode byte to read, nothing to write, no keys of their own.

namespace {
// Gives a kind without keys of its own a help section under its own caption, holding just the
// shared modeID option.
text::OptionSet BareModeSet(const char* caption) {
  text::OptionSet s(caption);
  s.AddAll(IOModeDescriptor::GetOptionDescription());
  return s;
}
}  // namespace

// Encode is overridden to write nothing, not even the mode byte the base would write, which agrees
// with these modes occupying no bytes in a port descriptor. The byte constructor takes the mode
// from the data rather than from Id; Id applies to the default constructor and to a text without
// modeID.
#define VM_IO_BARE_MODE(Kind, Id)                                                          \
  Kind::Kind() : IOModeDescriptor(IOModeID::Id) {}                                         \
  Kind::Kind(const uint8_t* data, unsigned length) : IOModeDescriptor(data, length) {}     \
  Kind::Kind(const std::wstring& text) : IOModeDescriptor(text, IOModeID::Id) {            \
    text::ParseRecord(text, GetOptionDescription(), #Kind " exception: ", -1);             \
  }                                                                                        \
  void Kind::Encode(ByteWriter& /*out*/) const {}                                          \
  std::wstring Kind::ToString() const { return L"" #Kind + IOModeDescriptor::ToString(); } \
  const boost::program_options::options_description& Kind::GetOptionDescription() {        \
    static const text::OptionSet set = BareModeSet(#Kind " Options");                      \
    return set.Description();                                                              \
  }

// A port with ioID 2 and a lone ADC mode is therefore written as the two bytes 2, 2: the
// descriptor length and the port, with no trace of the mode.
VM_IO_BARE_MODE(IOModeDescriptorADC, ADC)
VM_IO_BARE_MODE(IOModeDescriptorDAC, DAC)

// ---------------------------------------------------------------------------
// The modes with parameters: the mode byte, then the mode's fields. Bytes
// shorter than the mode's length, or than the length of the mode they name,
// keep the defaults.

#define VM_IO_MODE_KIND(Kind, Id, ...)                                                \
  VM_ITEM_KIND(IOModeDescriptor, Kind, IOModeID::Id, IOModeDescrLength(IOModeID::Id), \
               std::max(descrLength, Kind##Layout().FixedLength()), __VA_ARGS__)

VM_IO_MODE_KIND(IOModeDescriptorSync, Sync,
                .Float("syncFreq", &K::syncFreq, 1).Float("phaseShift", &K::phaseShift, 5))

// Trigger modes: byte 1 the trigger type, byte 2 flags (bit 0 start logging,
// bit 1 stop logging, bit 2 reset frame counter, higher bits the mode's own),
// byte 3 0, then the mode's parameter.
VM_IO_MODE_KIND(IOModeDescriptorTriggerInput, TriggerInput,
                .Unsigned("triggerType", &K::triggerType, Whole(1, 1))
                    .Flag("startLogging", &K::startLogging, Bit(2, 0))
                    .Flag("stopLogging", &K::stopLogging, Bit(2, 1))
                    .Flag("resetFrameCounter", &K::resetFrameCounter, Bit(2, 2))
                    .Flag("sendTimestampMessage", &K::sendTimestampMessage, Bit(2, 3), true)
                    .Float("holdOffTime", &K::holdOffTime, 4))

// A pulse trigger carries its duration, a level trigger its reset flags in
// byte 4; other types leave bytes 4-7 zero. Bytes too short for the mode read
// as a trigger that stops logging rather than starts it.
VM_IO_MODE_KIND(IOModeDescriptorTriggerOutput, TriggerOutput,
                .Unsigned("triggerType", &K::triggerType, Whole(1, 1), 1)
                    .When([](const K& k) { return k.triggerType == 0; })
                    .Float("pulseDuration", &K::pulseDuration, 4)
                    .Always()
                    .Flag("startLogging", &K::startLogging, Bit(2, 0), true)
                    .Flag("stopLogging", &K::stopLogging, Bit(2, 1))
                    .Flag("resetFrameCounter", &K::resetFrameCounter, Bit(2, 2))
                    .When([](const K& k) { return k.triggerType == 1; })
                    .Flag("levelResetStopLogging", &K::levelResetStopLogging, Bit(4, 0), true)
                    .Flag("levelResetGPIOReset", &K::levelResetGPIOReset, Bit(4, 1))
                    .Always()
                    .TextOf([](text::RecordText<K>& f) {
                      // Orders the text keys only. The layout declares pulseDuration ahead of the
                      // logging flags, while the text has it after them; byte positions come from
                      // the offsets given with each field.
                      f.TextOrder({text::kBaseText, "triggerType", "startLogging", "stopLogging",
                                   "resetFrameCounter", "pulseDuration", "levelResetStopLogging",
                                   "levelResetGPIOReset"});
                    })
                    .BytesDefaults([](K& k) {
                      // These values are for byte input only: a text without startLogging gets
                      // true, the default given with that flag above.
                      k.startLogging = false;
                      k.stopLogging = true;
                    }))

// Digital modes: byte 1 flags (bit 0 invert polarity, bit 1 set low level,
// bit 2 set high level, bit 3 50 Ohm impedance), byte 2 0, then the low and
// the high level. Texts give 32-bit numbers; the record keeps their low 16
// bits.
VM_IO_MODE_KIND(IOModeDescriptorInput, Input,
                .Signed("lowLevelThreshold", &K::lowLevelThreshold, Whole(3, 2))
                    .Signed("highLevelThreshold", &K::highLevelThreshold, Whole(5, 2))
                    .Flag("invertPolarity", &K::invertPolarity, Bit(1, 0))
                    .Flag("setLowLevelThreshold", &K::setLowLevelThreshold, Bit(1, 1))
                    .Flag("setHighLevelThreshold", &K::setHighLevelThreshold, Bit(1, 2))
                    .Flag("enable50OhmImp", &K::enable50OhmImp, Bit(1, 3)))

VM_IO_MODE_KIND(IOModeDescriptorOutput, Output,
                .Signed("lowLevelVoltage", &K::lowLevelVoltage, Whole(3, 2))
                    .Signed("highlevelVoltage", &K::highlevelVoltage, Whole(5, 2))
                    .Flag("invertPolarity", &K::invertPolarity, Bit(1, 0))
                    .Flag("setLowLevelVoltage", &K::setLowLevelVoltage, Bit(1, 1))
                    .Flag("setHighLevelVoltage", &K::setHighLevelVoltage, Bit(1, 2))
                    .Flag("enable50OhmImp", &K::enable50OhmImp, Bit(1, 3)))

// ---------------------------------------------------------------------------
// Summaries

std::wstring IOModeDescriptorSync::ToSimpleString() const {
  return L"Sync Settings: Frequency: " + text::FormatNumber(syncFreq) + L" Hz, Phase Shift: " +
         text::FormatNumber(phaseShift) + L" s";
}

std::wstring IOModeDescriptorTriggerInput::ToSimpleString() const {
  std::wstring s = L"Trigger Settings: ";
  // A disabled trigger returns early, so its flags and hold-off time are not shown.
  if (triggerType == kTriggerDisabled) {
    return s + L"Disabled";
  }
  if (triggerType == 0) {
    s += L"Input Type: Edge";
  } else if (triggerType == 1) {
    s += L"Input Type: Level";
  }
  // For a mode read from bytes, these four answers are bits 0 to 3 of byte 2: 0x0A gives No, Yes,
  // No, Yes.
  s += L", Start Logging: " + utils::boolToYesNo(startLogging);
  s += L", Stop Logging: " + utils::boolToYesNo(stopLogging);
  s += L", Reset Frame Counter: " + utils::boolToYesNo(resetFrameCounter);
  s += L", Send Timestamp Message: " + utils::boolToYesNo(sendTimestampMessage);
  s += L", Hold-off Time: " + text::FormatNumber(holdOffTime) + L" s";
  return s;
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
  // Mirrors the layout's conditions: the pulse duration and the level reset flags both start at
  // byte 4, so the type decides which of them applies. A toggle trigger has neither and ends with
  // the frame counter.
  if (triggerType == 0) {
    s += L", Pulse Duration: " + text::FormatNumber(pulseDuration) + L" s";
  } else if (triggerType == 1) {
    s += L", Reset Stop Flash Logging: " + utils::boolToYesNo(levelResetStopLogging);
    s += L", Reset GPIO: " + utils::boolToYesNo(levelResetGPIOReset);
  }
  return s;
}

std::wstring IOModeDescriptorInput::ToSimpleString() const {
  std::wstring s = L"Input Settings:";
  // A threshold is shown only when its set flag is on. Each one brings its own trailing comma, so
  // the polarity text fits with both, one or none: with none the line starts "Input Settings:
  // Invert Polarity:".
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

std::wstring IOModeDescriptorOutput::ToSimpleString() const {
  // The levels are divided by 1000.0 rather than 1000 to keep the fraction: 3300 gives 3.3, where
  // integer division would give 3. Both levels are printed whatever their set flags say.
  return L"Output Settings: Voltage range: " + text::FormatNumber(lowLevelVoltage / 1000.0) +
         L" V - " + text::FormatNumber(highlevelVoltage / 1000.0) + L" V, Invert Polarity: " +
         utils::boolToYesNo(invertPolarity) + L", 50 Ohm Impedance: " +
         utils::boolToYesNo(enable50OhmImp);
}

}  // namespace velmora
