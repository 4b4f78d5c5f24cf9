/*
 * Converts sensor-specific settings to and from a record that already has a header. Each sensor's
 * data can be in two places: a small mode value packed into header bytes 5 and 6, and a payload at
 * a given offset whose size may depend on that mode. EncodeInRecord drives writing by merging
 * ModeBits into the header and then calling the virtual Encode. The byte constructors do the
 * reverse, taking the mode first because it decides which payload bytes exist. Text goes through
 * one lazily built table per sensor, whose conditions for optional keys match the payload
 * conditions.
 */
#include "data/config/SensorSpecificSettings.h"

#include "data/RecordText.h"

#include "dll/DebugLog.h"

namespace velmora {

// Starts writing at `offset` but addresses the header from the start of `record`, so the result is
// the position after the payload, not the payload's size. The header must be in place beforehand,
// and the buffer must offer kOutputRoom bytes.
uint32_t SpecificSensorSettings::GetBytes(uint8_t* record, uint32_t offset) const {
  ByteWriter writer(record, kOutputRoom, offset, "SpecificSensorSettings::GetBytes");
  EncodeInRecord(writer, 0);
  return static_cast<uint32_t>(writer.Position());
}

void SpecificSensorSettings::EncodeInRecord(ByteWriter& out, size_t recordStart) const {
  // The header's mode value is placed first: a payload byte the writer
  // refuses still leaves it set.
  if (const std::optional<uint32_t> mode = ModeBits()) {
    // Bit 0 of the mode goes to bit 7 of byte 5 and the rest to byte 6: 0x13 sets 0x80 and 0x09.
    // OR cannot clear bits, so the header writer has to leave these positions zero.
    out.OrU8(recordStart + 5, static_cast<uint8_t>((*mode & 1) << 7));
    out.OrU8(recordStart + 6, static_cast<uint8_t>(*mode >> 1));
  }
  Encode(out);
}

std::wstring SpecificSensorSettings::ToString() const { return L""; }

// Undoes the split made by EncodeInRecord: 0x80 in byte 5 and 0x09 in byte 6 give 1 | 0x12 = 0x13.
// `bits` is the width of the sensor's mode value and must stay below 32 for the shift; higher bits
// of byte 6 are dropped.
uint32_t SpecificSensorSettings::ReadModeBits(const ByteReader& record, unsigned bits) {
  const uint32_t m = (record.PeekU8(5) >> 7) | (static_cast<uint32_t>(record.PeekU8(6)) << 1);
  return m & ((1u << bits) - 1);
}

// Turns a failed read of the settings into a null result, so the owning record can still be used
// without them. Callers must expect null. Exceptions not derived from std::runtime_error pass
// through.
std::shared_ptr<SpecificSensorSettings> ReadSettingsOrNone(
    const char* owner, const std::function<std::shared_ptr<SpecificSensorSettings>()>& make) {
  try {
    return make();
  } catch (const std::runtime_error& e) {
    VM_LOG(0, owner << " settings left out: " << e);
    return nullptr;
  }
}

// Returns a positioned copy, which leaves the caller's reader where it was.
ByteReader SpecificSensorSettings::At(const ByteReader& record, size_t offset) {
  ByteReader r = record;
  r.Seek(offset);
  return r;
}

// Barometer ------------------------------------------------------------------

namespace {
// Builds the barometer's option table on first use and shares it between parsing, text and the
// description.
const text::RecordText<BarometerSpecificSettings>& barometerOptions() {
  using S = BarometerSpecificSettings;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("Specific Barometer (id=0) Options");
    f.Named(L"BarometerSpecificSettings", "BarometerSpecificSettings exception: ", -1);
    f.Add<uint32_t>(
        "bSensorMode", &S::bSensorMode, 0u,
        "Operating mode: normal (0), low-power (1), wake-on-motion (3) or auto-zero (4)");
    f.Add<uint32_t>("bDiffMode", &S::bDiffMode, 0u,
                    "Differential mode: absolute (0), difference (1)");
    f.Add<uint32_t>("bWomMode", &S::bWomMode, 0u,
                    "Wake-On-Motion mode: normal (0) or low-power (1)");
    f.Add<uint32_t>("bWomThreshold", &S::bWomThreshold, 0u, "Wake-On-Motion threshold");
    f.Add<bool>("bInterpolation", &S::bInterpolation, true, "enable interpolation");
    f.TextOrder({"bSensorMode", "bDiffMode", "bInterpolation", "bWomMode", "bWomThreshold"});
    // Same condition as in Encode: the wake-on-motion values exist in mode 3 and are left out of
    // the text otherwise.
    f.WrittenWhen({"bWomMode", "bWomThreshold"}, [](const S& r) { return r.bSensorMode == 3; });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description&
BarometerSpecificSettings::GetOptionDescription() {
  return barometerOptions().Description();
}

BarometerSpecificSettings::BarometerSpecificSettings(const std::wstring& text) {
  barometerOptions().Parse(text, *this);
}

// The mode value has five bits: 0-2 sensor mode, 3 differential mode, 4 interpolation. 0x13
// therefore means mode 3, absolute, with interpolation.
BarometerSpecificSettings::BarometerSpecificSettings(const ByteReader& record, uint32_t offset) {
  const uint32_t m = ReadModeBits(record, 5);
  bSensorMode = m & 7;
  bDiffMode = (m >> 3) & 1;
  bInterpolation = ((m >> 4) & 1) != 0;
  // Three payload bytes follow in this mode. In the others `offset` is not used, so the record may
  // end before it.
  if (bSensorMode == 3) {
    ByteReader r = At(record, offset);
    bWomMode = r.U8();
    bWomThreshold = r.U16();
  }
}

// Wraps the raw bytes in a reader limited to `length` and delegates, so both constructors decode
// alike.
BarometerSpecificSettings::BarometerSpecificSettings(const uint8_t* record, uint32_t offset,
                                                     uint32_t length)
    : BarometerSpecificSettings(ByteReader(record, length, "BarometerSpecificSettings"), offset) {}

// Packs the fields in the positions the byte constructor unpacks. The shift binds tighter than |,
// so bDiffMode lands in bit 3.
std::optional<uint32_t> BarometerSpecificSettings::ModeBits() const {
  return (bSensorMode & 7) | (bDiffMode & 1) << 3 | (bInterpolation ? 0x10u : 0u);
}

// Must write the same bytes, under the same condition, as the byte constructor reads: one for the
// mode and two for the threshold.
void BarometerSpecificSettings::Encode(ByteWriter& out) const {
  if (bSensorMode == 3) {
    out.U8(static_cast<uint8_t>(bWomMode));
    out.U16(bWomThreshold);
  }
}

std::wstring BarometerSpecificSettings::ToString() const { return barometerOptions().Text(*this); }

// Temperature ----------------------------------------------------------------

const boost::program_options::options_description&
TemperatureMPUSpecificSettings::GetOptionDescription() {
  // An empty option set, since this sensor has no settings. It is static because a reference into
  // it is returned.
  static const text::OptionSet o("Specific Temperature (id=1) Options");
  return o.Description();
}

// Adds no payload bytes to the record.
void TemperatureMPUSpecificSettings::Encode(ByteWriter&) const {}

// Accelerometer --------------------------------------------------------------

namespace {
// Option table for the accelerometer. The self-test and wake-on-motion keys are tied to modes 2
// and 3, the modes that carry them as payload.
const text::RecordText<AccelSpecificSettings>& accelOptions() {
  using S = AccelSpecificSettings;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("Specific Accelerometer (id=0) Options");
    f.Named(L"AccelSpecificSettings", "AccelSpecificSettings exception: ", -1);
    f.Add<uint32_t>(
        "aSensorMode", &S::aSensorMode, 0u,
        "Operating mode: normal (0), low-power (1), self-test (2) or wake-on-motion (3)");
    f.Add<uint32_t>("aSelfTestX", &S::aSelfTestX, 0u, "X-axis selftest value (read only)");
    f.Add<uint32_t>("aSelfTestY", &S::aSelfTestY, 0u, "Y-axis selftest value (read only)");
    f.Add<uint32_t>("aSelfTestZ", &S::aSelfTestZ, 0u, "Z-axis selftest value (read only)");
    f.Add<uint32_t>("aWomMode", &S::aWomMode, 0u,
                    "Wake-On-Motion mode: normal (0) or low-power (1)");
    f.Add<uint32_t>("aWomThreshold", &S::aWomThreshold, 0u, "Wake-On-Motion threshold");
    f.WrittenWhen({"aSelfTestX", "aSelfTestY", "aSelfTestZ"},
                  [](const S& r) { return r.aSensorMode == 2; });
    f.WrittenWhen({"aWomMode", "aWomThreshold"}, [](const S& r) { return r.aSensorMode == 3; });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& AccelSpecificSettings::GetOptionDescription() {
  return accelOptions().Description();
}

AccelSpecificSettings::AccelSpecificSettings(const std::wstring& text) {
  accelOptions().Parse(text, *this);
}

// The three-bit mode selects the payload: six bytes of self-test values in mode 2, three
// wake-on-motion bytes in mode 3, none otherwise. Members of a payload that is not present keep
// their initial values.
AccelSpecificSettings::AccelSpecificSettings(const ByteReader& record, uint32_t offset) {
  aSensorMode = ReadModeBits(record, 3);
  if (aSensorMode == 2) {
    ByteReader r = At(record, offset);
    aSelfTestX = r.U16();
    aSelfTestY = r.U16();
    aSelfTestZ = r.U16();
  } else if (aSensorMode == 3) {
    ByteReader r = At(record, offset);
    aWomMode = r.U8();
    aWomThreshold = r.U16();
  }
}

AccelSpecificSettings::AccelSpecificSettings(const uint8_t* record, uint32_t offset,
                                             uint32_t length)
    : AccelSpecificSettings(ByteReader(record, length, "AccelSpecificSettings"), offset) {}

// Fills bits 0-2, the width that the byte constructor passes to ReadModeBits.
std::optional<uint32_t> AccelSpecificSettings::ModeBits() const { return aSensorMode & 7; }

// The branches have to match the byte constructor in condition, order and width, or the values
// shift when the record is read back.
void AccelSpecificSettings::Encode(ByteWriter& out) const {
  if (aSensorMode == 2) {
    out.U16(aSelfTestX);
    out.U16(aSelfTestY);
    out.U16(aSelfTestZ);
  } else if (aSensorMode == 3) {
    out.U8(static_cast<uint8_t>(aWomMode));
    out.U16(aWomThreshold);
  }
}

std::wstring AccelSpecificSettings::ToString() const { return accelOptions().Text(*this); }

// Gyroscope ------------------------------------------------------------------

namespace {
// Option table for the gyroscope; the self-test values appear in the text in mode 2, as they do in
// the payload.
const text::RecordText<GyroSpecificSettings>& gyroOptions() {
  using S = GyroSpecificSettings;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("Specific Gyroscope (id=1) Options");
    f.Named(L"GyroSpecificSettings", "GyroSpecificSettings exception: ", -1);
    f.Add<uint32_t>(
        "gSensorMode", &S::gSensorMode, 0u,
        "Operating mode: normal (0), self-test (2) or temperature compensation debug (4)");
    f.Add<bool>("gTempCompensation", &S::gTempCompensation, true,
                "Enable temperature compensation");
    f.Add<uint32_t>("gSelfTestX", &S::gSelfTestX, 0u, "X-axis selftest value (read only)");
    f.Add<uint32_t>("gSelfTestY", &S::gSelfTestY, 0u, "Y-axis selftest value (read only)");
    f.Add<uint32_t>("gSelfTestZ", &S::gSelfTestZ, 0u, "Z-axis selftest value (read only)");
    f.WrittenWhen({"gSelfTestX", "gSelfTestY", "gSelfTestZ"},
                  [](const S& r) { return r.gSensorMode == 2; });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& GyroSpecificSettings::GetOptionDescription() {
  return gyroOptions().Description();
}

GyroSpecificSettings::GyroSpecificSettings(const std::wstring& text) {
  gyroOptions().Parse(text, *this);
}

GyroSpecificSettings::GyroSpecificSettings(const ByteReader& record, uint32_t offset) {
  const uint32_t g = ReadModeBits(record, 4);
  gSensorMode = g & 7;
  // The flag is stored inverted, so a zero bit means compensation is on: 0x0A is mode 2 with
  // compensation off, 0x02 the same mode with it on.
  gTempCompensation = (g & 8) == 0;
  // Six bytes at `offset` are needed in this mode and none in the others.
  if (gSensorMode == 2) {
    ByteReader r = At(record, offset);
    gSelfTestX = r.U16();
    gSelfTestY = r.U16();
    gSelfTestZ = r.U16();
  }
}

GyroSpecificSettings::GyroSpecificSettings(const uint8_t* record, uint32_t offset, uint32_t length)
    : GyroSpecificSettings(ByteReader(record, length, "GyroSpecificSettings"), offset) {}

std::optional<uint32_t> GyroSpecificSettings::ModeBits() const {
  // Bit 3 is set when compensation is off, the reverse of the member's value.
  return (gSensorMode & 7) | (gTempCompensation ? 0u : 8u);
}

// Writes the six self-test bytes in mode 2, including values marked read only in the option text.
void GyroSpecificSettings::Encode(ByteWriter& out) const {
  if (gSensorMode == 2) {
    out.U16(gSelfTestX);
    out.U16(gSelfTestY);
    out.U16(gSelfTestZ);
  }
}

std::wstring GyroSpecificSettings::ToString() const { return gyroOptions().Text(*this); }

// Compass --------------------------------------------------------------------

namespace {
// Option table for the compass, whose single key lives entirely in the header.
const text::RecordText<CompassSpecificSettings>& compassOptions() {
  using S = CompassSpecificSettings;
  static const text::RecordText<S> f = [] {
    text::RecordText<S> f("Specific Compass (id=2) Options");
    f.Named(L"CompassSpecificSettings", "CompassSpecificSettings exception: ", -1);
    f.Add<uint32_t>("cSensorMode", &S::cSensorMode, 0u,
                    "Operating mode: normal (0) or self-test (2)");
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description& CompassSpecificSettings::GetOptionDescription() {
  return compassOptions().Description();
}

CompassSpecificSettings::CompassSpecificSettings(const std::wstring& text) {
  compassOptions().Parse(text, *this);
}

// The offset goes unused because the compass has no payload; bytes 5 and 6 of the record are
// enough.
CompassSpecificSettings::CompassSpecificSettings(const ByteReader& record, uint32_t) {
  cSensorMode = ReadModeBits(record, 3);
}

CompassSpecificSettings::CompassSpecificSettings(const uint8_t* record, uint32_t offset,
                                                 uint32_t length)
    : CompassSpecificSettings(ByteReader(record, length, "CompassSpecificSettings"), offset) {}

std::optional<uint32_t> CompassSpecificSettings::ModeBits() const { return cSensorMode & 7; }

// Nothing to append: EncodeInRecord has already put the mode in the header.
void CompassSpecificSettings::Encode(ByteWriter&) const {}

std::wstring CompassSpecificSettings::ToString() const { return compassOptions().Text(*this); }

// High-g accelerometer -------------------------------------------------------

namespace {
// Option table for the high-g accelerometer. The twelve keys for wake-on-motion, axis comparison
// and both channels are written in mode 3, when their payload exists.
const text::RecordText<AccelHighGSpecificSettings>& highGOptions() {
  using S = AccelHighGSpecificSettings;
  static const text::RecordText<S> f = [] {
    const char* compare =
        "-Axis compare select: disabled (0), ChannelA High (1), ChannelA Low (2), ChannelB High "
        "(3), ChannelB Low (4)";
    // The three axis descriptions are composed at run time. Being static, the strings outlive this
    // lambda, and so do the c_str() pointers handed out below.
    static const std::string cx = std::string("X") + compare, cy = std::string("Y") + compare,
                             cz = std::string("Z") + compare;
    text::RecordText<S> f("Specific Accelerometer High-G (id=3) Options");
    f.Named(L"AccelHighGSpecificSettings", "AccelHighGSpecificSettings exception: ", -1);
    f.Add<uint32_t>("ahgSensorMode", &S::ahgSensorMode, 0u,
                    "Operating mode: normal (0), low-power (1) or wake-on-motion (3)");
    f.Add<uint32_t>(
        "ahgHPF", &S::ahgHPF, 0u,
        "High-Pass-Filter cutoff frequency: Fs/48 (0), Fs/96 (2), Fs/192 (3), Fs/384 (4)");
    f.Add<bool>("ahgEnableHPF", &S::ahgEnableHPF, false, "Enable the High-Pass-Filter");
    f.Add<bool>("ahgRestoreCalibration", &S::ahgRestoreCalibration, false,
                "Force restore of factory calibration values");
    f.Add<uint32_t>("ahgWomMode", &S::ahgWomMode, 0u,
                    "Wake-On-Motion mode: normal (0) or low-power (1)");
    f.Add<uint32_t>("ahgCompareX", &S::ahgCompareX, 0u, cx.c_str());
    f.Add<uint32_t>("ahgCompareY", &S::ahgCompareY, 0u, cy.c_str());
    f.Add<uint32_t>("ahgCompareZ", &S::ahgCompareZ, 0u, cz.c_str());
    f.Add<bool>("ahgChannelAEnable", &S::ahgChannelAEnable, false, "Enable HPF for Channel A");
    f.Add<uint32_t>("ahgChannelAMode", &S::ahgChannelAMode, 0u,
                    "Channel A decision mode: AND (0), OR (1)");
    f.Add<uint32_t>("ahgChannelAThreshold", &S::ahgChannelAThreshold, 0u,
                    "Threshold for Channel A");
    f.Add<uint32_t>("ahgChannelADuration", &S::ahgChannelADuration, 0u,
                    "Minimum duration of threshold for Channel A");
    f.Add<bool>("ahgChannelBEnable", &S::ahgChannelBEnable, false, "Enable HPF for Channel B");
    f.Add<uint32_t>("ahgChannelBMode", &S::ahgChannelBMode, 0u,
                    "Channel B decision mode: AND (0), OR (1)");
    f.Add<uint32_t>("ahgChannelBThreshold", &S::ahgChannelBThreshold, 0u,
                    "Threshold for Channel B");
    f.Add<uint32_t>("ahgChannelBDuration", &S::ahgChannelBDuration, 0u,
                    "Minimum duration of threshold for Channel B");
    f.WrittenWhen(
        {"ahgWomMode", "ahgCompareX", "ahgCompareY", "ahgCompareZ", "ahgChannelAEnable",
         "ahgChannelAMode", "ahgChannelAThreshold", "ahgChannelADuration", "ahgChannelBEnable",
         "ahgChannelBMode", "ahgChannelBThreshold", "ahgChannelBDuration"},
        [](const S& r) { return r.ahgSensorMode == 3; });
    return f;
  }();
  return f;
}
}  // namespace

const boost::program_options::options_description&
AccelHighGSpecificSettings::GetOptionDescription() {
  return highGOptions().Description();
}

AccelHighGSpecificSettings::AccelHighGSpecificSettings(const std::wstring& text) {
  highGOptions().Parse(text, *this);
}

// Unlike the other sensors, this one has a flags byte in every mode, so the payload takes one byte
// normally and seven in mode 3. A record that ends at `offset` is too short even in normal mode.
AccelHighGSpecificSettings::AccelHighGSpecificSettings(const ByteReader& record, uint32_t offset) {
  const uint32_t m = ReadModeBits(record, 4);
  ahgSensorMode = m & 3;
  // The filter cutoff sits in the header above the two mode bits, while the switch that enables
  // the filter is in the payload.
  ahgHPF = (m >> 2) & 3;
  ByteReader r = At(record, offset);
  const uint8_t flags = r.U8();
  ahgEnableHPF = (flags & 0x01) != 0;
  ahgRestoreCalibration = (flags & 0x02) != 0;
  // The remaining six bytes belong to wake-on-motion; outside mode 3 their members keep the
  // defaults.
  if (ahgSensorMode != 3) {
    return;
  }
  const uint8_t b1 = r.U8();
  const uint8_t b2 = r.U8();
  ahgWomMode = b1 & 1;
  ahgCompareX = (b1 >> 1) & 7;
  ahgCompareY = (b1 >> 4) & 7;
  // The Z selector straddles two bytes: its bit 0 is the top bit of b1 and its bits 1-2 are the
  // low bits of b2. A value of 4 has 0 in b1 and 2 in b2, and 0 | (2 << 1) gives 4.
  ahgCompareZ = (b1 >> 7) | ((b2 & 3u) << 1);
  ahgChannelAEnable = (b2 & 0x04) != 0;
  ahgChannelBEnable = (b2 & 0x08) != 0;
  ahgChannelAMode = (b2 >> 4) & 1;
  ahgChannelBMode = (b2 >> 5) & 1;
  ahgChannelAThreshold = r.U8();
  ahgChannelADuration = r.U8();
  ahgChannelBThreshold = r.U8();
  ahgChannelBDuration = r.U8();
}

AccelHighGSpecificSettings::AccelHighGSpecificSettings(const uint8_t* record, uint32_t offset,
                                                       uint32_t length)
    : AccelHighGSpecificSettings(ByteReader(record, length, "AccelHighGSpecificSettings"), offset) {
}

std::optional<uint32_t> AccelHighGSpecificSettings::ModeBits() const {
  // Mode 3 with cutoff 2 gives 3 | 8 = 0x0B, which EncodeInRecord stores as 0x80 in byte 5 and
  // 0x05 in byte 6.
  return (ahgSensorMode & 3) | (ahgHPF & 3) << 2;
}

void AccelHighGSpecificSettings::Encode(ByteWriter& out) const {
  // Written in every mode, since the byte constructor reads this byte before it looks at the mode.
  out.U8(static_cast<uint8_t>((ahgEnableHPF ? 0x01 : 0) | (ahgRestoreCalibration ? 0x02 : 0)));
  if (ahgSensorMode == 3) {
    // With ahgWomMode 1 and X, Y, Z selectors 1, 2, 3 this is 0x01 | 0x02 | 0x20 | 0x80 = 0xA3.
    // The rest of Z, 3 >> 1 = 1, goes into the next byte.
    out.U8(static_cast<uint8_t>((ahgWomMode & 1) | (ahgCompareX & 7) << 1 | (ahgCompareY & 7) << 4 |
                                (ahgCompareZ & 1) << 7));
    out.U8(static_cast<uint8_t>(((ahgCompareZ >> 1) & 3) | (ahgChannelAEnable ? 0x04 : 0) |
                                (ahgChannelBEnable ? 0x08 : 0) | (ahgChannelAMode & 1) << 4 |
                                (ahgChannelBMode & 1) << 5));
    // Channel A's threshold and duration come before channel B's, in the order the byte
    // constructor reads them.
    out.U8(ahgChannelAThreshold);
    out.U8(ahgChannelADuration);
    out.U8(ahgChannelBThreshold);
    out.U8(ahgChannelBDuration);
  }
}

std::wstring AccelHighGSpecificSettings::ToString() const { return highGOptions().Text(*this); }

}  // namespace velmora
