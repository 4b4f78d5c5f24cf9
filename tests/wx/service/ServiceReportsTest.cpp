// What the service dialog writes for each response it reports: the bodies'
// exact texts with the edge cases that matter (signed bytes, empty lists,
// flags, the stack bar), and which responses get a report at all.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "wx/service/ServiceReports.h"

namespace velmora::service_reports_test {

// Converts to UTF-8 bytes, so that a report compares with a narrow literal whatever the locale is,
// block characters of the stack bar included.
std::string Text(const wxString& text) { return text.utf8_string(); }

// Builds a response from no bytes and two zeros, for the classes whose constructor reads a
// received span. The tests then set just the fields a report prints, so no wire bytes have to be
// made up for them.
template <class Response>
Response Empty() {
  return Response(std::span<const uint8_t>(), 0, 0);
}

TEST(ServiceReports, VersionEndsAfterTheFirmwareLineWithoutExtendedEntries) {
  ServiceResponseGetVersion version;
  // The cast gives an ID that has no name: the report falls back to "Unknown" but still prints the
  // number, so the hardware can be identified from the text.
  version.hardwareID = static_cast<ServiceHardwareTypeID>(0x1234);
  version.hardwareRevisionID = ServiceRevisionTypeID::RevB;
  version.hardwareOptionCode = 7;
  // Leading zeros matter here: the PCA number is filled up to six hex digits in lower case, so
  // 0xABCD must come out as 0x00abcd.
  version.hardwarePCANumber = 0x00ABCD;
  version.firmwareID = 9;
  version.version = {1, 2, 3};
  // The lines both reports share. They stop before the firmware line, because that line changes
  // once extended entries are present.
  const std::string base =
      "Device Hardware: Unknown revB (0x1234)\nHardware Option Code: 7\n"
      "Hardware PCA Number: 0x00abcd\nFirmware ID: 9\n";
  EXPECT_EQ(Text(ServiceVersionReport(version)), base + "Firmware Version: v1.2.3\n");

  // The three entries cover the type names and the optional parts: type 1 is a Module without
  // version info or options, type 0 an Application with both, and type 9 has no name and is
  // printed as Unknown. An absent part leaves out its mark too, so the first entry has neither "+"
  // nor "options:".
  ServiceResponseGetVersionExtended bare;
  bare.type = 1;
  bare.name = L"radio";
  bare.version = {4, 5, 6};
  ServiceResponseGetVersionExtended full;
  full.type = 0;
  full.name = L"app";
  full.version = {1, 2, 3};
  full.versionInfo = L"77";
  full.options = L"gnss";
  ServiceResponseGetVersionExtended odd;
  odd.type = 9;
  odd.name = L"x";
  odd.options = L"o";
  // The order of the entries is kept in the list. The "+77" on the firmware line comes from the
  // second entry, so the code may not simply take the first one; here the second is both the only
  // one of type 0 and the only one with version info.
  version.extended = {bare, full, odd};
  EXPECT_EQ(Text(ServiceVersionReport(version)), base +
                                                     "Firmware Version: v1.2.3+77\n"
                                                     "\nVersion Info:\n"
                                                     "\tModule: radio v4.5.6\n"
                                                     "\tApplication: app v1.2.3+77 options: gnss\n"
                                                     "\tUnknown: x v0.0.0 options: o\n");
}

TEST(ServiceReports, SerialNumberInTwoGroupsOfEightDigits) {
  ServiceResponseGetSerialNr serial;
  // Each half of the 64-bit number is printed on its own, the upper 32 bits first, with eight
  // upper-case digits.
  serial.serialNr = 0x0123456789ABCDEFULL;
  EXPECT_EQ(Text(ServiceSerialNumberReport(serial)), "Serial No: 0x 01234567 89ABCDEF\n");
  // A small number has an upper half of zero, which is still printed in full: 0x2A gives 00000000
  // and 0000002A.
  serial.serialNr = 0x2A;
  EXPECT_EQ(Text(ServiceSerialNumberReport(serial)), "Serial No: 0x 00000000 0000002A\n");
}

TEST(ServiceReports, ProcessFlagsStateAndStack) {
  // The names come lowest bit first, joined by a comma and a space. Taken together the rows fix
  // each bit: 0x0001 is NOKILL, 0x0002 NOWAIT, 0x0004 PRIVILEGED, 0x0008 SPAWN_ALWAYS and 0x0100
  // START. 0xFEF0 sets all the other bits of the word and must give an empty text.
  const struct {
    uint16_t flags;
    const char* text;
  } flags[] = {
      {0x0000, ""},
      {0x0103, "NOKILL, NOWAIT, START"},
      {0x0001, "NOKILL"},
      {0x010F, "NOKILL, NOWAIT, PRIVILEGED, SPAWN_ALWAYS, START"},
      {0xFEF0, ""},  // bits without a name
      {0x0108, "SPAWN_ALWAYS, START"},
  };
  for (const auto& f : flags) EXPECT_EQ(Text(ServiceProcessFlagsText(f.flags)), f.text) << f.flags;

  // The bar has eight cells, one filled for each unit of the stack value. Larger values stop at
  // eight, so 200 draws the same bar as 8 and the bar can't grow past its width.
  const struct {
    uint8_t stack;
    const char* bar;
  } stacks[] = {
      {0, "\u2591\u2591\u2591\u2591\u2591\u2591\u2591\u2591"},
      {3, "\u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591"},
      {8, "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"},
      {200, "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588"},
  };
  // The value is widened to int for the failure message, since a stream prints a uint8_t as a
  // character.
  for (const auto& s : stacks) EXPECT_EQ(Text(ServiceStackBar(s.stack)), s.bar) << int{s.stack};

  auto stats = Empty<ServiceResponseGetProcessStats>();
  ServiceResponseProcessStats idle;
  idle.name = L"idle";
  idle.state = 2;
  idle.flags = 0x0103;
  idle.stack = 3;
  // The second process takes the fallbacks: state 7 has no name, no flags leave two spaces before
  // "(0x0000)", and a stack of 9 fills the bar to eight cells while the figure beside it stays
  // 9/8. The bar is limited, the number isn't.
  ServiceResponseProcessStats dead;
  dead.name = L"net";
  dead.state = 7;
  dead.flags = 0;
  dead.stack = 9;
  stats.entries = {idle, dead};
  EXPECT_EQ(Text(ServiceProcessStatsReport(stats)),
            "idle\n\tstate: Active (2)\n\tflags: NOKILL, NOWAIT, START (0x0103)\n"
            "\tstack: \u2588\u2588\u2588\u2591\u2591\u2591\u2591\u2591 (3/8)\n"
            "net\n\tstate: Unknown (7)\n\tflags:  (0x0000)\n"
            "\tstack: \u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588 (9/8)\n");
}

TEST(ServiceReports, NetworkTablesPrintSignedBytesAsSigned) {
  auto interfaces = Empty<ServiceResponseListInterfaces>();
  // Interface IDs are unsigned bytes: 255 must not turn into -1, as the age below does.
  interfaces.interfaces = {0, 255};
  EXPECT_EQ(Text(ServiceInterfacesReport(interfaces)), "Interface ID: 0\nInterface ID: 255\n");

  auto arps = Empty<ServiceResponseListARPs>();
  ServiceARPentry arp;
  arp.interfaceID = 1;
  arp.flags = 2;
  // High values show which fields carry a sign: the 16-bit address 0xFFF8 prints as 65528 and the
  // link address 200 stays 200, while the age byte 0xFF is signed and prints as -1.
  arp.address = 0xFFF8;
  arp.age = static_cast<int8_t>(0xFF);
  arp.linkType = 4;
  arp.linkAddress = 200;
  arps.entries = {arp};
  EXPECT_EQ(Text(ServiceARPsReport(arps)),
            "Interface ID: 1\n\tFlags: 2\n\tAddress: 65528\n\tAge: -1\n\tLink Type: 4\n"
            "\tLink Address: 200\n");

  auto forwarders = Empty<ServiceResponseListForwarders>();
  // Has no destinations, which the report prints as "All" and not as an empty list. The levels are
  // the two ends of a signed byte, -128 and 127.
  ServiceForwarderEntry all;
  all.interfaceID = 3;
  all.protocolID = 4;
  all.minLevel = static_cast<int8_t>(0x80);
  all.maxLevel = 127;
  // Copies the first entry, so the two blocks differ only in the minimum level and the
  // destinations. Each destination pair prints unsigned, which is why 255 appears as itself.
  ServiceForwarderEntry some = all;
  some.minLevel = 0;
  some.destination = {{1, 2}, {255, 0}};
  forwarders.entries = {all, some};
  const std::string head = "\tDestinations [Interface ID, Encap. Protocol ID]:\n";
  // Only a forwarder with destinations is followed by a blank line.
  EXPECT_EQ(Text(ServiceForwardersReport(forwarders)),
            "Interface ID: 3\n\tProtocol ID: 4\n\tMin Level: -128\n\tMax Level: 127\n" + head +
                "\t\tAll\n"
                "Interface ID: 3\n\tProtocol ID: 4\n\tMin Level: 0\n\tMax Level: 127\n" +
                head + "\t\t[1, 2]\n\t\t[255, 0]\n\n");

  auto connectors = Empty<ServiceResponseListConnectors>();
  // An empty list names the interface last asked for, printed unsigned.
  EXPECT_EQ(Text(ServiceConnectorsReport(connectors, 300)),
            "No connectors returned for interfaceID 300.\n");
  // As a 32-bit unsigned number -1 is 4294967295, that is 2^32 - 1.
  EXPECT_EQ(Text(ServiceConnectorsReport(connectors, -1)),
            "No connectors returned for interfaceID 4294967295.\n");
  // With an entry in the list the interface asked for plays no part: 300 is passed again below but
  // doesn't appear in the text. Both levels are signed, so the byte 0x80 prints as -128.
  ServiceConnectorEntry connector;
  connector.protocolID = 6;
  connector.minLevel = -3;
  connector.maxLevel = static_cast<int8_t>(0x80);
  connectors.entries = {connector};
  EXPECT_EQ(Text(ServiceConnectorsReport(connectors, 300)),
            "Protocol ID: 6\n\tMin Level: -3\n\tMax Level: -128\n");
}

TEST(ServiceReports, ErrorsAndEchoes) {
  auto error = Empty<ServiceResponseError>();
  // Of the three codes only 1 has a text of its own. Zero is not treated as success: it is
  // reported as an unknown error with its number, just like 200.
  error.error = 1;
  EXPECT_EQ(Text(ServiceErrorReport(error)), "Message type not implemented on device.\n");
  error.error = 0;
  EXPECT_EQ(Text(ServiceErrorReport(error)), "Unknown Error: 0\n");
  error.error = 200;
  EXPECT_EQ(Text(ServiceErrorReport(error)), "Unknown Error: 200\n");
  // An echo's version is the one of the header it came in.
  const std::vector<uint8_t> header{0x40, 0x00, 0x07};
  // Built from real header bytes and not with Empty, because the version printed has to be read
  // from them.
  EXPECT_EQ(Text(ServiceEchoReport(ServiceResponseEcho(header, 0, 3))), "Version 1\n");
}

TEST(ServiceReports, OnlyTheNineReportedPairsGetAReport) {
  // Kept in a variable because the check of the body after the loop needs the same response again.
  auto connectors =
      std::make_shared<ServiceResponseListConnectors>(Empty<ServiceResponseListConnectors>());
  // One row for each response class with a report, then rows that must give none. An empty handler
  // marks those, and their title and addsNode are not compared. Only the echo row expects addsNode
  // to be true.
  const struct {
    const char* what;
    std::shared_ptr<ServiceResponse> response;
    const char* handler;  // empty: no report
    const char* title;
    bool addsNode;
  } cases[] = {
      {"version", std::make_shared<ServiceResponseGetVersion>(), "OnServiceVersionGetResponse",
       "\n===== Get Version Response =====\n", false},
      {"serial", std::make_shared<ServiceResponseGetSerialNr>(), "OnServiceResponseGetSerialNr",
       "\n===== Get Serial Number =====\n", false},
      {"processes",
       std::make_shared<ServiceResponseGetProcessStats>(Empty<ServiceResponseGetProcessStats>()),
       "OnServiceResponseGetProcessStats", "\n===== Process Stats =====\n", false},
      {"interfaces",
       std::make_shared<ServiceResponseListInterfaces>(Empty<ServiceResponseListInterfaces>()),
       "OnServiceResponseListInterfaces", "\n===== List Interfaces =====\n", false},
      {"ARPs", std::make_shared<ServiceResponseListARPs>(Empty<ServiceResponseListARPs>()),
       "OnServiceResponseGetListARPs", "\n===== List ARPs =====\n", false},
      {"forwarders",
       std::make_shared<ServiceResponseListForwarders>(Empty<ServiceResponseListForwarders>()),
       "OnServiceResponseGetListForwarders", "\n===== List Forwarders =====\n", false},
      {"connectors", connectors, "OnServiceResponseGetListConnectors",
       "\n===== List Connectors =====\n", false},
      {"error", std::make_shared<ServiceResponseError>(Empty<ServiceResponseError>()),
       "OnServiceResponseError", "\n===== Error =====\n", false},
      {"echo", std::make_shared<ServiceResponseEcho>(Empty<ServiceResponseEcho>()),
       "OnServiceResponseEcho", "\n===== Echo =====\n", true},
      // Radio and MAC answers, and a firmware update's reports, are not the
      // service dialog's.
      {"radio", std::make_shared<ServiceResponse>(ServiceGroup::Radio, 1), "", "", false},
      {"MAC", std::make_shared<ServiceResponse>(ServiceGroup::Mac, 7), "", "", false},
      {"firmware", std::make_shared<RRPProgress>(true, RRPInfoType::Validation, L"OK"), "", "",
       false},
      // A pair of the table in a class of its own is not taken for it.
      {"foreign class", std::make_shared<ServiceResponse>(ServiceGroup::Device, 3), "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto report = ServiceReportOf(*c.response, 300);
    // A wrong presence ends the whole test here. Rows that rightly have no report leave the loop
    // pass on the next line, before the report is dereferenced.
    ASSERT_EQ(report.has_value(), *c.handler != '\0');
    if (!report) continue;
    // Compares the characters; a plain EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ(report->handler, c.handler);
    EXPECT_EQ(Text(report->title), c.title);
    EXPECT_EQ(report->addsNode, c.addsNode);
  }
  // The body is the class's own, with the interface asked for.
  EXPECT_EQ(Text(ServiceReportOf(*connectors, 300)->body),
            "No connectors returned for interfaceID 300.\n");
  // The address is an argument of its own and is printed as given, not taken from the digits in
  // the node's name.
  EXPECT_EQ(Text(ServiceSourceLine("/dev/pts/3", "Node 5", 5)),
            "Source: /dev/pts/3, Node 5; Address: 5\n");
}

}  // namespace velmora::service_reports_test
