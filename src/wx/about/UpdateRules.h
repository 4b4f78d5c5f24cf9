// The update check's decisions, apart from the window that asks and shows:
// whether a check sends a request, what a response or the cached document
// leaves held and stored, what a finished check tells the user (status
// lines, one prompt or box) and what an answer stores, and the firmware line
// of a node.
//
// The window keeps the held document (a shared pointer, replaced whole),
// asks these rules on the GUI thread and applies what they return to its
// settings and its message boxes. The rules log the documents they cannot
// read (threshold -2, the texts escaped and capped as any outside text).
//
// Window-free (wxBase only); no state.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "wx/about/UpdateDocument.h"
#include "wx/about/VersionNumber.h"
#include "wx/about/WebRequest.h"

namespace UpdateRules {

// An automatic check runs when at least this long (seconds) has passed since
// the last automatic check delivered a response.
inline constexpr int64_t kAutomaticCheckSeconds = 604800;

enum class CheckStart {
  Skip,    // nothing happens (automatic: too early, or no web host)
  Refuse,  // "Unable to check for updates." at level 1
  Send,    // the request to the update-check address goes out
};
// now and lastCheck in seconds since 1970; a last check in the future holds
// automatic checks back until a week after it. address: the update-check
// address (empty without a web host).
CheckStart StartOfCheck(bool automatic, int64_t now, int64_t lastCheck, const std::string& address,
                        bool requestPending);
inline constexpr const char* kRefusedText = "Unable to check for updates.";
// The box of a request that ended unauthorized or failed (caption "Message").
inline constexpr const char* kRetrievalFailedText =
    "Unable to check for updates!\nError retrieving data.";

// What the window does with a state event of its request.
enum class RequestEnd {
  Pending,           // active: the request goes on
  RetrievalFailure,  // unauthorized or failed: kRetrievalFailedText, then drop it
  ReadBody,          // completed: post the body to ReadResponse, then drop it
  Drop,              // idle or cancelled: drop it
};
RequestEnd EndOfRequest(WebRequest::State state);

// What a check's response leaves behind.
struct ResponseOutcome {
  // The new document when the text reads, else the one held before (may be
  // empty).
  std::shared_ptr<const UpdateInformation> held;
  // The new value of "updateInformation": the held document's JSON text;
  // none when no document is held.
  std::optional<wxString> storedDocument;
  // The new value of "autoUpdateLastCheck_2": now, for an automatic check,
  // read or not; none for a manual check.
  std::optional<int64_t> lastCheck;
};
ResponseOutcome ReadResponse(const std::string& body, std::shared_ptr<const UpdateInformation> held,
                             bool automatic, int64_t now);
// The document of "updateInformation" at start-up; empty when the text is
// empty or cannot be read (logged).
std::shared_ptr<const UpdateInformation> ReadStoredDocument(const wxString& stored);

// One node as the main window knows it, for the firmware lines.
struct PortNode {
  wxString port;
  int32_t portState = 0;  // the main window's connection state, 2 open
  uint32_t node = 0;
  velmora::DeviceInfo info;
};
// The node's name in the main window: (port, addressing ID) -> long name.
using NodeNamer = std::function<wxString(const wxString& port, uint32_t addressingID)>;

// "<name> (<hardware>): v1.2.3+8" when the first firmware entry for the
// node's hardware type, firmware identifier and revision offers a newer
// version than the node runs; else empty (also without a document).
wxString FirmwareLine(const UpdateInformation* document, const wxString& port,
                      const velmora::DeviceInfo& info, const NodeNamer& nameOf);
// The firmware lines, each followed by "\n", of the nodes of open ports by
// port name and node, leaving out empty port names and replayed logs
// ("log:").
wxString FirmwareText(const UpdateInformation* document, std::vector<PortNode> nodes,
                      const NodeNamer& nameOf);

// What a finished check shows.
struct CheckResult {
  enum class Show {
    Nothing,
    NoUpdates,       // "No updates available." (caption "Update", OK)
    FirmwarePrompt,  // Yes opens the download page
    SoftwarePrompt,  // Yes opens it; Yes and No store answeredVersion
  };
  Show show = Show::Nothing;
  std::vector<wxString> statusLines;  // level 3, in order, before the prompt
  wxString message;                   // of the prompt or box
  bool withCancel = false;            // Yes, No and Cancel; else Yes and No
  uint32_t answeredVersion = 0;       // VersionNumber::ToNumber of the offered GUI version
};
struct CheckInputs {
  const UpdateInformation* document = nullptr;  // null: nothing held
  std::wstring libraryVersion;                  // velmora::GetLibraryVersionFull, read up to "("
  uint32_t driverVersion = 0;                   // velmora::GetSerialDriverVersion; 0 none
  wxString firmwareText;                        // FirmwareText
  bool automatic = false;
  uint32_t ignoredVersion = 0;  // "autoUpdateIgnoredVersion"
};
CheckResult ResultOfCheck(const CheckInputs& in);
inline constexpr const char* kUpdateCaption = "Update";

enum class Answer { Yes, No, Cancel };
struct AnswerOutcome {
  bool openDownloadPage = false;
  std::optional<uint32_t> ignoredVersion;  // the new "autoUpdateIgnoredVersion"
};
AnswerOutcome OutcomeOfAnswer(const CheckResult& result, Answer answer);

}  // namespace UpdateRules
