/*
 * Exercises the descriptors inside an I/O configuration: port entries with a list of modes, common
 * entries with a gateway synchronisation, and the base types that only probe which kind they hold.
 * On the wire an entry is a length byte that counts itself, then a byte whose top bit marks a
 * common entry and whose low bits carry the port or common ID, then the content. Most tests encode
 * a value, compare it with literal bytes or text and read it back. Bytes that make no sense are
 * logged and dropped, whereas malformed top-level text throws, the base class parsing before the
 * derived one.
 */
#include "data/config/IOConfigurationDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

#include "data/Utils.h"
#include "support/Bytes.h"
#include "support/LogCapture.h"
#include "support/Mutation.h"

namespace velmora {
namespace io_configuration_descriptor_test {

using test::BytesOf;

using Bytes = std::vector<uint8_t>;

std::string N(const std::wstring& s) { return utils::wstr2str(s); }
// The byte constructors take an unsigned length, so the size_t is narrowed once here.
unsigned Len(const Bytes& b) { return static_cast<unsigned>(b.size()); }

std::shared_ptr<IOModeDescriptorSync> Sync(float freq, float phase) {
  auto s = std::make_shared<IOModeDescriptorSync>();
  s->syncFreq = freq;
  s->phaseShift = phase;
  return s;
}

// ---------------------------------------------------------------------------
// Common-mode descriptors

TEST(IOCommonDescriptor, GatewaySyncWire) {
  uint8_t buffer[16] = {};
  // The buffer is prefilled with 0xEE so that the zeros expected below must have been written and
  // cannot be leftovers.
  std::fill(std::begin(buffer), std::end(buffer), 0xEE);
  ByteWriter w(buffer, sizeof buffer, "test");
  // Moves the writer to position 10, which shows that Encode continues where the writer stands; 4
  // more bytes bring it to 14.
  w.Zeros(10);
  IOCommonDescriptorAdvGWSync().Encode(w);
  EXPECT_EQ(w.Position(), 14u);
  EXPECT_EQ(Bytes(buffer + 10, buffer + 14), Bytes(4, 0));

  IOCommonDescriptorAdvGWSync s;
  s.syncRev = 1;
  s.syncReserved = 2;
  s.select6v6Over5v = true;
  // The ID byte is 0, then syncRev goes into the top 3 bits and syncReserved into the low 5: 1 <<
  // 5 | 2 = 0x22. The flag is bit 0 of the next byte and the last byte is 0.
  EXPECT_EQ(BytesOf(s), (Bytes{0x00, 0x22, 0x01, 0x00}));

  s.syncRev = 9;  // only 3 and 5 bits reach the wire; the record keeps the numbers
  s.syncReserved = 33;
  // 9 & 7 = 1 and 33 & 31 = 1, which gives 1 << 5 | 1 = 0x21. Masking keeps an oversized value
  // from spilling into the neighbouring field.
  EXPECT_EQ(BytesOf(s), (Bytes{0x00, 0x21, 0x01, 0x00}));
  EXPECT_NE(N(s.ToString()).find("--syncRev=9 --syncReserved=33"), std::string::npos);
}

TEST(IOCommonDescriptor, GatewaySyncReadBack) {
  // The content starts after the ID byte, so it is 3 bytes where Encode writes 4. In the second
  // row 0xE5 is 111 00101 in binary, which splits into 7 and 5.
  const struct {
    Bytes content;
    uint8_t rev, reserved;
    bool select;
  } rows[] = {
      {{0x22, 0x01, 0x00}, 1, 2, true},
      {{0xE5, 0x00, 0x00}, 7, 5, false},
      {{0x00, 0xFF, 0xFF}, 0, 0, true},
  };
  for (const auto& row : rows) {
    const IOCommonDescriptorAdvGWSync s(row.content.data(), 3);
    EXPECT_EQ(s.GetCommonModeID(), IOCommonModeID::AdvGWSync);
    EXPECT_EQ(s.GetDescrLength(), 3u);
    EXPECT_EQ(s.syncRev, row.rev);
    EXPECT_EQ(s.syncReserved, row.reserved);
    EXPECT_EQ(s.select6v6Over5v, row.select);
  }
  // Other bits of the flags byte and the last byte are written back as 0.
  const Bytes noisy = {0x00, 0xFF, 0xFF};
  EXPECT_EQ(BytesOf(IOCommonDescriptorAdvGWSync(noisy.data(), 3)), (Bytes{0x00, 0x00, 0x01, 0x00}));

  test::LogCapture log;
  // The second byte would set the flag, but with 2 of 3 bytes present nothing is decoded and the
  // defaults stay.
  const IOCommonDescriptorAdvGWSync shortOne(noisy.data(), 2);
  EXPECT_FALSE(shortOne.select6v6Over5v);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_descrLength < descrLength: 2 < 3"});
}

TEST(IOCommonDescriptor, ProbeAndText) {
  // The length depends on the ID alone and does not include the ID byte; IDs without a known
  // layout give 0.
  EXPECT_EQ(IOCommonDescriptor(IOCommonModeID::AdvGWSync).GetDescrLength(), 3u);
  EXPECT_EQ(IOCommonDescriptor(IOCommonModeID::None).GetDescrLength(), 0u);
  EXPECT_EQ(IOCommonDescriptor(IOCommonModeID(5)).GetDescrLength(), 0u);
  // 0x80 marks a common entry and the rest is the ID, here 4. The probe keeps an ID it does not
  // know, so the caller can report it.
  const uint8_t kindAndFour = 0x84;
  EXPECT_EQ(IOCommonDescriptor(&kindAndFour, 1).GetCommonModeID(), IOCommonModeID(4));
  {
    test::LogCapture log;
    // With length 0 the pointer is not read, so null is accepted; the result is None and one log
    // line.
    EXPECT_EQ(IOCommonDescriptor(nullptr, 0).GetCommonModeID(), IOCommonModeID::None);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"_ioLength=0 < 1"});
  }
  const std::string def =
      "IOCommonDescriptorAdvGWSync --commonID=0 --syncRev=0 --syncReserved=0"
      " --select6v6Over5v=false";
  EXPECT_EQ(N(IOCommonDescriptorAdvGWSync().ToString()), def);
  EXPECT_EQ(N(IOCommonDescriptorAdvGWSync(L"").ToString()), def);
  EXPECT_EQ(N(IOCommonDescriptorAdvGWSync(L"IOCommonDescriptorAdvGWSync").ToString()), def);
  // The leading word is not checked against the class name; only the keys count.
  const IOCommonDescriptorAdvGWSync t(L"x --syncRev=300 --select6v6Over5v=true");
  // 300 - 256 = 44.
  EXPECT_EQ(t.syncRev, 44);  // low 8 bits of the text value
  EXPECT_TRUE(t.select6v6Over5v);
  EXPECT_EQ(IOCommonDescriptor(L"--commonID=4").GetCommonModeID(), IOCommonModeID(4));
  // A missing commonID means ID 0, the gateway synchronisation, and not None.
  EXPECT_EQ(IOCommonDescriptor(L"").GetCommonModeID(), IOCommonModeID::AdvGWSync);

