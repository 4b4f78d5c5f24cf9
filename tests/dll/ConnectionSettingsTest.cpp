/*
 * Tests the settings that describe how to connect: a record for each kind of link, and the
 * ConnectionSettings that holds at most one of them. Texts are parsed into records, checked, and
 * printed and parsed again. The kind of a connection follows from the link it holds, and so does
 * its name, with a separate name as fallback when there is no link. Log captures surround the
 * error cases, because some failures must be logged and others must stay silent.
 */
#include "dll/ConnectionSettings.h"

#include <gtest/gtest.h>

#include <thread>

#include "data/Utils.h"
#include "support/LogCapture.h"

namespace velmora {
namespace connection_settings_test {

TEST(LinkSettings, SerialCorrectionsAreSilent) {
  struct Case {
    const wchar_t* text;
    FlowControl flow;
    ProtocolVersion version;
  };
  // Out-of-range versions are clamped: 7 becomes V4, while 0 and -2 become V3. -1 is kept apart as
  // the value for no forced version. An unknown flow control, 2, ends up as Hardware, which is
  // also the default.
  const Case cases[] = {
      {L"SerialSettings", FlowControl::Hardware, ProtocolVersion::None},
      {L"S --forcedProtocolVersion=7", FlowControl::Hardware, ProtocolVersion::V4},
      {L"S --forcedProtocolVersion=0", FlowControl::Hardware, ProtocolVersion::V3},
      {L"S --forcedProtocolVersion=-2", FlowControl::Hardware, ProtocolVersion::V3},
      {L"S --forcedProtocolVersion=-1", FlowControl::Hardware, ProtocolVersion::None},
      {L"S --forcedProtocolVersion=3 --flowControl=0", FlowControl::None, ProtocolVersion::V3},
      {L"S --flowControl=2", FlowControl::Hardware, ProtocolVersion::None},
  };
  test::LogCapture log(3);
  for (const auto& c : cases) {
    const SerialSettings s(c.text);
    EXPECT_EQ(s.flowControl, c.flow) << utils::wstr2str(c.text);
    EXPECT_EQ(s.forcedProtocolVersion, c.version) << utils::wstr2str(c.text);
  }
  EXPECT_TRUE(log.Lines().empty());
}

TEST(LinkSettings, DefaultTexts) {
  EXPECT_EQ(SerialSettings().ToString(),
            L"SerialSettings --device='' --deviceName='' --baudrate=460800 --flowControl=1"
            L" --forcedProtocolVersion=-1");
  // Empty strings are printed as '' and must come back empty, or the second printing would differ
  // from the first.
  EXPECT_EQ(SerialSettings(SerialSettings().ToString()).ToString(), SerialSettings().ToString());
  EXPECT_EQ(EthernetSettings().ToString(),
            L"EthernetSettings --adapterName='' --macAddress='' --protocolID=47806 --gatewayID=0");
  // 47806 is 0xBABE, the form in which a later test checks the same default.
  EXPECT_EQ(EthernetSettings(EthernetSettings().ToString()).protocolID, 47806u);
  // The second argument does not set the gateway, which stays 0.
  EXPECT_EQ(EthernetSettings(L"eth0", 12).gatewayID, 0u);
  EXPECT_EQ(BLEConnSettings().ToString(),
            L"BLEConnSettings --macAddress='' --deviceName='' --payloadSize=20");
  EXPECT_EQ(BLEConnSettings(L"AA", L"n").payloadSize, 20u);
}

// Minimal concrete writer that only adds up the bytes it is given. shared_from_this works on it
// only while a shared_ptr owns the object.
struct CountingWriter : ExternalConnWriter {
  void Write(const std::vector<uint8_t>& bytes) override { written += bytes.size(); }
  size_t written = 0;
};

TEST(LinkSettings, ExternalWriterDoesNotTravelAsText) {
  auto writer = std::make_shared<CountingWriter>();
  const ExternalConnSettings s(L"pipe 1", writer);
  EXPECT_EQ(s.ToString(), L"ExternalConnSettings --name='pipe 1'");
  const ExternalConnSettings r(s.ToString());
  EXPECT_EQ(r.name, L"pipe 1");
  // A live object cannot be rebuilt from text, so writer and reader are null after parsing and
  // have to be supplied again.
  EXPECT_EQ(r.writer, nullptr);
  EXPECT_EQ(r.reader, nullptr);

  // A copy of a writer is not owned by its source's pointer.
  const CountingWriter copy(*writer);
  EXPECT_EQ(writer->shared_from_this(), writer);
  // The copy lives on the stack with no shared_ptr owning it, and the standard library throws
  // bad_weak_ptr in that case.
  EXPECT_THROW((void)copy.shared_from_this(), std::bad_weak_ptr);
}

TEST(ConnectionSettings, QuotesInDescriptionsSurviveNesting) {
  // Holds both kinds of quote and a backslash, the characters that could end or alter a quoted
  // value.
  const std::wstring tricky = L"USB \"Serial\" it's \\ here";
  ConnectionSettings c(L"/dev/ttyUSB0", ConnectionType::Serial);
  c.Link<SerialSettings>().deviceName = tricky;
  c.lastOpened = L"Mon 'x'";
  // One level of quoting is checked first; the full record below then quotes this whole text again
  // as the value of serialSettings.
  const SerialSettings direct(c.Link<SerialSettings>().ToString());
  EXPECT_EQ(direct.deviceName, tricky);
  const ConnectionSettings r(c.ToString());
  EXPECT_EQ(r.Link<SerialSettings>().deviceName, tricky);
  EXPECT_EQ(r.lastOpened, c.lastOpened);
  EXPECT_EQ(r.ToString(), c.ToString());
}

TEST(ConnectionSettings, NameAndTypeConstructorFillsThatLink) {
  struct Case {
    ConnectionType type;
    std::wstring expectedName;
  };
  for (const auto& c :
       {Case{ConnectionType::Serial, L"COM3"}, Case{ConnectionType::Ethernet, L"COM3"},
        Case{ConnectionType::External, L"COM3"}, Case{ConnectionType::BLE, L"COM3"}}) {
    // The name goes into the field that identifies the link, such as device or macAddress, and
    // GetName reads it from there.
    const ConnectionSettings s(L"COM3", c.type);
    EXPECT_EQ(s.GetConnectionType(), c.type);
    EXPECT_EQ(s.GetName(), c.expectedName);
    // Written and read back: same port name and type, the fallback name empty.
    const ConnectionSettings r(s.ToString());
    // Links that are not held are printed with their defaults, so parsing must pass over those
    // with an empty name; otherwise a BLE record could come back as Serial.
    EXPECT_EQ(r.GetName(), L"COM3");
    EXPECT_EQ(r.GetConnectionType(), c.type);
    EXPECT_TRUE(r.name.empty());
  }
  const ConnectionSettings eth(L"eth0", ConnectionType::Ethernet);
  EXPECT_EQ(eth.Link<EthernetSettings>().protocolID, 0xBABEu);
  EXPECT_TRUE(eth.Link<EthernetSettings>().macAddress.empty());
}

TEST(ConnectionSettings, UnknownTypeIsLoggedAndLeavesNoLink) {
  test::LogCapture log(-1);
  const ConnectionSettings s(L"x", static_cast<ConnectionType>(9));
  EXPECT_EQ(log.Messages(), std::vector<std::string>{"Unknown connectionType: 9"});
  // 9 matches no kind of link, so the type stays Unset and the given name survives as the
  // fallback.
  EXPECT_EQ(s.GetConnectionType(), ConnectionType::Unset);
  EXPECT_EQ(s.GetName(), L"x");
  // A missing link shows in three ways: LinkIf gives null, LinkOr gives an empty record, and Link
  // throws.
  EXPECT_EQ(s.LinkIf<SerialSettings>(), nullptr);
  EXPECT_TRUE(s.LinkOr<SerialSettings>().device.empty());
  try {
    (void)s.Link<SerialSettings>();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ConnectionSettings: the link is of another kind");
  }
}

TEST(ConnectionSettings, TypeResolution) {
  // Text: the first named link wins; none named is an error that is not logged.
  struct Case {
    const wchar_t* text;
    ConnectionType type;
    const wchar_t* name;
  };
  // First means the parser's own order, not the position in the text: the second row writes the
  // BLE link before the external one and still gets External.
  const Case cases[] = {
      {L"C --serialSettings=\"S --device=COM1\" --bleConnSettings=\"B --macAddress=AA\"",
       ConnectionType::Serial, L"COM1"},
      {L"C --bleConnSettings=\"B --macAddress=AA\" --externalConnSettings=\"E --name=p\"",
       ConnectionType::External, L"p"},
      {L"C --bleConnSettings=\"B --macAddress=AA\"", ConnectionType::BLE, L"AA"},
      {L"C --ethernetSettings=\"E --adapterName=eth0\"", ConnectionType::Ethernet, L"eth0"},
  };
  for (const auto& c : cases) {
    const ConnectionSettings s(c.text);
    EXPECT_EQ(s.GetConnectionType(), c.type) << utils::wstr2str(c.text);
    EXPECT_EQ(s.GetName(), c.name);
  }
  // A text without a link throws but must not log, unlike a malformed number, which does both.
  test::LogCapture log(3);
  try {
    ConnectionSettings s(L"ConnectionSettings");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "SerialSettingsConnectionSettings: no valid connection type provided");
  }
  EXPECT_TRUE(log.Lines().empty());

