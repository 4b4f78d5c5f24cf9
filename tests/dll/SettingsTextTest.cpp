// Text faces of the settings records: round trips, silent clamps, error
// prefixes and log thresholds, and the deliberate differences between a
// record's constructor defaults and its text defaults.
#include <gtest/gtest.h>

#include <boost/program_options.hpp>
#include <functional>
#include <sstream>

#include "data/Utils.h"
#include "dll/CalibrationSettings.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/OrientationSettings.h"
#include "dll/SocketSettings.h"
#include "support/LogCapture.h"

namespace velmora {
namespace settings_text_test {

using Reparse = std::function<std::wstring(const std::wstring&)>;

// Turns a record type into a plain function, so rows for unrelated types fit in one table. The
// text goes through R's text constructor and straight back out through ToString; an exception from
// the constructor passes on to the caller.
template <class R>
Reparse reparse() {
  return [](const std::wstring& t) { return R(t).ToString(); };
}

// One case of the round trip: read(written) has to equal expected. For a lossless record the two
// texts are the same; for a record that is corrected or rounded on reading they differ.
struct RoundTrip {
  const char* name;
  std::wstring written;   // ToString of a record with non-default values
  std::wstring expected;  // ToString of the record read back from it
  Reparse read;
};

// Row for a record that must survive unchanged. The comparison is between texts, so a field takes
// part only through what ToString writes for it.
template <class R>
RoundTrip same(const char* name, const R& r) {
  return {name, r.ToString(), r.ToString(), reparse<R>()};
}

// Builds the table from top to bottom, and later rows reuse earlier records: ble and eth become
// links of the connection rows, and file, csv, bvh, mat, v3d and info become parts of
// LogWriterSettings. Changing an early record therefore changes the later rows too.
std::vector<RoundTrip> roundTrips() {
  std::vector<RoundTrip> rows;

  // The space in the first text and the mix of single and double quotes in the fourth argument
  // exercise the quoting: each text has to come back as one value with its quotes intact.
  rows.push_back(same("SerialSettings", SerialSettings(L"/dev/tty 1", 115200, FlowControl::None,
                                                       L"it's \"x\"", ProtocolVersion::V3)));
  EthernetSettings eth(L"eth0", 1234);
  eth.macAddress = L"0011223344AA";
  eth.gatewayID = 77;
  rows.push_back(same("EthernetSettings", eth));
  rows.push_back(same("ExternalConnSettings", ExternalConnSettings(L"pipe", nullptr)));
  BLEConnSettings ble(L"AA:BB", L"node 5");
  ble.payloadSize = 244;
  rows.push_back(same("BLEConnSettings", ble));
  ConnectionSettings conn(L"COM7", ConnectionType::Serial);
  conn.reliableUnrouted = false;
  conn.sourceID = 3;
  conn.maxDataBuffer = 500;
  conn.lastOpened = L"2024-01-02 10:00";
  conn.paddingMultiple = 0;
  conn.reconnectInterval = 5;
  conn.keepAliveInterval = 9;
  rows.push_back(same("ConnectionSettings", conn));
  // The same options over each other kind of link, with non-default values.
  ConnectionSettings overBle = conn;
  // The copy keeps the options set on conn and swaps only the link, so a failure in this row but
  // not in the serial one points at how the link is written or read.
  overBle.link = ble;
  rows.push_back(same("ConnectionSettings, Bluetooth LE link", overBle));
  ConnectionSettings overEthernet = conn;
  overEthernet.link = eth;
  rows.push_back(same("ConnectionSettings, Ethernet link", overEthernet));

  rows.push_back(
      same("SocketSettings", SocketSettings(L"host.example", 7000, MessageType::Binary, 3)));
  rows.push_back(
      same("StreamFilter", StreamFilter(SamplingType::MotionADC, false, true, false, true)));

  LogColumns cols;
  cols.SetAllDefaults();
  // A negative value has to be read back as a value, with its minus sign not taken for the start
  // of another option.
  cols.adc = -6;
  cols.statusRaw = true;
  rows.push_back(same("LogColumns", cols));

  // Backslashes, a space and a text starting with a dash are all characters that a command line
  // style parser could treat as syntax.
  LogWriterFileSettings file(true, L"C:\\logs\\a b.csv", ExistBehaviour::DateTimeUTC, L"-x",
                             LogFileType::MAT);
  file.maxFileSize = -1;
  file.maxDuration = 3600;
  file.useFlashCreateDate = true;
  rows.push_back(same("LogWriterFileSettings", file));

  LogWriterSourceInfo info;
  // Larger than 32 bits can hold, so a parser that narrowed the number would change the text.
  info.createDate = 1700000000123;
  info.description = L"walk 'outdoor'";
  info.originalFilename = L"flash.vmlog";
  rows.push_back(same("LogWriterSourceInfo", info));

  LogWriterCSVSettings csv(true, 1, cols, true, true, false, false);
  csv.includeAllConfigurations = true;
  rows.push_back(same("LogWriterCSVSettings", csv));

  BVHJoint hip(L"Hip", 3, 0, 0);
  // These numbers have no more than six significant digits, so the text carries them exactly; the
  // rounding row further down shows what happens to longer ones.
  hip.SetOffset(0.1, -0.2, 1.25);
  hip.SetPosition(1, 2, 3);
  rows.push_back(same("BVHJoint", hip));
  LogWriterBVHSettings bvh;
  // Each joint travels as its own BVHJoint option, so the list also checks that a repeated option
  // keeps all its values and their order.
  bvh.bvhJoints = {hip, BVHJoint(L"Knee", 4, 3, 0), BVHJoint(L"Toe", 0, 4, 1)};
  rows.push_back(same("LogWriterBVHSettings", bvh));
  // A list without joints has to come back empty and not pick up a default joint.
  rows.push_back(same("LogWriterBVHSettings empty", LogWriterBVHSettings()));

  LogWriterMATSettings mat;
  // Above the 32-bit limit of 4294967296; cut to 32 bits it would come back as 705032704.
  mat.sampleCount = 5000000000ull;
  mat.structName = L"trial";
  mat.matCompression = false;
  mat.matVersion = 6;
  mat.columns.SetIMUDefaults();
  rows.push_back(same("LogWriterMATSettings", mat));

  LogWriterV3DSettings v3d;
  v3d.columns.SetAnalogDefaults();
  v3d.usePrevious = true;
  v3d.owner = L"LAB";
  v3d.emptyValue = L"NaN";
  v3d.enablePointRate = false;
  v3d.pointRateStartTime = 1.5;
  v3d.enableAnalogRate = true;
  v3d.analogRateStartTime = -2;
  rows.push_back(same("LogWriterV3DSettings", v3d));

  // The parts are the records built above, now wrapped once more. The quoted description in info,
  // for example, sits inside the quoted sourceInfo text, so quoting has to hold at both levels.
  LogWriterSettings writer;
  writer.fileSettings = file;
  writer.csvSettings = csv;
  writer.bvhSettings = bvh;
  writer.matSettings = mat;
  writer.v3dSettings = v3d;
  writer.sourceInfo = info;
  rows.push_back(same("LogWriterSettings", writer));
  // Columns nested two levels deep survive.
  rows.push_back(same("LogWriterSettings default", LogWriterSettings()));

  ValidateFileSettings validate;
  validate.validateHeader = false;
  validate.nodeID = 12;
  validate.hardwareType = 64;
  rows.push_back(same("ValidateFileSettings", validate));
  LogReaderSettings reader(L"run.vmlog", 0, false, LogFileType::CSV);
  reader.maxDataBuffer = 100;
  reader.writeReplay = true;
  // Nests the record that the ValidateFileSettings row already checks alone, so a failure only
  // here concerns the nesting.
  reader.validateSettings = validate;
  rows.push_back(same("LogReaderSettings", reader));
  rows.push_back(
      same("LogReaderSettings fields", LogReaderSettings(L"x.csv", 0, false, LogFileType::ByName)));

  rows.push_back(
      same("CalibrationSettings", CalibrationSettings(L"C:\\data\\it's \"cal\".csv", 50, false,
                                                      true, false, 1.5, 0.2, 40, 9.81, 0.5, 300)));
  OrientationSettings orientation;
  orientation.algorithm = 3;
  orientation.vqfSettings.tauMag = 12;
  rows.push_back(same("OrientationSettings", orientation));

  // The documented exceptions to an exact round trip.
  {
    // An empty text whose option default is not empty comes back as that default.
    LogWriterV3DSettings v;
    // owner is the only field changed, so once it falls back to its default the whole text equals
    // that of a fresh record.
    v.owner.clear();
    rows.push_back({"V3D empty owner", v.ToString(), LogWriterV3DSettings().ToString(),
                    reparse<LogWriterV3DSettings>()});
    LogWriterMATSettings m;
    // Same case as the owner above: the empty name comes back as 'velmora', the text default that
    // MatWritesColumnsLast also expects.
    m.structName.clear();
    rows.push_back({"MAT empty structName", m.ToString(), LogWriterMATSettings().ToString(),
                    reparse<LogWriterMATSettings>()});
  }
  {
    // More than six significant digits are rounded.
    BVHJoint j;
    // Written with six significant digits, 1.23456789 becomes 1.23457. The expected row starts
    // from 1.23457 itself, which gives the same text.
    j.offsetX = 1.23456789;
    BVHJoint rounded = j;
    rounded.offsetX = 1.23457;
    rows.push_back({"BVHJoint rounding", j.ToString(), rounded.ToString(), reparse<BVHJoint>()});
  }
  {
    // Values the text constructor corrects, given through field constructors.
    LogWriterFileSettings f(false, L"", static_cast<ExistBehaviour>(9), L"",
                            static_cast<LogFileType>(8));
    // The field constructor accepts the values 9 and 8 as they are, and reading the text back
    // limits them. They end at the highest accepted values, DateTimeUTC (4) and V3D (5), the same
    // limits SilentClamps checks through text.
    LogWriterFileSettings capped = f;
    capped.existBehaviour = ExistBehaviour::DateTimeUTC;
    capped.logFileType = LogFileType::V3D;
    rows.push_back({"LogWriterFileSettings caps", f.ToString(), capped.ToString(),
                    reparse<LogWriterFileSettings>()});
  }
  return rows;
}

TEST(SettingsText, RoundTrips) {
  for (const auto& row : roundTrips()) {
    // Names the row in every failure below, because all the rows share the one EXPECT line.
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.read(row.written), row.expected) << utils::wstr2str(row.written);
  }
}

// A record built without text starts with includeInfo 2 and a filled versionInfo, while one read
// from text that omits them gets 0 and an empty string. Making the two defaults agree would change
// what a short text means.
TEST(SettingsText, ConstructorAndTextDefaultsDifferOnPurpose) {
  EXPECT_EQ(LogWriterCSVSettings().includeInfo, 2u);
  EXPECT_EQ(LogWriterCSVSettings(L"LogWriterCSVSettings").includeInfo, 0u);

  const std::wstring version = LogWriterSourceInfo().versionInfo;
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. The same idiom is used for the error messages and captions below.
  EXPECT_EQ(version.rfind(L"Velmora", 0), 0u) << utils::wstr2str(version);
  // The release number is pinned here, so it has to be changed together with the library's
  // version.
  EXPECT_NE(version.find(L" v3.7.1"), std::wstring::npos) << utils::wstr2str(version);
  EXPECT_EQ(version.back(), L')');
  EXPECT_TRUE(LogWriterSourceInfo(L"LogWriterSourceInfo").versionInfo.empty());

  // A bundle read from its class name alone differs from the default bundle
  // in exactly those two fields.
  const LogWriterSettings parsed(L"LogWriterSettings");
  // Starts from the constructor defaults and resets just the two fields, so a third field with
  // differing defaults would break the comparison below.
  LogWriterSettings expected;
  expected.csvSettings.includeInfo = 0;
  expected.sourceInfo.versionInfo.clear();
  EXPECT_EQ(parsed.ToString(), expected.ToString());
  // Confirms that the two kinds of default really differ, so the equality above is not met by
  // identical bundles.
  EXPECT_NE(parsed.ToString(), LogWriterSettings().ToString());

  // A default bundle written and read back is equal, versionInfo included.
  EXPECT_EQ(LogWriterSettings(LogWriterSettings().ToString()).sourceInfo.versionInfo, version);
}

// Numbers above the accepted range are lowered to its top without an exception or a log line,
// while numbers within it stay as given: includeInfo 5 becomes 2, but 1 stays 1.
TEST(SettingsText, SilentClamps) {
  struct Clamp {
    const char* name;
    // Parses the text into a fresh record and returns one member widened to int64_t, so that
    // numbers and enums share one table.
    std::function<int64_t(const std::wstring&)> field;
    const wchar_t* text;
    int64_t expected;
  };
  // Brace initialization rejects narrowing, so a member whose type does not fit in int64_t stops
  // the build instead of being cut. The enum members below need the explicit cast first.
  auto csvInfo = [](const std::wstring& t) { return int64_t{LogWriterCSVSettings(t).includeInfo}; };
  auto fileType = [](const std::wstring& t) {
    return int64_t{static_cast<uint32_t>(LogWriterFileSettings(t).logFileType)};
  };
  auto exist = [](const std::wstring& t) {
    return int64_t{static_cast<uint32_t>(LogWriterFileSettings(t).existBehaviour)};
  };
  auto readerType = [](const std::wstring& t) {
    return int64_t{static_cast<uint32_t>(LogReaderSettings(t).logFileType)};
  };
  auto message = [](const std::wstring& t) {
    return int64_t{static_cast<uint32_t>(SocketSettings(t).messageType)};
  };
  auto samples = [](const std::wstring& t) {
    return int64_t{static_cast<uint32_t>(StreamFilter(t).forwardSamples)};
  };
  auto matVersion = [](const std::wstring& t) {
    return int64_t{LogWriterMATSettings(t).matVersion};
  };
  // The leading x stands where the class name normally does; the rows still parse, so that word is
  // not checked. One text with both logFileType=9 and existBehaviour=7 serves two rows and shows
  // that each limit applies within the same parse, giving 5 and 4.
  const Clamp cases[] = {
      {"includeInfo 5", csvInfo, L"x --includeInfo=5", 2},
      {"includeInfo 1", csvInfo, L"x --includeInfo=1", 1},
      {"logFileType 9", fileType, L"x --logFileType=9 --existBehaviour=7", 5},
      {"existBehaviour 7", exist, L"x --logFileType=9 --existBehaviour=7", 4},
      {"existBehaviour 3", exist, L"x --existBehaviour=3", 3},
      {"reader type 12", readerType, L"x --logFileType=12", 5},
      {"reader type 2", readerType, L"x --logFileType=2", 2},
      {"messageType 2", message, L"x --messageType=2", 1},
      {"messageType 0", message, L"x --messageType=0", 0},
      {"forwardSamples 9", samples, L"x --forwardSamples=9", 5},
      {"forwardSamples 3", samples, L"x --forwardSamples=3", 3},
      // Not limited at all.
      {"matVersion 100", matVersion, L"x --matVersion=100", 100},
      {"matVersion 0", matVersion, L"x --matVersion=0", 0},
  };
  // Level 3 lies above the levels -1 and 0 at which the parse errors in the next test are logged,
  // so an empty capture means that not even those were written.
  test::LogCapture log(3);
  for (const auto& c : cases) {
    EXPECT_EQ(c.field(c.text), c.expected) << c.name;
  }
  EXPECT_TRUE(log.Lines().empty());
}

// The variable needs its name: a bare R(t); would be parsed as a declaration of a new t and not as
// a construction from the text.
template <class R>
std::function<void(const std::wstring&)> construct() {
  return [](const std::wstring& t) { R r(t); };
}

// Every text here must be refused with a runtime_error whose message starts with the name of the
// record that failed, and that message must be logged exactly once at the level given in the row.
TEST(SettingsText, ErrorPrefixesAndThresholds) {
  struct ErrorRow {
    std::function<void(const std::wstring&)> construct;
    const wchar_t* text;
    // For a nested record this is the inner record's prefix, even though the outer constructor was
    // the one called.
    std::string prefix;
    // Lowest capture level at which the error shows up. The connection records and
    // OrientationSettings use -1, the others 0.
    int threshold;
  };
  // The rows cover different ways to fail: a value of the wrong type, an option without its value,
  // an option given twice, and a missing required one. In the last CalibrationSettings row
  // maxBurst=10 is a good number, but logfile is absent.
  const ErrorRow rows[] = {
      {construct<SerialSettings>(), L"S --baudrate=fast", "SerialSettings exception: ", -1},
      {construct<EthernetSettings>(), L"E --protocolID=-", "EthernetSettings exception: ", -1},
      {construct<ExternalConnSettings>(), L"E --name", "ExternalConnSettings exception: ", -1},
      {construct<BLEConnSettings>(), L"B --payloadSize=1 --payloadSize=2",
       "BLEConnSettings exception: ", -1},
      {construct<ConnectionSettings>(), L"C --logThread=perhaps",
       "ConnectionSettings exception: ", -1},
      {construct<SocketSettings>(), L"S --port=http", "SocketSettings exception: ", 0},
      {construct<StreamFilter>(), L"S --forwardState=2", "StreamFilter exception: ", 0},
      {construct<LogColumns>(), L"L --adc=four", "LogColumns exception: ", 0},
      {construct<LogWriterFileSettings>(), L"L --maxFileSize=1k",
       "LogWriterFileSettings exception: ", 0},
      {construct<LogWriterSourceInfo>(), L"L --createDate=today",
       "LogWriterSourceInfo exception: ", 0},
      {construct<LogWriterCSVSettings>(), L"L --perNode=si", "LogWriterCSVSettings exception: ", 0},
      // The nested record's own error, logged by its own constructor.
      {construct<LogWriterCSVSettings>(), L"L --columns=\"LogColumns --ima=x\"",
       "LogColumns exception: ", 0},
      {construct<BVHJoint>(), L"B --posX=up", "BVHJoint exception: ", 0},
      {construct<LogWriterBVHSettings>(), L"L --BVHJoint", "LogWriterBVHSettings exception: ", 0},
      {construct<LogWriterMATSettings>(), L"L --sampleCount=-",
       "LogWriterMATSettings exception: ", 0},
      {construct<LogWriterV3DSettings>(), L"L --pointRateStartTime=t",
       "LogWriterV3DSettings exception: ", 0},
      {construct<LogWriterSettings>(), L"L --fileSettings", "LogWriterSettings exception: ", 0},
      {construct<LogWriterSettings>(), L"L --matSettings=\"M --matVersion=x\"",
       "LogWriterMATSettings exception: ", 0},
      {construct<ValidateFileSettings>(), L"V --nodeID=n", "ValidateFileSettings exception: ", 0},
      {construct<LogReaderSettings>(), L"L --readInterval=1.5", "LogReaderSettings exception: ", 0},
      {construct<LogReaderSettings>(), L"L --validateSettings=\"V --validateHeader=nope\"",
       "ValidateFileSettings exception: ", 0},
      {construct<CalibrationSettings>(), L"C --logfile=a --maxBurst=-",
       "CalibrationSettings exception: ", 0},
      {construct<CalibrationSettings>(), L"CalibrationSettings --maxBurst=10",
       "CalibrationSettings exception: ", 0},
      {construct<OrientationSettings>(), L"O --useCompass=on!",
       "OrientationSettings exception: ", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(utils::wstr2str(row.text));
    {
      // Below the threshold nothing is logged.
      test::LogCapture quiet(row.threshold - 1);
      // The exception must come even when the log level hides the message, so callers never depend
      // on logging to learn of the error.
      EXPECT_THROW(row.construct(row.text), std::runtime_error);
      EXPECT_TRUE(quiet.Lines().empty());
    }
    // The braces above ended the first capture, so this one sees a single construction and its
    // count of one is exact.
    test::LogCapture log(row.threshold);
    // A plain try block is used because the message text is needed, and EXPECT_THROW does not hand
    // out the exception.
    try {
      row.construct(row.text);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(row.prefix, 0), 0u) << e.what();
      // Guards the index on the next line. For nested records it also shows that the outer
      // constructor passes the error on without logging it a second time.
      ASSERT_EQ(log.Messages().size(), 1u);
      EXPECT_EQ(log.Messages()[0], e.what());
    }
  }
}

// Pins the exact text, including the order of options and the spelling of booleans, since texts of
// this form are stored and read back.
TEST(SettingsText, DefaultTextsOfSocketSettings) {
  EXPECT_EQ(StreamFilter().ToString(),
            L"StreamFilter --forwardSamples=0 --forwardConfig=true --forwardCommand=true"
            L" --forwardState=true --forwardProgress=false");
  // With only the class name given, every field takes its text default; unlike
  // LogWriterCSVSettings, this record's text and constructor defaults agree.
  const StreamFilter f(L"StreamFilter");
  EXPECT_TRUE(f.forwardConfig && f.forwardCommand && f.forwardState);
  EXPECT_FALSE(f.forwardProgress);
  EXPECT_EQ(f.forwardSamples, SamplingType::None);

  SocketSettings server(L"", 8080, MessageType::Text, 0);
  // An empty host is written as a pair of quotes and not left out. Four options appear here
  // although the option set counts six, so the written text is not a full list of what can be
  // parsed.
  EXPECT_EQ(server.ToString(),
            L"SocketSettings --hostname='' --port=8080 --messageType=0 --reconnectDelay=0");
  const SocketSettings back(server.ToString());
  EXPECT_TRUE(back.hostname.empty());
  EXPECT_EQ(back.port, 8080u);

  std::ostringstream help;
  help << SocketSettings::GetOptionDescription();
  EXPECT_NE(help.str().find("hostname=\"\", else remote host port"), std::string::npos);
}

// Checks the values a record gets when its text leaves the options out, so changing a default in
// an option set changes the meaning of short texts and must be matched here.
TEST(SettingsText, LogReaderAndCalibrationDefaultsFromText) {
  const LogReaderSettings r(L"LogReaderSettings");
  EXPECT_TRUE(r.logfile.empty());
  EXPECT_EQ(r.readInterval, 5000u);
  EXPECT_TRUE(r.autoRead);
  EXPECT_EQ(r.maxDataBuffer, 0u);
  EXPECT_FALSE(r.writeReplay);
  EXPECT_EQ(r.logFileType, LogFileType::ByName);
  EXPECT_TRUE(r.validateSettings.validateHeader);
  EXPECT_EQ(r.validateSettings.nodeID, 0u);
  EXPECT_EQ(r.validateSettings.hardwareType, 0u);
  // Options in their own order, not the field order.
  EXPECT_EQ(LogReaderSettings(L"a.csv", 0, false, LogFileType::CSV).ToString(),
            L"LogReaderSettings --logfile='a.csv' --autoRead=false --maxDataBuffer=0"
            L" --readInterval=0 --writeReplay=false --logFileType=2 --validateSettings=\""
            L"ValidateFileSettings --validateHeader=true --nodeID=0 --hardwareType=0\"");

  // logfile has to be present, because without it the constructor throws, as the last
  // CalibrationSettings row of the error table shows.
  const CalibrationSettings c(L"CalibrationSettings --logfile=walk.csv");
  EXPECT_EQ(c.logfile, L"walk.csv");
  EXPECT_EQ(c.maxBurst, 100u);
  EXPECT_TRUE(c.accelFilter);
  EXPECT_FALSE(c.compassFilter);
  EXPECT_TRUE(c.gyroFilter);
  EXPECT_DOUBLE_EQ(c.accelThresh, 2);
  EXPECT_DOUBLE_EQ(c.compassThresh, 0.1);
  EXPECT_DOUBLE_EQ(c.gyroThresh, 50);
  EXPECT_DOUBLE_EQ(c.accelTarget, 9.80665);
  EXPECT_DOUBLE_EQ(c.compassTarget, 0.4905);
  EXPECT_DOUBLE_EQ(c.gyroTarget, 360);

  const CalibrationResults none;
  EXPECT_EQ(none.target, 1.0);
  EXPECT_EQ(none.squaredStep, -1.0);
  EXPECT_EQ(none.scaleX * none.scaleY * none.scaleZ, 1.0);
  EXPECT_EQ(none.offsetX + none.offsetY + none.offsetZ, 0.0);
}

// The written order and the order of the option set differ: columns is the last thing in the text
// but the first option declared.
TEST(SettingsText, MatWritesColumnsLast) {
  const std::wstring t = LogWriterMATSettings().ToString();
  // The expected prefix stops just inside the nested columns text, so this test does not depend on
  // which columns LogColumns writes.
  EXPECT_EQ(t.rfind(L"LogWriterMATSettings --sampleCount=0 --structName='velmora'"
                    L" --matCompression=true --matVersion=7 --columns=\"LogColumns ",
                    0),
            0u)
      << utils::wstr2str(t);
  // Holds a reference into the description, so the object GetOptionDescription returns has to
  // outlive this statement.
  const auto& options = LogWriterMATSettings::GetOptionDescription().options();
  // Stops the test before front() could be called on an empty list.
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options.front()->long_name(), "columns");
}

