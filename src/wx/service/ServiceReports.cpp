/*
 * Turns a decoded service response into the title and text the dialog prints. ServiceReportOf
 * searches a constant table by group and type, and the matching row's function casts the response
 * to its concrete class before handing it to one of the formatters further down. A report
 * therefore exists only if both the pair and the class agree. The formatters keep no state between
 * calls and build their text from their arguments. To report a further response, add a formatter
 * and a row, and raise the array size in both places where it is written.
 */
#include "wx/service/ServiceReports.h"

#include <array>

namespace {

// The pointer form of dynamic_cast gives null on a mismatch instead of throwing, and the body
// functions turn that null into an empty optional.
template <class Response>
const Response* ServiceReportCast(const velmora::ServiceResponse& response) {
  return dynamic_cast<const Response*>(&response);
}

// One reported pair: its handler, title and the body of its class.
struct ServiceReportRow {
  // Group and type form the key together; type numbers repeat between groups, so neither is enough
  // alone.
  velmora::ServiceGroup group;
  uint8_t type;
  // Points at a string literal, so ServiceReport can hold the bare pointer without owning or
  // copying the text.
  const char* handler;
  const char* title;
  // One signature for all rows, so lastInterfaceID is passed even to bodies that ignore it. An
  // empty optional means the response was not of the row's class, which differs from a body that
  // is an empty text.
  std::optional<wxString> (*body)(const velmora::ServiceResponse& response,
                                  int32_t lastInterfaceID);
  bool addsNode;
};

// The formatter is a template argument, so each instantiation is an ordinary function whose
// address fits the table's pointer type. The unnamed second parameter is there only to match that
// type.
template <class Response, wxString (*Body)(const Response&)>
std::optional<wxString> ServiceReportBody(const velmora::ServiceResponse& response, int32_t) {
  const auto* typed = ServiceReportCast<Response>(response);
  if (!typed) return std::nullopt;
  return Body(*typed);
}

// Written out by hand because its formatter takes a second argument and so does not fit the Body
// parameter of the template above.
std::optional<wxString> ServiceConnectorsBody(const velmora::ServiceResponse& response,
                                              int32_t lastInterfaceID) {
  const auto* typed = ServiceReportCast<velmora::ServiceResponseListConnectors>(response);
  if (!typed) return std::nullopt;
  return ServiceConnectorsReport(*typed, lastInterfaceID);
}

// The local static is built on the first call and lives until the program ends, so the returned
// reference stays valid. No pair occurs twice, so the order of rows does not change which one is
// found.
const std::array<ServiceReportRow, 9>& ServiceReportRows() {
  static const std::array<ServiceReportRow, 9> rows{{
      {velmora::ServiceGroup::Device, 3, "OnServiceVersionGetResponse",
       "\n===== Get Version Response =====\n",
       &ServiceReportBody<velmora::ServiceResponseGetVersion, &ServiceVersionReport>, false},
      {velmora::ServiceGroup::Device, 2, "OnServiceResponseGetSerialNr",
       "\n===== Get Serial Number =====\n",
       &ServiceReportBody<velmora::ServiceResponseGetSerialNr, &ServiceSerialNumberReport>, false},
      {velmora::ServiceGroup::Device, 4, "OnServiceResponseGetProcessStats",
       "\n===== Process Stats =====\n",
       &ServiceReportBody<velmora::ServiceResponseGetProcessStats, &ServiceProcessStatsReport>,
       false},
      {velmora::ServiceGroup::InterfaceList, 0, "OnServiceResponseListInterfaces",
       "\n===== List Interfaces =====\n",
       &ServiceReportBody<velmora::ServiceResponseListInterfaces, &ServiceInterfacesReport>, false},
      {velmora::ServiceGroup::AddressResolutionList, 0, "OnServiceResponseGetListARPs",
       "\n===== List ARPs =====\n",
       &ServiceReportBody<velmora::ServiceResponseListARPs, &ServiceARPsReport>, false},
      {velmora::ServiceGroup::ForwarderList, 0, "OnServiceResponseGetListForwarders",
       "\n===== List Forwarders =====\n",
       &ServiceReportBody<velmora::ServiceResponseListForwarders, &ServiceForwardersReport>, false},
      {velmora::ServiceGroup::ConnectorList, 0, "OnServiceResponseGetListConnectors",
       "\n===== List Connectors =====\n", &ServiceConnectorsBody, false},
      {velmora::ServiceGroup::General, 2, "OnServiceResponseError", "\n===== Error =====\n",
       &ServiceReportBody<velmora::ServiceResponseError, &ServiceErrorReport>, false},
      {velmora::ServiceGroup::General, 0, "OnServiceResponseEcho", "\n===== Echo =====\n",
       &ServiceReportBody<velmora::ServiceResponseEcho, &ServiceEchoReport>, true},
  }};
  return rows;
}

// The caller prints the number next to this word, so a state outside 0 to 2 can still be told
// apart, for example "Unknown (7)".
wxString ServiceProcessStateText(uint8_t state) {
  switch (state) {
    case 0: return "Dead";
    case 1: return "Wait";
    case 2: return "Active";
    default: return "Unknown";
  }
}

}  // namespace