  test::LogCapture log(-1);
  EXPECT_THROW(IOCommonDescriptorAdvGWSync(L"--commonID=zero"), std::runtime_error);
  ASSERT_EQ(log.Messages().size(), 1u);
  // commonID is parsed by the base class, so the message carries the base name although the
  // derived type was being built.
  EXPECT_EQ(log.Messages()[0].rfind("IOCommonDescriptor exception: ", 0), 0u);
}

// ---------------------------------------------------------------------------
// Port-specific descriptors

TEST(IOConfigurationDescriptorSpecific, SyncPortGoldenBytesAndReadBack) {
  IOConfigurationDescriptorSpecific port(3);
  port.ioSpecificDescriptors.push_back(Sync(1, 0.5f));
  const Bytes bytes = BytesOf(port);
  // Length 11, port 3, mode 2, then two big-endian floats: 0x3F800000 is 1.0 and 0x3F000000 is
  // 0.5.
  EXPECT_EQ(bytes, (Bytes{0x0B, 0x03, 0x02, 0x3F, 0x80, 0, 0, 0x3F, 0, 0, 0}));

  const IOConfigurationDescriptorSpecific back(bytes.data(), Len(bytes));
  EXPECT_EQ(back.GetIOLength(), 11);
  EXPECT_EQ(back.GetConfDescriptorType(), IOConfigurationDescriptorType::Specific);
  EXPECT_EQ(back.ioID, 3);
  ASSERT_EQ(back.ioSpecificDescriptors.size(), 1u);
  EXPECT_EQ(back.ioSpecificDescriptors[0]->ToString(), port.ioSpecificDescriptors[0]->ToString());
  EXPECT_EQ(BytesOf(back), bytes);
}