// Stored settings and the console's help depend on the option sets: each is
// captioned "Allowed <Record> options" and holds one option per travelling field.
TEST(SettingsText, OptionSetCaptionsAndSizes) {
  namespace po = boost::program_options;
  struct Row {
    const po::options_description& desc;
    const char* caption;
    size_t options;
  };
  // Adding or removing an option means changing the count here. A nested record counts as one
  // option whatever it holds: LogWriterSettings has 6, one for each of its parts.
  // LogWriterBVHSettings has 1, which is repeated for each joint.
  const Row rows[] = {
      {SerialSettings::GetOptionDescription(), "Allowed SerialSettings options", 5},
      {EthernetSettings::GetOptionDescription(), "Allowed EthernetSettings options", 4},
      {ExternalConnSettings::GetOptionDescription(), "Allowed ExternalConnSettings options", 1},
      {BLEConnSettings::GetOptionDescription(), "Allowed BLEConnSettings options", 3},
      {ConnectionSettings::GetOptionDescription(), "Allowed ConnectionSettings options", 12},
      {SocketSettings::GetOptionDescription(), "Allowed SocketSettings options", 6},
      {StreamFilter::GetOptionDescription(), "Allowed StreamFilter options", 5},
      {LogColumns::GetOptionDescription(), "Allowed LogColumns options", 19},
      {LogWriterFileSettings::GetOptionDescription(), "Allowed LogWriterFileSettings options", 8},
      {LogWriterSourceInfo::GetOptionDescription(), "Allowed LogWriterSourceInfo options", 4},
      {LogWriterSettings::GetOptionDescription(), "Allowed LogWriterSettings options", 6},
      {LogReaderSettings::GetOptionDescription(), "Allowed LogReaderSettings options", 7},
      {ValidateFileSettings::GetOptionDescription(), "Allowed ValidateFileSettings options", 3},
      {LogWriterCSVSettings::GetOptionDescription(), "Allowed LogWriterCSVSettings options", 8},
      {BVHJoint::GetOptionDescription(), "Allowed BVHJoint options", 10},
      {LogWriterBVHSettings::GetOptionDescription(), "Allowed LogWriterBVHSettings options", 1},
      {LogWriterMATSettings::GetOptionDescription(), "Allowed LogWriterMATSettings options", 5},
      {LogWriterV3DSettings::GetOptionDescription(), "Allowed LogWriterV3DSettings options", 8},
      {MadgwickAlgorithmSettings::GetOptionDescription(),
       "Allowed MadgwickAlgorithmSettings options", 1},
      {ValentiAlgorithmSettings::GetOptionDescription(), "Allowed ValentiAlgorithmSettings options",
       3},
      {KalmanAlgorithmSettings::GetOptionDescription(), "Allowed KalmanAlgorithmSettings options",
       6},
      {VQFAlgorithmSettings::GetOptionDescription(), "Allowed VQFAlgorithmSettings options", 25},
      {BiasEstimationSettings::GetOptionDescription(), "Allowed BiasEstimationSettings options", 5},
      {OrientationSettings::GetOptionDescription(), "Allowed OrientationSettings options", 9},
      {CalibrationSettings::GetOptionDescription(), "Allowed CalibrationSettings options", 11},
  };
  for (const auto& r : rows) {
    std::ostringstream out;
    out << r.desc;
    // Boost prints the caption first, followed by a colon and a line break, so the caption can be
    // checked as a prefix of the printed description.
    EXPECT_EQ(out.str().rfind(std::string(r.caption) + ":\n", 0), 0u) << r.caption;
    EXPECT_EQ(r.desc.options().size(), r.options) << r.caption;
  }
}