std::optional<ServiceReport> ServiceReportOf(const velmora::ServiceResponse& response,
                                             int32_t lastInterfaceID) {
  for (const ServiceReportRow& row : ServiceReportRows()) {
    if (response.GetGroup() != row.group || response.GetType() != row.type) continue;
    std::optional<wxString> body = row.body(response, lastInterfaceID);
    // A class mismatch ends the search at once; later rows are not tried, since the pair has
    // already been matched.
    if (!body) return std::nullopt;
    return ServiceReport{row.handler, row.title, *body, row.addsNode};
  }
  return std::nullopt;
}

wxString ServiceSourceLine(const wxString& port, const wxString& nodeName, uint32_t node) {
  return wxString::Format("Source: %s, %s; Address: %u\n", port, nodeName, node);
}

wxString ServiceVersionReport(const velmora::ServiceResponseGetVersion& response) {
  // The ID is padded to four hexadecimal digits: a hardwareID of 32 prints as (0x0020).
  wxString text = wxString::Format(
      "Device Hardware: %s %s (0x%04x)\n", wxString(response.GetHardwareString()),
      wxString(response.GetRevisionString()), static_cast<uint32_t>(response.hardwareID));
  // Here and below, the braces widen a small integer to the type that %u expects, and would refuse
  // to compile if the conversion could lose bits.
  text += wxString::Format("Hardware Option Code: %u\n", unsigned{response.hardwareOptionCode});
  text += wxString::Format("Hardware PCA Number: 0x%06x\n", response.hardwarePCANumber);
  text += wxString::Format("Firmware ID: %u\n", unsigned{response.firmwareID});
  text += wxString::Format("Firmware Version: %s\n", wxString(response.GetVersionString()));
  // Without extended entries the report ends here, so no "Version Info" heading stands over an
  // empty list.
  if (response.extended.empty()) return text;
  text += "\nVersion Info:\n";
  for (const velmora::ServiceResponseGetVersionExtended& entry : response.extended) {
    text +=
        wxString::Format("\t%s: %s ", wxString(entry.GetEntryTypeString()), wxString(entry.name));
    // The three numbers are followed by optional parts, each bringing its own separator. Version
    // 1, 2, 3 with versionInfo "abc" and options "x" gives "v1.2.3+abc options: x"; with both
    // empty the line ends after "v1.2.3".
    text += wxString::Format("v%u.%u.%u", unsigned{entry.version[0]}, unsigned{entry.version[1]},
                             unsigned{entry.version[2]});
    if (!entry.versionInfo.empty()) text += "+" + wxString(entry.versionInfo);
    if (!entry.options.empty()) text += " options: " + wxString(entry.options);
    text += "\n";
  }
  return text;
}

wxString ServiceSerialNumberReport(const velmora::ServiceResponseGetSerialNr& response) {
  const wxString digits(response.GetHexString());
  // Sixteen digits are shown as two groups of eight: "0123456789abcdef" becomes "0x 01234567
  // 89abcdef". Left and Mid accept a shorter text and return what there is; digits after the
  // sixteenth are not shown.
  return wxString::Format("Serial No: 0x %s %s\n", digits.Left(8), digits.Mid(8, 8));
}

// Each name carries its own ", ", and the last separator is cut at the end: 0x0101 collects
// "NOKILL, START, " and returns "NOKILL, START". Bits without a name add nothing here, but the
// process report also prints the whole value in hexadecimal.
wxString ServiceProcessFlagsText(uint16_t flags) {
  static const struct {
    uint16_t bit;
    const char* name;
  } kNamed[] = {{0x0001, "NOKILL, "},
                {0x0002, "NOWAIT, "},
                {0x0004, "PRIVILEGED, "},
                {0x0008, "SPAWN_ALWAYS, "},
                {0x0100, "START, "}};
  wxString text;
  for (const auto& flag : kNamed) {
    if (flags & flag.bit) text += flag.name;
  }
  // Everything before the last comma: the trailing separator goes.
  const int comma = text.Find(',', true);
  // With no named flag there is no comma and Find returns wxNOT_FOUND, which is negative. It has
  // to be tested before the cast, which would turn it into a huge length.
  return comma == wxNOT_FOUND ? wxString() : text.Left(static_cast<size_t>(comma));
}

