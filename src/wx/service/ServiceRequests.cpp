/*
 * Turns the dialog's choices and prompt answers into request objects, without sending them.
 * ServiceCommandAt gives the row for the chosen command, and the row's payload kind tells the
 * caller which bytes to obtain. ServiceRequestsOf then joins the row, those bytes and the chosen
 * versions. The only lasting data is the constant command table.
 */
#include "wx/service/ServiceRequests.h"

#include "data/Fields.h"

namespace {

using velmora::ServiceGroup;

constexpr size_t kAssignAddressBytes = 10;

}  // namespace

// A row's position is its index in the choice, so inserting or moving rows also shifts what
// kServiceDefaultCommand (3) points at.
const std::array<ServiceCommandRow, 15>& ServiceCommandTable() {
  static const std::array<ServiceCommandRow, 15> commands{{
      {"Broadcast Ping", ServiceGroup::General, 0, true, ServicePayload::None},
      {"Get Serial Number", ServiceGroup::Device, 2, false, ServicePayload::None},
      {"Assign Address", ServiceGroup::Device, 0, false, ServicePayload::AssignAddress},
      {"Get Version Info", ServiceGroup::Device, 3, false, ServicePayload::None},
      {"Get Process Stats", ServiceGroup::Device, 4, false, ServicePayload::None},
      {"List Interface", ServiceGroup::InterfaceList, 0, false, ServicePayload::None},
      {"List ARP", ServiceGroup::AddressResolutionList, 0, false, ServicePayload::None},
      {"List Forwarders", ServiceGroup::ForwarderList, 0, false, ServicePayload::None},
      {"List Connectors", ServiceGroup::ConnectorList, 0, false, ServicePayload::InterfaceID},
      {"Get Radio Config", ServiceGroup::Radio, 1, false, ServicePayload::None},
      {"Get Radio Enable", ServiceGroup::Radio, 3, false, ServicePayload::None},
      {"Get Radio Channel", ServiceGroup::Mac, 3, false, ServicePayload::None},
      {"Get Mac Slot Nr", ServiceGroup::Mac, 1, false, ServicePayload::None},
      {"Get Mac Slot Count", ServiceGroup::Mac, 5, false, ServicePayload::None},
      {"Get Mac Slot Freq", ServiceGroup::Mac, 7, false, ServicePayload::None},
  }};
  return commands;
}

ServiceCommandRow ServiceCommandAt(int index) {
  const auto& commands = ServiceCommandTable();
  // A choice with nothing selected reports wxNOT_FOUND, -1, and ends here. Returning by value lets
  // this fallback row exist without a place in the table.
  if (index < 0 || static_cast<size_t>(index) >= commands.size())
    return {"", ServiceGroup::General, 0, false, ServicePayload::None};
  return commands[static_cast<size_t>(index)];
}

std::optional<std::vector<uint8_t>> AssignAddressPayload(const wxString& answer) {
  std::vector<uint8_t> bytes = velmora::utils::fromHex(answer.ToStdWstring());
  // The default prompt text has 4 + 8 + 8 = 20 hexadecimal digits, which is ten bytes, so it
  // passes unedited.
  if (bytes.size() != kAssignAddressBytes) return std::nullopt;
  return bytes;
}

std::vector<velmora::ServiceVersion> ServiceVersionsOf(int selection) {
  using velmora::ServiceVersion;
  switch (selection) {
    case 0: return {ServiceVersion::V0};
    case 1: return {ServiceVersion::V1};
    case 2: return {ServiceVersion::V0, ServiceVersion::V1};
    default: return {};
  }
}

std::vector<velmora::ServiceRequest> ServiceRequestsOf(const ServiceCommandRow& command,
                                                       const std::vector<uint8_t>& payload,
                                                       int versionSelection) {
  std::vector<velmora::ServiceRequest> requests;
  // Each version gets the same group, type and payload: selection 2 yields a V0 request, then a V1
  // request. An unknown selection yields an empty list. The payload is not checked against
  // command.payload, so the caller must supply matching bytes.
  for (const velmora::ServiceVersion version : ServiceVersionsOf(versionSelection))
    requests.emplace_back(command.group, command.type, version, payload);
  return requests;
}
