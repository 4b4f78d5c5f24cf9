/*
 * Exercises the messages of command group 1 in both of their forms, byte frames and option text,
 * and the conversions between the two. A table of frames drives the broad check, and the later
 * tests build single messages from text, from bare payload bytes or by default, then look at
 * fields, encoded payloads and error messages. The status response gets its own tests because its
 * type number selects one of two payload layouts. The tests share only constant data, so they can
 * run in any order.
 */
#include "data/command/ServiceCommands.h"

#include <gtest/gtest.h>

#include <ctime>

#include "support/CommandTables.h"
#include "support/LogCapture.h"

namespace velmora::test {
namespace service_commands_test {

// Columns are the input frame, its text, and the frame written back where that differs from the
// input. Byte 0 is the total length including itself, byte 1 carries the group plus 0x20 for a
// response, and byte 2 is the type. Multi-byte numbers are big-endian: FF FE in the event row is
// param1=-2. The rewrites show what parsing normalises: a bool byte of 02 comes back as 01,
// surplus bytes are dropped, and a time zone without its closing zero byte gains one.
const FrameRow kServiceFrames[] = {
    {"07 C1 01 00 00 01 02", L"ServiceSetRTCRequest --timestamp=258", ""},
    {"04 E1 01 02", L"ServiceSetRTCResponse --result=true", "04 E1 01 01"},
    {"05 E1 01 00 07", L"ServiceSetRTCResponse --result=false", "04 E1 01 00"},
    {"0D C1 02 01 02 03 04 05 06 07 08 09 0A", L"ServiceGetRTCRequest", "03 C1 02"},
    {"07 E1 02 5F 5E 10 00", L"ServiceGetRTCResponse --timestamp=1600000000", ""},
    {"03 C1 03", L"ServiceGetUptimeRequest", ""},
    {"07 E1 03 00 00 00 2A", L"ServiceGetUptimeResponse --timestamp=42", ""},
    {"03 C1 04", L"ServiceStoreConfigRequest", ""},
    {"04 E1 04 01", L"ServiceStoreConfigResponse --result=true", ""},
    {"03 C1 05", L"ServiceRestoreConfigRequest", ""},
    {"04 E1 05 00", L"ServiceRestoreConfigResponse --result=false", ""},
    {"09 C1 06 02 07 FF FE 00 10",
     L"ServiceSendEventRequest --sampler=2 --event=7 --param1=-2 --param2=16", ""},
    {"0A C1 06 02 07 FF FE 00 10 99",
     L"ServiceSendEventRequest --sampler=2 --event=7 --param1=-2 --param2=16",
     "09 C1 06 02 07 FF FE 00 10"},
    {"04 E1 06 01", L"ServiceSendEventResponse --result=true", ""},
    {"04 C1 07 01", L"ServiceRadioRequest --setting=1", ""},
    {"04 E1 07 01", L"ServiceRadioResponse --result=true", ""},
    {"03 C1 08", L"ServiceStatusRequest", ""},
    {"06 E1 08 C8 32 78", L"ServiceStatusResponse --bat=200 --temp=50 --extIn=120", ""},
    {"03 C1 09", L"ServicePowerDownRequest", ""},
    {"04 E1 09 01", L"ServicePowerDownResponse --result=true", ""},
    {"03 C1 0A", L"ServiceRebootRequest", ""},
    {"04 E1 0A 00", L"ServiceRebootResponse --result=false", ""},
    {"05 C1 0B 03 07", L"ServiceSetOperatingModeRequest --operatingMode=3", "04 C1 0B 03"},
    {"04 E1 0B 01", L"ServiceSetOperatingModeResponse --result=true", ""},
    {"03 C1 0C", L"ServiceGetOperatingModeRequest", ""},
    {"04 E1 0C 02", L"ServiceGetOperatingModeResponse --operatingMode=2", ""},
    {"03 C1 0D", L"ServiceGetOperatingModeLevelsRequest", ""},
    {"06 E1 0D 00 01 03",
     L"ServiceGetOperatingModeLevelsResponse --operatingMode=0 --operatingMode=1 "
     L"--operatingMode=3",
     ""},
    {"03 E1 0D", L"ServiceGetOperatingModeLevelsResponse", ""},
    {"07 C1 0E 55 54 43 00", L"ServiceSetTimeZoneRequest --timezone='UTC'", ""},
    {"08 C1 0E 55 54 43 00 58", L"ServiceSetTimeZoneRequest --timezone='UTC'",
     "07 C1 0E 55 54 43 00"},
    {"06 C1 0E 55 54 43", L"ServiceSetTimeZoneRequest --timezone='UTC'", "07 C1 0E 55 54 43 00"},
    {"03 C1 0E", L"ServiceSetTimeZoneRequest --timezone=''", "04 C1 0E 00"},
    {"04 E1 0E 01", L"ServiceSetTimeZoneResponse --result=true", ""},
    {"03 C1 0F", L"ServiceStatusRequest", ""},
    {"05 E1 0F 03 20", L"ServiceStatusResponse --batVoltage=800", ""},
};

TEST(ServiceCommands, FramesTextsAndRewrites) {
  ExpectFrameRows(kServiceFrames, VelmoraCommandGroups::Service);
}

// Builds from group, type and direction alone, without a --command text, so this covers the
// default construction of both directions for types 1 to 15.
TEST(ServiceCommands, EveryTypeBuildsItsRequestAndResponse) {
  for (uint32_t type = 1; type <= 15; ++type) {
    for (bool response : {false, true}) {
      const std::wstring text = L"VelmoraCommands --group=1 --type=" + std::to_wstring(type) +
                                L" --response=" + (response ? L"true" : L"false");
      const VelmoraCommands c(text);
      // Must be an ASSERT, because the command pointer is dereferenced below.
      ASSERT_TRUE(c.GetCommand()) << type;
      EXPECT_EQ(c.GetType(), type);
      EXPECT_EQ(c.GetIsResponse(), response);
      const std::wstring name = c.GetCommand()->ToString();
      // Type 15 prints the same name as type 8, yet GetName(15) is empty, so its expected name has
      // to be spelled out here.
      const std::wstring expected =
          (type == 15 ? std::wstring(L"ServiceStatus") : ServiceCommand::GetName(type)) +
          (response ? L"Response" : L"Request");
      // Only the start is compared, since options such as --setting=0 may follow the name.
      EXPECT_EQ(name.substr(0, expected.size()), expected) << type;
    }
  }
  EXPECT_EQ(ServiceCommand::GetName(15), L"");
  EXPECT_EQ(ServiceCommand::GetName(0), L"");
  EXPECT_EQ(ServiceCommand::GetName(1), L"ServiceSetRTC");
}

// The sizes in the messages count the payload after the three header bytes: the first frame is 6
// bytes long and reports 3. RTCValue wants exactly 4 bytes and refuses 5 as well as 3, whereas an
// event request with a surplus byte is accepted, as the frame table shows.
TEST(ServiceCommands, PayloadSizeErrors) {
  const ErrorRow rows[] = {
      {"06 E1 02 00 01 02", "RTCValue unexpected size=3, required size=4"},
      {"08 C1 01 00 00 01 02 03", "RTCValue unexpected size=5, required size=4"},
      {"03 E1 01", "BoolValue unexpected size=0, required size=1"},
      {"08 C1 06 01 02 03 04 05", "ServiceSendEvent request, unexpected size=5, required size=6"},
      {"03 C1 07", "ServiceRadio request, unexpected size=0, required size=1"},
      {"03 C1 0B", "ServiceSetOperatingMode request, unexpected size=0, required size=1"},
      {"03 E1 0C", "ServiceGetOperatingMode response, unexpected size=0, required size=1"},
  };
  ExpectFrameErrors(rows);
}

// Numbers too large for their field keep their low bits instead of raising an error: 300 - 256 =
// 44 for the 8-bit sampler and 70000 - 65536 = 4464 for the 16-bit param1.
TEST(ServiceCommands, TextValuesAreCutToTheirFields) {
  const ServiceSendEventRequest event(L"ServiceSendEventRequest --sampler=300 --param1=70000");
  EXPECT_EQ(event.sampler, 44);
  EXPECT_EQ(event.param1, 4464);
  EXPECT_EQ(ServiceSetOperatingModeRequest(L"--operatingMode=258").operatingMode, 2);
  // Text without the option leaves the field at 0, and the unknown word is not an error.
  EXPECT_EQ(ServiceSetOperatingModeRequest(L"x").operatingMode, 0);
  EXPECT_EQ(ServiceRadioRequest(L"--setting=1").Encoded(), std::vector<uint8_t>{1});
  // This option may be repeated; the values are collected in order, and each is cut to a byte by
  // itself, so 257 becomes 1.
  EXPECT_EQ(ServiceGetOperatingModeLevelsResponse(L"--operatingMode=257 --operatingMode=4")
                .operatingModes,
            (std::vector<uint8_t>{1, 4}));
}

// The prefix names the constructor that read the option. For --result and --timestamp that is the
// shared value type, BoolValue or RTCValue, not the message itself. A repeated --timezone is
// refused, unlike a repeated --operatingMode.
TEST(ServiceCommands, TextErrorsAreLoggedUnderTheConstructor) {
  struct Row {
    std::function<void()> build;
    std::string prefix;
    std::string function;
  };
  const Row rows[] = {
      {[] { ServiceSetRTCResponse(L"ServiceSetRTCResponse --result=maybe"); },
       "BoolValue exception: ", "velmora::BoolValue::BoolValue"},
      {[] { ServiceSendEventRequest(L"--sampler=abc"); }, "ServiceSendEventRequest exception: ",
       "velmora::ServiceSendEventRequest::ServiceSendEventRequest"},
      {[] { ServiceSetTimeZoneRequest(L"--timezone=a --timezone=b"); },
       "ServiceSetTimeZoneRequest exception: ",
       "velmora::ServiceSetTimeZoneRequest::ServiceSetTimeZoneRequest"},
      {[] { ServiceStatusResponse(L"--bat=-x", ServiceStatus); },
       "ServiceStatusResponse exception: ",
       "velmora::ServiceStatusResponse::ServiceStatusResponse"},
      {[] { ServiceSetRTCRequest(L"--timestamp=now"); },
       "RTCValue exception: ", "velmora::RTCValue::RTCValue"},
  };
  for (const Row& r : rows) {
    // A new capture per row keeps the count of one message independent of earlier rows.
    LogCapture log(-1);
    try {
      r.build();
      ADD_FAILURE() << r.prefix;
    } catch (const std::runtime_error& e) {
      // With position 0, rfind can match only at the start, so this is a prefix test that leaves
      // the parser's own wording open.
      EXPECT_EQ(std::string(e.what()).rfind(r.prefix, 0), 0u) << e.what();
      ASSERT_EQ(log.Messages().size(), 1u);
      EXPECT_EQ(log.Messages()[0], e.what());
      EXPECT_NE(log.Lines()[0].text.find(r.function + ": "), std::string::npos);
    }
  }
  // One step lower the same error is still thrown but no longer captured, so the exception does
  // not depend on the log level.
  LogCapture quiet(-2);
  EXPECT_THROW(ServiceSendEventRequest(L"--sampler=abc"), std::runtime_error);
  EXPECT_TRUE(quiet.Messages().empty());
}

TEST(ServiceCommands, BoolValueTextForms) {
  EXPECT_TRUE(ServiceSetRTCResponse(L"ServiceSetRTCResponse --result=1").result);
  EXPECT_FALSE(ServiceSetRTCResponse(L"ServiceSetRTCResponse").result);
  EXPECT_TRUE(ServiceSetRTCResponse(L"ServiceSetRTCResponse --other=3 --result=true").result);
}

// A timestamp of 0 in the text counts as absent and is replaced by the clock, just like a missing
// option. The uptime response behaves the same way when its text is empty.
TEST(ServiceCommands, ClockDefaultsToNow) {
  // Read before the messages are built, so it is a lower bound; the 5 seconds above it leave room
  // for a slow run.
  const auto now = static_cast<uint32_t>(std::time(nullptr));
  for (const ServiceSetRTCRequest& r :
       {ServiceSetRTCRequest(), ServiceSetRTCRequest(L"--timestamp=0"),
        ServiceSetRTCRequest(L"ServiceSetRTCRequest")}) {
    EXPECT_GE(r.timestamp, now);
    EXPECT_LE(r.timestamp, now + 5);
    EXPECT_EQ(r.ToString(), L"ServiceSetRTCRequest --timestamp=" + std::to_wstring(r.timestamp));
  }
  EXPECT_GE(ServiceGetUptimeResponse(L"").timestamp, now);
}

// Single quotes, double quotes and backslashes are escaped with a backslash when printed, which
// lets the printed text be parsed back to the same value.
TEST(ServiceCommands, TimeZoneTextWithQuotes) {
  ServiceSetTimeZoneRequest r;
  r.timezone = L"a'b\"c\\d";
  EXPECT_EQ(r.ToString(), L"ServiceSetTimeZoneRequest --timezone='a\\'b\\\"c\\\\d'");
  EXPECT_EQ(ServiceSetTimeZoneRequest(r.ToString()).timezone, r.timezone);
  r.timezone = L"";
  // Even an empty zone is written as its closing zero byte, never as an empty payload.
  EXPECT_EQ(r.Encoded(), std::vector<uint8_t>{0});
}

// The status classes take their type as an argument, so the constructor has to reject values that
// belong to other messages. The exact text is compared because it must report the refused number.
TEST(ServiceStatus, TypesOtherThanEightAndFifteenAreRefused) {
  EXPECT_EQ(ServiceStatusRequest(ServiceStatusMeasurementID).GetType(), 15);
  EXPECT_TRUE(ServiceStatusRequest(ServiceStatusMeasurementID).Encoded().empty());
  try {
    ServiceStatusRequest r(ServicePowerDown);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ServiceStatusRequest invalid type: 9");
  }
  try {
    ServiceStatusResponse r(L"", ServiceRadio);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "ServiceStatusResponse invalid type: 7");
  }
}

// Three single bytes are stored under keys 0, 2 and 4, each with its own factor: 200 * 0.02 = 4.0,
// 50 * 0.5 = 25.0 and 120 * 0.1 = 12.0.
TEST(ServiceStatus, LegacyLayout) {
  const auto r = FromPayload<ServiceStatusResponse>("C8 32 78", ServiceStatus);
  ASSERT_EQ(r.status.size(), 3u);
  EXPECT_EQ(r.status.at(0).raw, 200u);
  EXPECT_DOUBLE_EQ(r.status.at(0).value, 4.0);
  EXPECT_DOUBLE_EQ(r.status.at(2).value, 25.0);
  EXPECT_NEAR(r.status.at(4).value, 12.0, 1e-9);
  EXPECT_EQ(r.status.at(4).statusVersion, 0);
  EXPECT_TRUE(r.IsValid());

  // A payload cut to two bytes is dropped as a whole rather than read in part. Writing it still
  // gives the full layout, with zeros for the absent entries.
  const auto shortOne = FromPayload<ServiceStatusResponse>("C8 32", ServiceStatus);
  EXPECT_TRUE(shortOne.status.empty());
  EXPECT_FALSE(shortOne.IsValid());
  EXPECT_EQ(ToHex(shortOne.Encoded()), "00 00 00");
  EXPECT_EQ(shortOne.ToString(), L"ServiceStatusResponse --bat=0 --temp=0 --extIn=0");

  // A battery byte of 0 makes the response invalid even though the other two readings are present.
  EXPECT_FALSE(FromPayload<ServiceStatusResponse>("00 32 78", ServiceStatus).IsValid());
}

// Entries are two bytes: the top 4 bits are the key, the low 12 bits the raw value. 03 20 is key 0
// with raw 0x320 = 800, times 0.005 = 4.0.
TEST(ServiceStatus, MeasurementIdLayout) {
  struct Row {
    const char* payload;
    std::vector<std::tuple<int32_t, uint32_t, double>> entries;  // key, raw, value
    bool valid;
  };
  // Key 2 is signed when read from bytes: 0xFF0 = 4080 means -16, times 0.0635 = -1.016. A single
  // trailing byte is ignored. An entry with key 8 ends the reading, keeping what came before it
  // and skipping what follows. When a key repeats, the later entry wins.
  const Row rows[] = {
      {"03 20", {{0, 800, 4.0}}, true},
      {"2F F0", {{2, 4080, -1.016}}, true},
      {"20 00", {{2, 0, 0.0}}, false},
      {"40 01", {{4, 1, 5.0}}, true},
      {"41 00", {{4, 256, 0.0}}, true},
      {"10 28 05", {{1, 40, 1.0}}, true},
      {"80 00 03 20", {}, false},
      {"03 20 85 00 10 28", {{0, 800, 4.0}}, true},
      {"03 20 03 30", {{0, 816, 4.08}}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.payload);
    const auto r = FromPayload<ServiceStatusResponse>(row.payload, ServiceStatusMeasurementID);
    // Checking the size as well as the listed keys rules out extra entries.
    ASSERT_EQ(r.status.size(), row.entries.size());
    for (const auto& [key, raw, value] : row.entries) {
      ASSERT_TRUE(r.status.count(key));
      EXPECT_EQ(r.status.at(key).raw, raw);
      EXPECT_NEAR(r.status.at(key).value, value, 1e-9);
      EXPECT_EQ(r.status.at(key).statusVersion, 1);
    }
    EXPECT_EQ(r.IsValid(), row.valid);
  }
}

// Key 7 survives a round trip through bytes but is lost through text, so the text form is not a
// full copy of a status.
TEST(ServiceStatus, ChargeCurrentIsWrittenButNotPrinted) {
  const auto r = FromPayload<ServiceStatusResponse>("03 20 7F FF", ServiceStatusMeasurementID);
  ASSERT_TRUE(r.status.count(7));
  EXPECT_EQ(ToHex(r.Encoded()), "03 20 7F FF");
  EXPECT_EQ(r.ToString(), L"ServiceStatusResponse --batVoltage=800");
}

// Text values skip the 12-bit sign step: 4080 * 0.0635 = 259.08 here, while the same raw value
// read from bytes gives -1.016.
TEST(ServiceStatus, TextValuesAreRawTimesFactor) {
  const ServiceStatusResponse inside(L"--tempInside=4080", ServiceStatusMeasurementID);
  EXPECT_EQ(inside.status.at(2).raw, 4080u);
  EXPECT_NEAR(inside.status.at(2).value, 259.08, 1e-9);

  const ServiceStatusResponse bat(L"--batVoltage=5000", ServiceStatusMeasurementID);
  // 5000 is 0x1388, of which only the low 12 bits, 0x388, fit beside the key. The text below still
  // prints the uncut value.
  EXPECT_EQ(ToHex(bat.Encoded()), "03 88");
  EXPECT_EQ(bat.ToString(), L"ServiceStatusResponse --batVoltage=5000");

  // Keys of the other layout are accepted and ignored.
  const ServiceStatusResponse legacy(L"--bat=100 --batVoltage=5", ServiceStatus);
  ASSERT_EQ(legacy.status.size(), 1u);
  EXPECT_DOUBLE_EQ(legacy.status.at(0).value, 2.0);
}

}  // namespace service_commands_test
}  // namespace velmora::test