  // The kind is the link's: a fallback name makes no link, a link set later
  // is the kind, and an emptied name keeps it.
  ConnectionSettings d;
  EXPECT_EQ(d.GetConnectionType(), ConnectionType::Unset);
  EXPECT_EQ(d.GetName(), L"");
  d.name = L"fallback";
  EXPECT_EQ(d.GetName(), L"fallback");
  EXPECT_EQ(d.GetConnectionType(), ConnectionType::Unset);
  d.link = BLEConnSettings(L"AA", L"");
  // The fallback name is still set, but the link's own name now takes precedence.
  EXPECT_EQ(d.GetName(), L"AA");
  EXPECT_EQ(d.GetConnectionType(), ConnectionType::BLE);
  d.link = SerialSettings(L"COM9", 460800, FlowControl::Hardware, L"", ProtocolVersion::None);
  EXPECT_EQ(d.GetName(), L"COM9");
  EXPECT_EQ(d.GetConnectionType(), ConnectionType::Serial);
  d.Link<SerialSettings>().device.clear();
  EXPECT_EQ(d.GetConnectionType(), ConnectionType::Serial);
  // The device is empty but the link exists, so GetName returns the empty name and not the
  // fallback.
  EXPECT_EQ(d.GetName(), L"");

  // Of a text naming several links only the first is kept: the others are
  // written back as their defaults.
  const ConnectionSettings both(
      L"C --serialSettings=\"S --device=COM1\" --bleConnSettings=\"B --macAddress=AA\"");
  EXPECT_EQ(both.LinkIf<BLEConnSettings>(), nullptr);
  // The dropped BLE link is printed with an empty address, and parsing that text again still finds
  // COM1.
  EXPECT_EQ(ConnectionSettings(both.ToString()).GetName(), L"COM1");
  EXPECT_NE(both.ToString().find(L"--bleConnSettings=\"BLEConnSettings --macAddress=''"),
            std::wstring::npos)
      << utils::wstr2str(both.ToString());
}

TEST(ConnectionSettingsConcurrent, SharedRecordReadsAlike) {
  // Run under the thread sanitizer, this shows the const getters are
  // race-free on a shared record.
  ConnectionSettings s;
  s.link = ExternalConnSettings(L"pipe", nullptr);
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and nothing reallocates
  // under the references.
  std::vector<ConnectionType> seen(4);
  for (size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&s, &seen, i] {
      // Odd threads ask for the type and even ones for the name; a wrong name is recorded as
      // Unset, so it fails the check after the joins.
      seen[i] = i % 2 ? s.GetConnectionType()
                      : (s.GetName() == L"pipe" ? ConnectionType::External : ConnectionType::Unset);
    });
  }
  for (auto& t : threads) t.join();
  for (auto t : seen) EXPECT_EQ(t, ConnectionType::External);
}