// Help texts that callers read back literally, with the two double quotes
// standing for an empty host or an empty nested record.
TEST(SettingsText, HelpTextsWithQuotes) {
  namespace po = boost::program_options;
  struct Row {
    const po::options_description& desc;
    const char* key;
    const char* help;
  };
  // The help is compared in full, down to its punctuation, so any rewording in an option set has
  // to be repeated here.
  const Row rows[] = {
      {SocketSettings::GetOptionDescription(), "hostname",
       "hostname for remote communication, \"\" for listening socket)"},
      {SocketSettings::GetOptionDescription(), "port",
       "port for communication, either local listening port when hostname=\"\", else remote "
       "host port"},
      {StreamFilter::GetOptionDescription(), "forwardSamples",
       "forward samples over TCP connection: 0:none, 1:all, 2:velmoral, 3:ADC, 4:activity, "
       "5:velmoral+ADC"},
      {ConnectionSettings::GetOptionDescription(), "serialSettings",
       "Add serialSettings description, surround its options with \"quotes\""},
      {ConnectionSettings::GetOptionDescription(), "bleConnSettings",
       "Add bleConnSettings description, surround its options with \"quotes\""},
      {ConnectionSettings::GetOptionDescription(), "paddingMultiple",
       "number of bytes up to which to pad serial messages, e.g. 0 or 1 to disable padding, 4 "
       "for padding up to 4-byte multiple"},
      {LogWriterSettings::GetOptionDescription(), "bvhSettings",
       "Add bvhSettings description (experimental), surround its options with \"quotes\""},
      {EthernetSettings::GetOptionDescription(), "adapterName", "Name of network adapter)"},
      {ExternalConnSettings::GetOptionDescription(), "name", "name of connection"},
  };
  for (const auto& r : rows) {
    // Passing false asks for the exact option name and not an abbreviation. A missing name gives a
    // null pointer, which the ASSERT catches before the description is read.
    const auto* option = r.desc.find_nothrow(r.key, false);
    ASSERT_NE(option, nullptr) << r.key;
    EXPECT_EQ(option->description(), r.help) << r.key;
  }
}