wxString ServiceStackBar(uint8_t stack) {
  wxString bar;
  // A stack of 3 gives three full blocks and five light ones. Values above 8 fill all eight
  // places, so the bar keeps its width while the number printed beside it shows the real value.
  for (unsigned place = 0; place < 8; ++place) bar += wxUniChar(place < stack ? 0x2588 : 0x2591);
  return bar;
}

// Writes four lines per process, the name at the margin and three indented ones below it. An empty
// list gives an empty body, not a missing report.
wxString ServiceProcessStatsReport(const velmora::ServiceResponseGetProcessStats& response) {
  wxString text;
  for (const velmora::ServiceResponseProcessStats& process : response.entries) {
    text += wxString(process.name) + "\n";
    text += wxString::Format("\tstate: %s (%u)\n", ServiceProcessStateText(process.state),
                             unsigned{process.state});
    text += wxString::Format("\tflags: %s (0x%04x)\n", ServiceProcessFlagsText(process.flags),
                             unsigned{process.flags});
    text += wxString::Format("\tstack: %s (%u/8)\n", ServiceStackBar(process.stack),
                             unsigned{process.stack});
  }
  return text;
}

wxString ServiceInterfacesReport(const velmora::ServiceResponseListInterfaces& response) {
  wxString text;
  for (const uint8_t id : response.interfaces)
    text += wxString::Format("Interface ID: %u\n", unsigned{id});
  return text;
}

wxString ServiceARPsReport(const velmora::ServiceResponseListARPs& response) {
  wxString text;
  // Each entry becomes a block headed by its interface ID, with the other fields indented below,
  // in the order the response holds them.
  for (const velmora::ServiceARPentry& entry : response.entries) {
    text += wxString::Format("Interface ID: %u\n", unsigned{entry.interfaceID});
    text += wxString::Format("\tFlags: %u\n", unsigned{entry.flags});
    text += wxString::Format("\tAddress: %u\n", unsigned{entry.address});
    text += wxString::Format("\tAge: %d\n", int{entry.age});
    text += wxString::Format("\tLink Type: %u\n", unsigned{entry.linkType});
    text += wxString::Format("\tLink Address: %u\n", unsigned{entry.linkAddress});
  }
  return text;
}

wxString ServiceForwardersReport(const velmora::ServiceResponseListForwarders& response) {
  wxString text;
  for (const velmora::ServiceForwarderEntry& entry : response.entries) {
    text += wxString::Format("Interface ID: %u\n", unsigned{entry.interfaceID});
    text += wxString::Format("\tProtocol ID: %u\n", unsigned{entry.protocolID});
    text += wxString::Format("\tMin Level: %d\n", int{entry.minLevel});
    text += wxString::Format("\tMax Level: %d\n", int{entry.maxLevel});
    text += "\tDestinations [Interface ID, Encap. Protocol ID]:\n";
    // An entry without destinations is written as "All". The continue also skips the blank line
    // that closes an entry with listed destinations.
    if (entry.destination.empty()) {
      text += "\t\tAll\n";
      continue;
    }
    for (const auto& [interfaceID, protocolID] : entry.destination)
      text += wxString::Format("\t\t[%u, %u]\n", unsigned{interfaceID}, unsigned{protocolID});
    text += "\n";
  }
  return text;
}

wxString ServiceConnectorsReport(const velmora::ServiceResponseListConnectors& response,
                                 int32_t lastInterfaceID) {
  // The connector entries printed below show no interface ID, so an empty answer is explained by
  // the ID passed in. The cast serves %u: a negative ID prints as its unsigned equivalent, -1 as
  // 4294967295.
  if (response.entries.empty()) {
    return wxString::Format("No connectors returned for interfaceID %u.\n",
                            static_cast<uint32_t>(lastInterfaceID));
  }
  wxString text;
  for (const velmora::ServiceConnectorEntry& entry : response.entries) {
    text += wxString::Format("Protocol ID: %u\n", unsigned{entry.protocolID});
    text += wxString::Format("\tMin Level: %d\n", int{entry.minLevel});
    text += wxString::Format("\tMax Level: %d\n", int{entry.maxLevel});
  }
  return text;
}

wxString ServiceErrorReport(const velmora::ServiceResponseError& response) {
  // Only code 1 has a text of its own; any other value, 0 included, is printed as a number.
  if (response.error == 1) return "Message type not implemented on device.\n";
  return wxString::Format("Unknown Error: %u\n", unsigned{response.error});
}

wxString ServiceEchoReport(const velmora::ServiceResponseEcho& response) {
  return wxString::Format("Version %u\n", response.version);
}