TEST(IOConfigurationDescriptorSpecific, SeveralModesInOrder) {
  // The top bit of the ID byte marks common entries, so only 7 bits are left for the port: 200 -
  // 128 = 72. Without the mask this port would read back as a common entry.
  IOConfigurationDescriptorSpecific port(200);  // kept whole, written as 72
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorTriggerInput>());
  port.ioSpecificDescriptors.push_back(nullptr);  // empty elements are skipped
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorOutput>());
  const Bytes bytes = BytesOf(port);
  ASSERT_EQ(bytes.size(), 2u + 8 + 7);
  // The length counts both header bytes: 2 + 8 + 7 = 17. The null mode adds nothing.
  EXPECT_EQ(bytes[0], 17);
  EXPECT_EQ(bytes[1], 72);
  const IOConfigurationDescriptorSpecific back(bytes.data(), Len(bytes));
  ASSERT_EQ(back.ioSpecificDescriptors.size(), 2u);
  EXPECT_EQ(back.ioSpecificDescriptors[0]->GetModeID(), IOModeID::TriggerInput);
  EXPECT_EQ(back.ioSpecificDescriptors[1]->GetModeID(), IOModeID::Output);
  // Text keeps the full ID, so text and bytes of such a port disagree.
  EXPECT_NE(N(port.ToString()).find("--ioID=200 "), std::string::npos);
}

TEST(IOConfigurationDescriptorSpecific, LengthByteCountsTheBytesWritten) {
  // A sync mode told to be mode 3 still writes its 9 bytes: the length byte
  // says 11, so whatever follows stays framed.
  IOConfigurationDescriptorSpecific port(1);
  port.ioSpecificDescriptors.push_back(
      std::make_shared<IOModeDescriptorSync>(L"IOModeDescriptorSync --modeID=3"));
  const Bytes bytes = BytesOf(port);
  ASSERT_EQ(bytes.size(), 11u);
  EXPECT_EQ(bytes[0], 11);
}

TEST(IOConfigurationDescriptorSpecific, TooManyModesAreRefused) {
  IOConfigurationDescriptorSpecific port(0);
  for (int i = 0; i < 28; ++i) port.ioSpecificDescriptors.push_back(Sync(1, 0));  // 2 + 252
  EXPECT_EQ(BytesOf(port).size(), 254u);
  port.ioSpecificDescriptors.push_back(Sync(1, 0));  // 263: no one-byte length for it
  // The byte already in the output shows whether a refused port leaves earlier data alone and adds
  // none of its own.
  Bytes out = {0x55};
  ByteWriter w(out, "test");
  // Caught by hand instead of with EXPECT_THROW because the message has to name the size, 2 + 29 *
  // 9 = 263.
  try {
    port.Encode(w);
    ADD_FAILURE() << "a port of 263 bytes was written";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("263"), std::string::npos) << e.what();
  }
  EXPECT_EQ(out, Bytes{0x55});  // nothing written
}

