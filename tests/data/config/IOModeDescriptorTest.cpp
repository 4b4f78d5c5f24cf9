/*
 * Checks three outward forms of the I/O mode descriptors: the bytes they encode, the option-style
 * text from ToString and the readable summary from ToSimpleString. The wire tests encode a
 * descriptor with BytesOf, compare it with literal bytes, and feed bytes back through the
 * constructors that take a pointer and a length; the text tests do the same with the wide-string
 * constructors. The mode ID sets the reported length, and a trigger output's type decides which of
 * its fields appear, so several cases vary just those values. The tests share no state, and where
 * messages matter a LogCapture must exist before the descriptor is built.
 */
#include "data/config/IOModeDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace io_mode_descriptor_test {

using test::BytesOf;

using Bytes = std::vector<uint8_t>;

// Narrows the wide text so that it can be compared with plain literals and streamed into failure
// messages.
std::string N(const std::wstring& s) { return utils::wstr2str(s); }

// ---------------------------------------------------------------------------
// Wire forms

TEST(IOModeWire, DefaultsAndGoldenBodies) {
  // Multi-byte values go out high byte first: 1.0f is 3F 80 00 00 and 3300 is 0C E4. Changing that
  // order or a flag's bit breaks these literal bytes, which a round trip alone would not notice.
  IOModeDescriptorSync sync;
  sync.syncFreq = 1;
  sync.phaseShift = 0.5f;
  IOModeDescriptorTriggerOutput pulse;
  pulse.triggerType = 0;
  pulse.pulseDuration = 0.5f;
  IOModeDescriptorTriggerOutput toggle;
  toggle.triggerType = 2;
  IOModeDescriptorInput input;
  // This value is written although setLowLevelThreshold stays false: bytes 3 and 4 are expected to
  // be FF FF. The set flags travel beside the numbers and do not suppress them on the wire.
  input.lowLevelThreshold = -1;
  input.setHighLevelThreshold = true;
  input.enable50OhmImp = true;
  IOModeDescriptorOutput output;
  output.invertPolarity = true;
  output.setLowLevelVoltage = true;
  output.lowLevelVoltage = 3300;

  const struct {
    const char* name;
    // A reference keeps the derived object whole, where a base value would slice it. The
    // temporaries in the rows live as long as the array because brace initialisation of an
    // aggregate extends their lifetime; giving this struct a constructor would end that and leave
    // the references dangling.
    const IOModeDescriptor& mode;
    Bytes bytes;
  } rows[] = {
      {"sync 1 Hz, 0.5 s", sync, {0x02, 0x3F, 0x80, 0, 0, 0x3F, 0, 0, 0}},
      {"default trigger input", IOModeDescriptorTriggerInput(), {0x03, 0x00, 0x08, 0, 0, 0, 0, 0}},
      {"default trigger output",
       IOModeDescriptorTriggerOutput(),
       {0x04, 0x01, 0x01, 0, 0x01, 0, 0, 0}},
      {"pulse trigger output", pulse, {0x04, 0x00, 0x01, 0, 0x3F, 0, 0, 0}},
      {"toggle trigger output", toggle, {0x04, 0x02, 0x01, 0, 0, 0, 0, 0}},
      {"input", input, {0x05, 0x0C, 0, 0xFF, 0xFF, 0, 0}},
      {"default output", IOModeDescriptorOutput(), {0x06, 0, 0, 0, 0, 0x13, 0x88}},
      {"output", output, {0x06, 0x03, 0, 0x0C, 0xE4, 0x13, 0x88}},
  };
  for (const auto& row : rows) {
    const Bytes bytes = BytesOf(row.mode);
    EXPECT_EQ(bytes, row.bytes) << row.name;
    // Ties the length computed from the mode ID to the bytes really written, so a field added to
    // one without the other fails here.
    EXPECT_EQ(bytes.size(), row.mode.GetDescrLength()) << row.name;
  }
}