TEST(ConnectionSettings, DefaultsTravelAndErrors) {
  const ConnectionSettings s(L"C --serialSettings=\"S --device=COM1\"");
  // The text does not mention paddingMultiple, so the default of 4 remains; the next check shows
  // that the default is also printed.
  EXPECT_EQ(s.paddingMultiple, 4u);
  EXPECT_NE(
      ConnectionSettings(L"x", ConnectionType::Serial).ToString().find(L" --paddingMultiple=4 "),
      std::wstring::npos);

  test::LogCapture log(-1);
  try {
    ConnectionSettings bad(L"C --sourceID=abc --serialSettings=\"S --device=COM1\"");
    FAIL();
  } catch (const std::runtime_error& e) {
    // Searching backwards from position 0 can only match at the start, so this checks the prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(std::string(e.what()).rfind("ConnectionSettings exception: ", 0), 0u);
  }
  try {
    ConnectionSettings bad(L"C --serialSettings=\"S --device=COM1 --baudrate=fast\"");
    FAIL();
  } catch (const std::runtime_error& e) {
    // The error of a nested link keeps its own prefix; the outer record does not put its own in
    // front.
    EXPECT_EQ(std::string(e.what()).rfind("SerialSettings exception: ", 0), 0u);
  }
  // Two failures give two lines: the nested error is logged once, by SerialSettings, and not again
  // by the outer record. The size check must stop the test on failure, since the next statement
  // indexes the second line.
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_NE(log.Lines()[1].text.find(
                "velmora::SerialSettings::SerialSettings: SerialSettings exception: "),
            std::string::npos);
}

}  // namespace connection_settings_test
}  // namespace velmora
