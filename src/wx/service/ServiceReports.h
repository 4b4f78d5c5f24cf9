// What the service dialog writes for a node's service response: the
// responses it reports (by group and type, in the order they are tested),
// each with its title line and its body, and the source line between them.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

#include "data/ServiceMessage.h"

struct ServiceReport {
  // The dialog's handler of the response, which a missing-control report
  // names.
  const char* handler = "";
  wxString title;
  wxString body;
  // An echo: the node that answered joins the node choice.
  bool addsNode = false;
};

// The report of a response; none for a group and type the dialog does not
// report (among them every radio and MAC answer), or for a response that is
// not of its pair's class. lastInterfaceID is the one the dialog last asked
// for, which an empty connector list names.
std::optional<ServiceReport> ServiceReportOf(const velmora::ServiceResponse& response,
                                             int32_t lastInterfaceID);

// "Source: <port>, <node name>; Address: <node>\n".
wxString ServiceSourceLine(const wxString& port, const wxString& nodeName, uint32_t node);

// The bodies, one per response class.
wxString ServiceVersionReport(const velmora::ServiceResponseGetVersion& response);
wxString ServiceSerialNumberReport(const velmora::ServiceResponseGetSerialNr& response);
wxString ServiceProcessStatsReport(const velmora::ServiceResponseGetProcessStats& response);
wxString ServiceInterfacesReport(const velmora::ServiceResponseListInterfaces& response);
wxString ServiceARPsReport(const velmora::ServiceResponseListARPs& response);
wxString ServiceForwardersReport(const velmora::ServiceResponseListForwarders& response);
wxString ServiceConnectorsReport(const velmora::ServiceResponseListConnectors& response,
                                 int32_t lastInterfaceID);
wxString ServiceErrorReport(const velmora::ServiceResponseError& response);
wxString ServiceEchoReport(const velmora::ServiceResponseEcho& response);

// A process's flags by name, joined by ", " ("NOKILL, START"); empty without
// a named flag.
wxString ServiceProcessFlagsText(uint16_t flags);
// Eight characters: a full block for each of the first `stack` places, a
// light shade for the others.
wxString ServiceStackBar(uint8_t stack);