TEST(IOConfigurationDescriptorSpecific, AnalogModesKeepTheirModeAndEndTheList) {
  // Only the two header bytes: an ADC or DAC mode occupies none, so a port
  // that holds one reads back without modes.
  IOConfigurationDescriptorSpecific port(2);
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorADC>());
  // This mode is still written after the ADC mode, giving 2 + 0 + 9 bytes. Read back, such a port
  // would hold the sync mode only.
  port.ioSpecificDescriptors.push_back(Sync(5, 0));
  const Bytes bytes = BytesOf(port);
  EXPECT_EQ(bytes.size(), 11u);  // the ADC mode adds nothing
  EXPECT_EQ(BytesOf([] {
              IOConfigurationDescriptorSpecific p(2);
              p.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorDAC>());
              return p;
            }()),
            (Bytes{0x02, 0x02}));

  // A node that sends the mode byte of an analog mode: it is read with its
  // mode and without a log line; what follows it is not read.
  test::LogCapture log;
  // Length 12, port 2, mode byte 0 for ADC, then a complete 9-byte sync mode. The reader stops at
  // the ADC mode, so the sync mode is absent from the result even though it is well formed.
  const Bytes received = {0x0C, 0x02, 0x00, 0x02, 0x3F, 0x80, 0, 0, 0, 0, 0, 0};
  const IOConfigurationDescriptorSpecific back(received.data(), Len(received));
  ASSERT_EQ(back.ioSpecificDescriptors.size(), 1u);
  EXPECT_EQ(back.ioSpecificDescriptors[0]->GetModeID(), IOModeID::ADC);
  EXPECT_TRUE(log.Messages().empty());
}

TEST(IOConfigurationDescriptorSpecific, MalformedBytes) {
  // A list ends at the first mode that cannot be read, and the modes before it stay. In both
  // longer rows a 7-byte input mode (ID 5) comes first and is kept. An unknown ID has no known
  // length, so the reader cannot tell where the next mode would start.
  const struct {
    const char* name;
    Bytes bytes;
    size_t modes;
    std::vector<std::string> log;
  } rows[] = {
      {"one byte", {0x01}, 0, {"_ioLength=1 < 2", "_ioLength=1 < 2"}},
      {"unknown mode ends the list",
       {0x0C, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0x09, 0x05, 0},
       1,
       {"Unknown Specific Descriptor modeID"}},
      {"mode cut short is dropped",
       {0x0A, 0x00, 0x05, 0, 0, 0, 0, 0, 0, 0x06},
       1,
       {"_descrLength < descrLength: 1 < 7"}},
  };
  for (const auto& row : rows) {
    test::LogCapture log;
    const IOConfigurationDescriptorSpecific d(row.bytes.data(), Len(row.bytes));
    EXPECT_EQ(d.ioSpecificDescriptors.size(), row.modes) << row.name;
    // The length in the last row counts the mode byte: only the byte 0x06 is left where an output
    // mode needs 7. This differs from common descriptors, whose length leaves out the ID byte.
    EXPECT_EQ(log.Messages(), row.log) << row.name;
  }
}