// Type 0 picks the format from the file name, and a known explicit type wins over the name. The
// reader and the writer have to reach the same answer, so each case runs through both.
TEST(LogFileTypeUsed, ByNameAndExplicit) {
  struct Case {
    uint32_t type;
    const wchar_t* file;
    LogFileType expected;
  };
  // By name, a trailing gz, bz2 or z is dropped first and the extension before it decides,
  // ignoring case: Walk.CSV.GZ becomes Walk.CSV and gives CSV. With nothing left to go by, as in
  // archive.gz, the result is VMLog. zip is not dropped, so a.csv.zip is VMLog too, and a dot in a
  // directory name does not count.
  const Case cases[] = {
      {0, L"Walk.CSV.GZ", LogFileType::CSV},
      {0, L"Trial.CSV.gz", LogFileType::CSV},
      {0, L"data.vmlog.bz2", LogFileType::VMLog},
      {0, L"trace.mat", LogFileType::MAT},
      {0, L"archive.gz", LogFileType::VMLog},
      {0, L"nodot", LogFileType::VMLog},
      {0, L"", LogFileType::VMLog},
      {0, L"x.V3D.z", LogFileType::V3D},
      {0, L"a.bvh", LogFileType::BVH},
      {0, L"a.csv.zip", LogFileType::VMLog},
      {0, L"dir.csv/file", LogFileType::VMLog},
      {3, L"a.csv", LogFileType::BVH},
      {6, L"a.csv", LogFileType::VMLog},
      {2, L"a.mat", LogFileType::CSV},
  };
  for (const auto& c : cases) {
    // The type goes in through the field constructor, which does not limit it. That is how 6
    // reaches GetLogFileTypeUsed and falls back to VMLog; read from text it would have become 5,
    // which is V3D.
    const LogWriterFileSettings w(false, c.file, ExistBehaviour::Overwrite, L"",
                                  static_cast<LogFileType>(c.type));
    const LogReaderSettings r(c.file, 0, true, static_cast<LogFileType>(c.type));
    EXPECT_EQ(w.GetLogFileTypeUsed(), c.expected) << utils::wstr2str(c.file) << " " << c.type;
    EXPECT_EQ(r.GetLogFileTypeUsed(), c.expected) << utils::wstr2str(c.file) << " " << c.type;
  }
}