TEST(IOModeWire, AnalogModesOccupyNoBytes) {
  // The AA filling makes a stray write visible, even one that writes zeros. The five bytes written
  // first show that Encode starts at the writer's current position and leaves it there.
  uint8_t buffer[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  ByteWriter w(buffer, sizeof buffer, "test");
  w.Zeros(5);
  IOModeDescriptorADC().Encode(w);
  EXPECT_EQ(w.Position(), 5u);
  IOModeDescriptorDAC().Encode(w);
  EXPECT_EQ(w.Position(), 5u);
  EXPECT_EQ(buffer[5], 0xAA);
  EXPECT_EQ(IOModeDescriptorADC().GetDescrLength(), 0u);
  EXPECT_EQ(IOModeDescriptorDAC().GetModeID(), IOModeID::DAC);
}

TEST(IOModeWire, ReadBackKeepsValues) {
  IOModeDescriptorSync sync;
  sync.syncFreq = 1;
  sync.phaseShift = 0.5f;
  const Bytes s = BytesOf(sync);
  const IOModeDescriptorSync rs(s.data(), static_cast<unsigned>(s.size()));
  EXPECT_EQ(rs.GetModeID(), IOModeID::Sync);
  EXPECT_EQ(rs.syncFreq, 1.0f);
  EXPECT_EQ(rs.phaseShift, 0.5f);

  IOModeDescriptorTriggerInput ti;
  ti.triggerType = 1;
  ti.holdOffTime = 2.5f;
  ti.startLogging = ti.stopLogging = ti.resetFrameCounter = true;
  // The default is true, so false has to come from the bytes. The comparison through ToString then
  // covers all the fields that the text lists in one step.
  ti.sendTimestampMessage = false;
  const Bytes t = BytesOf(ti);
  const IOModeDescriptorTriggerInput rt(t.data(), static_cast<unsigned>(t.size()));
  EXPECT_EQ(rt.ToString(), ti.ToString());

  IOModeDescriptorInput in;
  in.lowLevelThreshold = -1;
  // The smallest 16-bit value, 80 00 on the wire, shows that the sign survives reading as well as
  // writing.
  in.highLevelThreshold = -32768;
  in.setLowLevelThreshold = in.invertPolarity = true;
  const Bytes i = BytesOf(in);
  const IOModeDescriptorInput ri(i.data(), static_cast<unsigned>(i.size()));
  EXPECT_EQ(ri.lowLevelThreshold, -1);
  EXPECT_EQ(ri.highLevelThreshold, -32768);
  EXPECT_EQ(ri.ToString(), in.ToString());

  IOModeDescriptorOutput out;
  out.highlevelVoltage = 10000;
  out.enable50OhmImp = true;
  const Bytes o = BytesOf(out);
  EXPECT_EQ(IOModeDescriptorOutput(o.data(), static_cast<unsigned>(o.size())).ToString(),
            out.ToString());
}

TEST(IOModeWire, TriggerOutputReadsOnlyWhatItsTypeCarries) {
  // Pulse: byte 4 holds the float, so the level flags keep their starting values.
  const Bytes pulse = {0x04, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00};
  const IOModeDescriptorTriggerOutput p(pulse.data(), 8);
  EXPECT_EQ(p.pulseDuration, 0.5f);
  EXPECT_TRUE(p.levelResetStopLogging);
  // Read as flags, 3F would have bit 1 set and turn this on. It stays false, which shows that byte
  // 4 was taken as part of the float alone.
  EXPECT_FALSE(p.levelResetGPIOReset);

  // The flags byte 06 has bits 1 and 2 set, giving stop and reset but not start. In byte 4, 02
  // clears the stop-logging reset and sets the GPIO one. The trailing FF bytes would make a
  // non-zero float, so a pulseDuration of 0 proves that they were not read as one.
  const Bytes level = {0x04, 0x01, 0x06, 0x00, 0x02, 0xFF, 0xFF, 0xFF};
  const IOModeDescriptorTriggerOutput l(level.data(), 8);
  EXPECT_FALSE(l.startLogging);
  EXPECT_TRUE(l.stopLogging);
  EXPECT_TRUE(l.resetFrameCounter);
  EXPECT_FALSE(l.levelResetStopLogging);
  EXPECT_TRUE(l.levelResetGPIOReset);
  EXPECT_EQ(l.pulseDuration, 0.0f);

  // Disabled: written as FF, read back as 255, summarised without a type.
  IOModeDescriptorTriggerOutput disabled;
  // Only the low byte of the type fits on the wire, so 0xFFFFFFFF becomes FF and is not widened
  // again on reading. Bytes 4 to 7 stay zero because the type is neither pulse (0) nor level (1).
  disabled.triggerType = 0xFFFFFFFF;
  const Bytes d = BytesOf(disabled);
  EXPECT_EQ(d[1], 0xFF);
  EXPECT_EQ(Bytes(d.begin() + 4, d.end()), Bytes(4, 0));
  const IOModeDescriptorTriggerOutput rd(d.data(), 8);
  EXPECT_EQ(rd.triggerType, 255u);
  EXPECT_EQ(N(rd.ToSimpleString()),
            "Trigger Settings: , Start of Flash Logging: yes, Stop of Flash Logging: no,"
            " Reset of Frame Counter: no");
}

TEST(IOModeWire, ProbeTellsModeAndLength) {
  // One byte is enough to learn the mode and, from it, the full length. An unknown value such as
  // 200 is kept as it is, not turned into None, and reports length 0, as None does.
  const struct {
    uint8_t byte;
    IOModeID mode;
    uint32_t length;
  } rows[] = {{0, IOModeID::ADC, 0},
              {1, IOModeID::DAC, 0},
              {2, IOModeID::Sync, 9},
              {3, IOModeID::TriggerInput, 8},
              {4, IOModeID::TriggerOutput, 8},
              {5, IOModeID::Input, 7},
              {6, IOModeID::Output, 7},
              {7, IOModeID::None, 0},
              {200, static_cast<IOModeID>(200), 0}};
  for (const auto& row : rows) {
    const IOModeDescriptor probe(&row.byte, 1);
    EXPECT_EQ(probe.GetModeID(), row.mode) << int(row.byte);
    EXPECT_EQ(probe.GetDescrLength(), row.length) << int(row.byte);
  }
}

TEST(IOModeWire, ShortBytesLogAndKeepStartingValues) {
  test::LogCapture log;
  // A null pointer is accepted with length 0: the length is tested before the mode byte is read.
  const IOModeDescriptor none(nullptr, 0);
  EXPECT_EQ(none.GetModeID(), IOModeID::None);
  EXPECT_EQ(none.GetDescrLength(), 0u);
  ASSERT_EQ(log.Messages(), std::vector<std::string>{"_ioLength=0 < 1"});
  EXPECT_NE(log.Lines()[0].text.find("velmora::IOModeDescriptor::IOModeDescriptor: "),
            std::string::npos);

  // Messages are compared as a whole list, so the earlier ones must be dropped before the next
  // descriptor is built.
  log.Clear();
  const Bytes sync = {0x02, 0x3F, 0x80, 0, 0, 0x3F, 0, 0};
  const IOModeDescriptorSync s(sync.data(), 8);
  // The four bytes of syncFreq are all present and hold 1.0f, yet it stays 0. A body that is one
  // byte short is not read in part.
  EXPECT_EQ(s.syncFreq, 0.0f);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_descrLength < descrLength: 8 < 9"});

  log.Clear();
  const Bytes trigger = {0x04, 0x00, 0x07, 0, 0x3F, 0, 0};
  const IOModeDescriptorTriggerOutput t(trigger.data(), 7);
  EXPECT_FALSE(t.startLogging);  // unlike the default constructor
  EXPECT_TRUE(t.stopLogging);
  // The bytes say type 0, so a 1 here is the starting value. Together with startLogging, which bit
  // 0 of 07 would have set, it shows that none of the short body was applied.
  EXPECT_EQ(t.triggerType, 1u);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_descrLength < descrLength: 7 < 8"});
  EXPECT_NE(log.Lines()[0].text.find(
                "velmora::IOModeDescriptorTriggerOutput::IOModeDescriptorTriggerOutput: "),
            std::string::npos);
}

TEST(IOModeWire, MutatedBytesNeverReadOutside) {
  IOModeDescriptorTriggerOutput t;
  const Bytes valid = BytesOf(t);
  // The same bytes go to several classes whatever mode they name, so each must cope with a body
  // that belongs to another mode and with lengths shorter than its own.
  auto parseAll = [](const uint8_t* p, size_t n) {
    const auto len = static_cast<unsigned>(n);
    IOModeDescriptor probe(p, len);
    IOModeDescriptorADC a(p, len);
    IOModeDescriptorSync s(p, len);
    IOModeDescriptorTriggerInput ti(p, len);
    IOModeDescriptorTriggerOutput to(p, len);
    IOModeDescriptorInput in(p, len);
    IOModeDescriptorOutput out(p, len);
  };
  test::LogCapture quiet(-3);
  const auto stats = test::MutateAndParse(valid, parseAll);
  EXPECT_EQ(stats.rejected, 0u);  // byte constructors never throw
}

// ---------------------------------------------------------------------------
// Text forms

TEST(IOModeText, DefaultTexts) {
  // The text starts with the class name and then lists the keys in a fixed order, each after a
  // space. The default trigger output is of level type, so its two levelReset keys appear and
  // pulseDuration does not.
  EXPECT_EQ(N(IOModeDescriptorADC().ToString()), "IOModeDescriptorADC --modeID=0");
  EXPECT_EQ(N(IOModeDescriptorDAC().ToString()), "IOModeDescriptorDAC --modeID=1");
  EXPECT_EQ(N(IOModeDescriptorSync().ToString()),
            "IOModeDescriptorSync --modeID=2 --syncFreq=0 --phaseShift=0");
  EXPECT_EQ(N(IOModeDescriptorTriggerInput().ToString()),
            "IOModeDescriptorTriggerInput --modeID=3 --triggerType=0 --startLogging=false"
            " --stopLogging=false --resetFrameCounter=false --sendTimestampMessage=true"
            " --holdOffTime=0");
  EXPECT_EQ(N(IOModeDescriptorTriggerOutput().ToString()),
            "IOModeDescriptorTriggerOutput --modeID=4 --triggerType=1 --startLogging=true"
            " --stopLogging=false --resetFrameCounter=false --levelResetStopLogging=true"
            " --levelResetGPIOReset=false");
  EXPECT_EQ(N(IOModeDescriptorInput().ToString()),
            "IOModeDescriptorInput --modeID=5 --lowLevelThreshold=0 --highLevelThreshold=0"
            " --invertPolarity=false --setLowLevelThreshold=false --setHighLevelThreshold=false"
            " --enable50OhmImp=false");
  EXPECT_EQ(N(IOModeDescriptorOutput().ToString()),
            "IOModeDescriptorOutput --modeID=6 --lowLevelVoltage=0 --highlevelVoltage=5000"
            " --invertPolarity=false --setLowLevelVoltage=false --setHighLevelVoltage=false"
            " --enable50OhmImp=false");
}

TEST(IOModeText, TriggerOutputTextFollowsType) {
  IOModeDescriptorTriggerOutput t;
  t.triggerType = 0;
  t.pulseDuration = 0.25f;
  EXPECT_EQ(N(t.ToString()),
            "IOModeDescriptorTriggerOutput --modeID=4 --triggerType=0 --startLogging=true"
            " --stopLogging=false --resetFrameCounter=false --pulseDuration=0.25");
  // Type 2 has neither a pulse length nor level resets, so the text ends after the common flags,
  // even though pulseDuration still holds 0.25 from the step before.
  t.triggerType = 2;
  EXPECT_EQ(N(t.ToString()),
            "IOModeDescriptorTriggerOutput --modeID=4 --triggerType=2 --startLogging=true"
            " --stopLogging=false --resetFrameCounter=false");
  t.triggerType = 0xFFFFFFFF;
  // Text keeps the full 32-bit type, unlike the single byte on the wire. The space at the end of
  // the search string makes sure that the number stops there.
  EXPECT_NE(N(t.ToString()).find("--triggerType=4294967295 "), std::string::npos);
}

TEST(IOModeText, ModeIDWhenAbsentIsTheClassOwn) {
  // Without the key each class takes its own mode, so its length byte counts
  // the body it writes; the plain probe still reports "no mode".
  const IOModeDescriptorSync sync(L"IOModeDescriptorSync --syncFreq=10");
  EXPECT_EQ(sync.GetModeID(), IOModeID::Sync);
  EXPECT_EQ(sync.GetDescrLength(), 9u);
  EXPECT_EQ(sync.syncFreq, 10.0f);
  EXPECT_EQ(IOModeDescriptorADC(L"").GetModeID(), IOModeID::ADC);
  EXPECT_EQ(IOModeDescriptorDAC(L"IOModeDescriptorDAC").GetModeID(), IOModeID::DAC);
  EXPECT_EQ(IOModeDescriptorTriggerInput(L"x").GetModeID(), IOModeID::TriggerInput);
  EXPECT_EQ(IOModeDescriptorTriggerOutput(L"x").GetModeID(), IOModeID::TriggerOutput);
  EXPECT_EQ(IOModeDescriptorInput(L"x").GetModeID(), IOModeID::Input);
  EXPECT_EQ(IOModeDescriptorOutput(L"x").GetModeID(), IOModeID::Output);
  EXPECT_EQ(IOModeDescriptor(L"IOModeDescriptorSync --syncFreq=10").GetModeID(), IOModeID::None);

  // An explicit mode is kept as given, even another class's.
  const IOModeDescriptorSync three(L"IOModeDescriptorSync --modeID=3");
  // The length follows the stored mode, not the C++ class: this Sync object reports 8, the trigger
  // input's length, instead of its own 9.
  EXPECT_EQ(three.GetModeID(), IOModeID::TriggerInput);
  EXPECT_EQ(three.GetDescrLength(), 8u);
  // The syncFreq key does not belong to this class and is passed over without an error.
  const IOModeDescriptorADC big(L"IOModeDescriptorADC --modeID=300 --syncFreq=4");
  EXPECT_EQ(static_cast<uint32_t>(big.GetModeID()), 300u);
  EXPECT_EQ(big.GetDescrLength(), 0u);
  EXPECT_EQ(IOModeDescriptor(L"--modeID=300").ToString(), L" --modeID=300");
  const IOModeDescriptor wide(IOModeID(300));
  // The mode is cut to one byte when written: 300 - 256 = 44. The braces make a vector with the
  // single element 44; parentheses would make 44 zeros.
  EXPECT_EQ(BytesOf(wide), Bytes{44});
}

TEST(IOModeText, ValuesAreCutToTheirFields) {
  const IOModeDescriptorInput in(
      L"IOModeDescriptorInput --lowLevelThreshold=70000"
      L" --highLevelThreshold=-1");
  // Only the low 16 bits are kept: 70000 - 65536 = 4464. A number that is too large is therefore
  // wrapped, not refused.
  EXPECT_EQ(in.lowLevelThreshold, 4464);
  EXPECT_EQ(in.highLevelThreshold, -1);
  // The text default of the high level is 0, unlike the default constructor.
  EXPECT_EQ(IOModeDescriptorOutput(L"IOModeDescriptorOutput").highlevelVoltage, 0);
}

TEST(IOModeText, RoundTripOfChangedRecords) {
  IOModeDescriptorTriggerInput ti;
  // Survives here because the text carries all 32 bits.
  ti.triggerType = 0xFFFFFFFF;
  ti.holdOffTime = 1.5e-7f;
  ti.resetFrameCounter = true;
  IOModeDescriptorTriggerOutput to;
  to.triggerType = 1;
  // Both level flags are the reverse of their defaults, so a parser that ignored these keys would
  // give a different text. Type 1 is needed for them to be written at all.
  to.levelResetGPIOReset = true;
  to.levelResetStopLogging = false;
  IOModeDescriptorOutput out;
  out.lowLevelVoltage = -5000;
  out.setHighLevelVoltage = true;
  EXPECT_EQ(IOModeDescriptorTriggerInput(ti.ToString()).ToString(), ti.ToString());
  EXPECT_EQ(IOModeDescriptorTriggerOutput(to.ToString()).ToString(), to.ToString());
  EXPECT_EQ(IOModeDescriptorOutput(out.ToString()).ToString(), out.ToString());
}

TEST(IOModeText, MalformedValuesFailUnderTheFirstLevelThatKnowsTheKey) {
  const struct {
    std::wstring text;
    std::function<void(const std::wstring&)> build;
    const char* prefix;
  } rows[] = {
      {L"IOModeDescriptorSync --modeID=two",
       [](const std::wstring& t) { IOModeDescriptorSync s(t); }, "IOModeDescriptor exception: "},
      {L"IOModeDescriptorSync --syncFreq=fast",
       [](const std::wstring& t) { IOModeDescriptorSync s(t); },
       "IOModeDescriptorSync exception: "},
      {L"IOModeDescriptorInput --invertPolarity=perhaps",
       [](const std::wstring& t) { IOModeDescriptorInput s(t); },
       "IOModeDescriptorInput exception: "},
      {L"IOModeDescriptorTriggerOutput --pulseDuration=x",
       [](const std::wstring& t) { IOModeDescriptorTriggerOutput s(t); },
       "IOModeDescriptorTriggerOutput exception: "},
  };
  for (const auto& row : rows) {
    // A fresh capture for each row keeps the count below exact. One message means that the level
    // which fails logs once and that the derived class does not log again as the exception passes
    // through.
    test::LogCapture log(-1);
    try {
      row.build(row.text);
      ADD_FAILURE() << N(row.text);
    } catch (const std::runtime_error& e) {
      // rfind with position 0 tests whether the message starts with the prefix. A bad modeID is
      // reported under the base class even when a Sync is being built, because the base parses
      // that key.
      EXPECT_EQ(std::string(e.what()).rfind(row.prefix, 0), 0u) << e.what();
      ASSERT_EQ(log.Messages().size(), 1u);
      EXPECT_EQ(log.Messages()[0], e.what());
    }
  }
}

// ---------------------------------------------------------------------------
// Summaries

TEST(IOModeSummary, Texts) {
  IOModeDescriptorSync sync;
  sync.syncFreq = 100;
  sync.phaseShift = 0.25f;
  IOModeDescriptorTriggerInput disabled;
  // For a trigger input, the full 32-bit value reduces the summary to "Disabled" and leaves out
  // the other fields.
  disabled.triggerType = 0xFFFFFFFF;
  IOModeDescriptorTriggerOutput pulse;
  pulse.triggerType = 0;
  pulse.pulseDuration = 0.5f;
  IOModeDescriptorInput thresholds;
  // A threshold is shown only when its set flag is true; the default input in the rows below has
  // neither. The numbers are printed as volts without scaling, so -2 reads "-2 V".
  thresholds.setLowLevelThreshold = thresholds.setHighLevelThreshold = true;
  thresholds.lowLevelThreshold = -2;
  thresholds.highLevelThreshold = 3;
  thresholds.invertPolarity = true;
  IOModeDescriptorOutput output;
  // Output voltages are held in millivolts and divided for display: 3300 becomes "3.3 V". Unlike
  // the input thresholds, the range is shown although both set flags are false.
  output.lowLevelVoltage = 3300;
  output.highlevelVoltage = 10000;

  const struct {
    const IOModeDescriptor& mode;
    const char* summary;
  } rows[] = {
      {IOModeDescriptorADC(), ""},
      {IOModeDescriptorDAC(), ""},
      {sync, "Sync Settings: Frequency: 100 Hz, Phase Shift: 0.25 s"},
      {IOModeDescriptorTriggerInput(),
       "Trigger Settings: Input Type: Edge, Start Logging: no, Stop Logging: no, Reset Frame"
       " Counter: no, Send Timestamp Message: yes, Hold-off Time: 0 s"},
      {disabled, "Trigger Settings: Disabled"},
      {IOModeDescriptorTriggerOutput(),
       "Trigger Settings: Output Type: Level, Start of Flash Logging: yes, Stop of Flash"
       " Logging: no, Reset of Frame Counter: no, Reset Stop Flash Logging: yes, Reset GPIO: no"},
      {pulse,
       "Trigger Settings: Output Type: Pulse, Start of Flash Logging: yes, Stop of Flash"
       " Logging: no, Reset of Frame Counter: no, Pulse Duration: 0.5 s"},
      {IOModeDescriptorInput(), "Input Settings: Invert Polarity: no, 50 Ohm Impedance: no"},
      {thresholds,
       "Input Settings: Low threshold: -2 V, High threshold: 3 V, Invert Polarity: yes, 50 Ohm"
       " Impedance: no"},
      {IOModeDescriptorOutput(),
       "Output Settings: Voltage range: 0 V - 5 V, Invert Polarity: no, 50 Ohm Impedance: no"},
      {output,
       "Output Settings: Voltage range: 3.3 V - 10 V, Invert Polarity: no, 50 Ohm Impedance: no"},
  };
  for (const auto& row : rows) {
    // Called through the base reference, so each row also depends on ToSimpleString being
    // overridden in the derived class.
    EXPECT_EQ(N(row.mode.ToSimpleString()), row.summary);
  }
}

}  // namespace io_mode_descriptor_test
}  // namespace velmora