TEST(IOConfigurationDescriptorSpecific, TextForms) {
  IOConfigurationDescriptorSpecific port(0);
  // A port without modes still prints one empty ioSpecificDescriptor, since that key is what marks
  // the text as a port. Without it the text would be read as a common entry.
  EXPECT_EQ(N(port.ToString()),
            "IOConfigurationDescriptorSpecific --ioID=0 --ioSpecificDescriptor=\"\"");
  {
    // The empty entry keeps the kind; read back it names no mode and is skipped.
    test::LogCapture log;
    const IOConfigurationDescriptorSpecific back(port.ToString());
    EXPECT_TRUE(back.ioSpecificDescriptors.empty());
    // Text carries no length byte, so a port built from text reports 0.
    EXPECT_EQ(back.GetIOLength(), 0);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown configuration type: 7"});
    EXPECT_EQ(IOConfigurationDescriptor(port.ToString()).GetConfDescriptorType(),
              IOConfigurationDescriptorType::Specific);
  }
  port.ioID = 5;
  port.ioSpecificDescriptors.push_back(Sync(100, 0.25f));
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorADC>());
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorInput>());
  // The ADC mode appears in the text although it has no bytes on the wire, so text preserves more
  // than the encoded form does.
  EXPECT_EQ(
      N(port.ToString()),
      "IOConfigurationDescriptorSpecific --ioID=5 --ioSpecificDescriptor=\"IOModeDescriptorSync"
      " --modeID=2 --syncFreq=100 --phaseShift=0.25\" --ioSpecificDescriptor=\"IOModeDescriptorADC"
      " --modeID=0\" --ioSpecificDescriptor=\"IOModeDescriptorInput --modeID=5"
      " --lowLevelThreshold=0 --highLevelThreshold=0 --invertPolarity=false"
      " --setLowLevelThreshold=false --setHighLevelThreshold=false --enable50OhmImp=false\"");
  const IOConfigurationDescriptorSpecific back(port.ToString());
  EXPECT_EQ(back.ToString(), port.ToString());
  // Summaries are joined with a semicolon, and the ADC mode, which has none, leaves no empty slot
  // between the other two.
  EXPECT_EQ(N(back.ToSimpleString()),
            "Sync Settings: Frequency: 100 Hz, Phase Shift: 0.25 s; Input Settings: Invert"
            " Polarity: no, 50 Ohm Impedance: no");
  EXPECT_EQ(IOConfigurationDescriptorSpecific(L"--ioID=300 --ioSpecificDescriptor=\"\"").ioID, 44);
}

TEST(IOConfigurationDescriptorSpecific, BadEntriesAreSkippedAndLoggedSafely) {
  test::LogCapture log;
  const IOConfigurationDescriptorSpecific d(
      L"IOConfigurationDescriptorSpecific --ioID=1"
      L" --ioSpecificDescriptor=\"IOModeDescriptorSync --modeID=2 --syncFreq=fast\""
      L" --ioSpecificDescriptor=\"IOModeDescriptorOutput --modeID=6\""
      L" --ioSpecificDescriptor=\"--modeID=9\"");
  // The sync mode fails on its frequency and mode 9 is unknown; both are logged and only the
  // output mode between them is kept.
  ASSERT_EQ(d.ioSpecificDescriptors.size(), 1u);
  EXPECT_EQ(d.ioSpecificDescriptors[0]->GetModeID(), IOModeID::Output);
  EXPECT_TRUE(log.Contains("Unknown configuration type: 9"));
  EXPECT_TRUE(log.Contains("exception=IOModeDescriptorSync exception: "));
  EXPECT_TRUE(log.Contains(", for arguments=\"IOModeDescriptorSync --modeID=2 --syncFreq=fast\""));

  // Control characters of an entry do not reach the log raw, and a long
  // entry is cut.
  log.Clear();
  // The entry is longer than 1000 characters and fails at syncFreq. Its newline would otherwise
  // split one log record into two.
  const std::wstring entry = L"--modeID=2 --syncFreq=x\n" + std::wstring(1000, L'y');
  IOConfigurationDescriptorSpecific(L"--ioSpecificDescriptor=\"" + entry + L"\"");
  // Two lines: the mode's own parse failure and the skipped entry.
  const auto lines = log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& l : lines) {
    EXPECT_EQ(l.text.find('\n'), std::string::npos);
    // The newline has to show up as a backslash and the letter n, with the text after it still
    // present.
    EXPECT_NE(l.text.find("x\\nyyy"), std::string::npos);
    // Below the 1000 characters of the tail alone, so this fails if the entry is logged uncut.
    EXPECT_LT(l.text.size(), 900u);
  }
  EXPECT_NE(lines[1].text.find("exception=IOModeDescriptorSync exception: "), std::string::npos);
}