// A broken joint does not fail the whole record, unlike the other nested records, whose errors are
// passed on. B is dropped for its nodeID, A and C stay in their order, and the unknown option on A
// is ignored.
TEST(BVHSettings, BadJointIsSkippedWithOneLogLine) {
  test::LogCapture log(0);
  const LogWriterBVHSettings s(
      L"LogWriterBVHSettings --BVHJoint=\"BVHJoint --name=A --nodeID=1 --unknown=3\""
      L" --BVHJoint=\"BVHJoint --name=B --nodeID=two\" --BVHJoint=\"BVHJoint --name=C --nodeID=3"
      L" --parentID=1\"");
  // The checks below index the list, so the test must end here if the size is wrong.
  ASSERT_EQ(s.bvhJoints.size(), 2u);
  EXPECT_EQ(s.bvhJoints[0].name, L"A");
  EXPECT_EQ(s.bvhJoints[1].name, L"C");
  const auto messages = log.Messages();
  ASSERT_EQ(messages.size(), 1u);
  // The line wraps the joint's own error and also quotes the rejected text, so the faulty joint
  // can be found among many.
  EXPECT_EQ(messages[0].rfind("BVHJoint exception=BVHJoint exception: ", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find(", for arguments=\"BVHJoint --name=B --nodeID=two\""),
            std::string::npos)
      << messages[0];
}

// The two end kinds do not exclude each other: a default joint is root and end site at once.
// IsJoint is false for it and true for the one that is neither.
TEST(BVHSettings, JointKinds) {
  const BVHJoint d;
  EXPECT_TRUE(d.IsRoot());
  EXPECT_TRUE(d.IsEndSite());
  EXPECT_FALSE(d.IsJoint());
  const BVHJoint j(L"j", 3, 1, 0);
  EXPECT_FALSE(j.IsRoot());
  EXPECT_FALSE(j.IsEndSite());
  EXPECT_TRUE(j.IsJoint());
}

}  // namespace settings_text_test
}  // namespace velmora
