// The service dialog's commands: the items of its command choice with the
// request each one sends and to whom, the payloads its prompts give, and the
// requests of one Send for the protocol-version choice.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "data/ServiceMessage.h"

enum class ServicePayload {
  None,
  AssignAddress,  // ten bytes typed as hexadecimal
  InterfaceID,    // one byte: the low 8 bits of a typed number
};

struct ServiceCommandRow {
  const char* item;  // the command choice's text
  velmora::ServiceGroup group;
  uint8_t type;
  bool broadcast;  // always every node, whatever node is chosen
  ServicePayload payload;
};

// In the command choice's order.
const std::array<ServiceCommandRow, 15>& ServiceCommandTable();
// The row of a command choice index; any other index pings (group 0, type 0)
// the chosen node.
ServiceCommandRow ServiceCommandAt(int index);

inline constexpr int kServiceDefaultCommand = 3;  // "Get Version Info"
inline constexpr std::array<const char*, 3> kServiceVersionItems{"0", "1", "both"};
inline constexpr int kServiceDefaultVersion = 2;  // both
// Two bytes of address and eight of serial number, as the prompt first
// offers them.
inline constexpr const char* kServiceDefaultAddressPayload = "0000  00000000 00000000";

// The payload of an "Assign Address" answer (hexadecimal, blanks allowed):
// none unless it gives exactly ten bytes.
std::optional<std::vector<uint8_t>> AssignAddressPayload(const wxString& answer);
// The versions one Send uses for the version choice's selection: 0, 1, or
// both in that order; none without a selection.
std::vector<velmora::ServiceVersion> ServiceVersionsOf(int selection);
// The requests of one Send, one per version.
std::vector<velmora::ServiceRequest> ServiceRequestsOf(const ServiceCommandRow& command,
                                                       const std::vector<uint8_t>& payload,
                                                       int versionSelection);