TEST(IOConfigurationDescriptorSpecific, MalformedTextFailsWithTheBasePrefixFirst) {
  test::LogCapture log(-1);
  try {
    // This text has two errors, a bad ioID and a key without a value. The base class parses first,
    // so its error is the one reported and ioID is not reached.
    IOConfigurationDescriptorSpecific d(L"--ioID=abc --ioCommonDescriptor");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("IOConfigurationDescriptor exception: ", 0), 0u);
  }
  try {
    // With only ioID wrong the base class succeeds, and the derived class reports the error under
    // its own name.
    IOConfigurationDescriptorSpecific d(L"--ioID=abc");
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("IOConfigurationDescriptorSpecific exception: ", 0), 0u);
  }
}

// ---------------------------------------------------------------------------
// Common descriptors

TEST(IOConfigurationDescriptorCommon, WireAndText) {
  IOConfigurationDescriptorCommon empty;
  // Without a descriptor nothing is written, not even the two header bytes, so an empty common
  // entry vanishes from the wire.
  EXPECT_TRUE(BytesOf(empty).empty());
  EXPECT_EQ(N(empty.ToString()), "IOConfigurationDescriptorCommon");

  IOConfigurationDescriptorCommon common;
  common.ioCommonDescriptor = std::make_shared<IOCommonDescriptorAdvGWSync>();
  const Bytes bytes = BytesOf(common);
  // Length 5, then the common bit 0x80 combined with ID 0, then 3 content bytes.
  EXPECT_EQ(bytes, (Bytes{0x05, 0x80, 0x00, 0x00, 0x00}));
  EXPECT_EQ(N(common.ToString()),
            "IOConfigurationDescriptorCommon --ioCommonDescriptor=\"IOCommonDescriptorAdvGWSync"
            " --commonID=0 --syncRev=0 --syncReserved=0 --select6v6Over5v=false\"");
  EXPECT_TRUE(common.ToSimpleString().empty());

  const IOConfigurationDescriptorCommon back(bytes.data(), Len(bytes));
  // The length comes from the byte that was read; the text-built object at the end of this test
  // reports 0.
  EXPECT_EQ(back.GetIOLength(), 5);
  EXPECT_EQ(back.GetConfDescriptorType(), IOConfigurationDescriptorType::Common);
  ASSERT_TRUE(back.ioCommonDescriptor);
  EXPECT_EQ(BytesOf(back), bytes);
  EXPECT_EQ(IOConfigurationDescriptorCommon(common.ToString()).ToString(), common.ToString());

  // The class name alone builds a default gateway synchronisation.
  const IOConfigurationDescriptorCommon fromName(L"IOConfigurationDescriptorCommon");
  ASSERT_TRUE(fromName.ioCommonDescriptor);
  EXPECT_EQ(BytesOf(fromName), bytes);
  EXPECT_EQ(fromName.GetIOLength(), 0);
}

TEST(IOConfigurationDescriptorCommon, ShortOrUnknownContent) {
  // Lengths 2, 3 and 4 leave 0, 1 and 2 content bytes where 3 are needed. The entry still gets a
  // descriptor, but with defaults, unlike a mode cut short in a port, which is dropped.
  for (uint8_t length : {2, 3, 4}) {
    test::LogCapture log;
    // The 0xFF bytes are there in full and would show up in the fields if a partial content were
    // decoded.
    const Bytes bytes = {length, 0x80, 0xFF, 0xFF, 0xFF};
    const IOConfigurationDescriptorCommon d(bytes.data(), length);
    ASSERT_TRUE(d.ioCommonDescriptor) << int(length);
    EXPECT_EQ(BytesOf(d), (Bytes{0x05, 0x80, 0, 0, 0})) << int(length);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"_descrLength < descrLength: " +
                                                       std::to_string(length - 2) + " < 3"});
  }
  {
    test::LogCapture log;
    const Bytes bytes = {0x05, 0x84, 0, 0, 0};
    const IOConfigurationDescriptorCommon d(bytes.data(), 5);
    // No descriptor is created for an ID without a known type, so users of this pointer must allow
    // for null.
    EXPECT_FALSE(d.ioCommonDescriptor);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown commonID: 4"});
  }
  {
    test::LogCapture log;
    // The ID decides and not the class name, so this text is refused just like the bytes above.
    const IOConfigurationDescriptorCommon d(
        L"IOConfigurationDescriptorCommon --ioCommonDescriptor=\"IOCommonDescriptorAdvGWSync"
        L" --commonID=4\"");
    EXPECT_FALSE(d.ioCommonDescriptor);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown commonID: 4"});
  }
  {
    test::LogCapture log;
    // A bad value in the nested descriptor is logged and leaves the pointer null; the exception
    // does not leave the outer constructor.
    const IOConfigurationDescriptorCommon d(
        L"--ioCommonDescriptor=\"IOCommonDescriptorAdvGWSync --select6v6Over5v=maybe\"");
    EXPECT_FALSE(d.ioCommonDescriptor);
    EXPECT_TRUE(log.Contains("exception=IOCommonDescriptorAdvGWSync exception: "));
  }
}

TEST(IOConfigurationDescriptor, Probe) {
  const Bytes specific = {0x02, 0x05};
  const Bytes common = {0x05, 0x80};
  EXPECT_EQ(IOConfigurationDescriptor(specific.data(), 2).GetConfDescriptorType(),
            IOConfigurationDescriptorType::Specific);
  EXPECT_EQ(IOConfigurationDescriptor(common.data(), 2).GetConfDescriptorType(),
            IOConfigurationDescriptorType::Common);
  // The probe looks at the two header bytes only. It reports the stated length of 5 although 2
  // bytes were passed, so checking that length against the data is left to the caller.
  EXPECT_EQ(IOConfigurationDescriptor(common.data(), 2).GetIOLength(), 5);
  test::LogCapture log;
  EXPECT_EQ(IOConfigurationDescriptor(common.data(), 1).GetConfDescriptorType(),
            IOConfigurationDescriptorType::None);
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"_ioLength=1 < 2"});
  // The class name says Specific, but without an ioSpecificDescriptor key the probe answers
  // Common.
  EXPECT_EQ(IOConfigurationDescriptor(L"IOConfigurationDescriptorSpecific --ioID=1")
                .GetConfDescriptorType(),
            IOConfigurationDescriptorType::Common);
}

TEST(IOConfigurationDescriptor, MutatedBytesNeverReadOutside) {
  IOConfigurationDescriptorSpecific port(3);
  port.ioSpecificDescriptors.push_back(Sync(1, 2));
  port.ioSpecificDescriptors.push_back(std::make_shared<IOModeDescriptorTriggerOutput>());
  IOConfigurationDescriptorCommon common;
  common.ioCommonDescriptor = std::make_shared<IOCommonDescriptorAdvGWSync>();
  test::LogCapture quiet(-3);
  // Both kinds serve as starting points, so the mutations begin from a port entry as well as from
  // a common one.
  for (const Bytes& valid : {BytesOf(port), BytesOf(common)}) {
    const auto stats = test::MutateAndParse(valid, [](const uint8_t* p, size_t n) {
      const auto len = static_cast<unsigned>(n);
      // All three types parse the same bytes whatever kind the header states, so each is also
      // given entries meant for the other.
      IOConfigurationDescriptor probe(p, len);
      IOConfigurationDescriptorSpecific s(p, len);
      IOConfigurationDescriptorCommon c(p, len);
      Bytes out;
      ByteWriter w(out, "test");
      // Encoding right after decoding checks that a value taken from damaged bytes can still be
      // written without an exception.
      s.Encode(w);
      c.Encode(w);
    });
    EXPECT_EQ(stats.rejected, 0u);
  }
}

}  // namespace io_configuration_descriptor_test
}  // namespace velmora
