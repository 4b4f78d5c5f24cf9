/*
 * Decides how an update check starts, what its response leaves held, what is offered and what the
 * answer stores. StartOfCheck comes first, EndOfRequest sorts the request's states and
 * ReadResponse takes the body; ResultOfCheck then compares the held document with the installed
 * versions, and OutcomeOfAnswer turns the user's choice into the version that later automatic
 * checks ignore. Results are returned as plain values, so the caller must carry them from one step
 * to the next.
 */
#include "wx/about/UpdateRules.h"

#include <algorithm>
#include <exception>
#include <tuple>

#include "data/TextEscape.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace UpdateRules {

namespace {

// The most characters of an unreadable document kept in its log line.
constexpr size_t kLoggedDocumentChars = 1024;

// Null means the text could not be read; a readable document without entries still gives a
// pointer.
std::shared_ptr<const UpdateInformation> ReadLoggedDocument(const std::string& text,
                                                            const char* quote) {
  try {
    return std::make_shared<const UpdateInformation>(UpdateDocument::Read(text));
  } catch (const std::exception& e) {
    VM_LOG(-2, "Error parsing update info: error="
                   << e << "; updateInfo=" << quote
                   << velmora::utils::textForLog(text, kLoggedDocumentChars) << quote);
    return nullptr;
  }
}

}  // namespace

CheckStart StartOfCheck(bool automatic, int64_t now, int64_t lastCheck, const std::string& address,
                        bool requestPending) {
  if (automatic) {
    // A clock set back counts as no time passed: with now 1000 and lastCheck 5000, elapsed is 0
    // and the check is skipped.
    const int64_t elapsed = now > lastCheck ? now - lastCheck : 0;
    if (elapsed < kAutomaticCheckSeconds) return CheckStart::Skip;
    if (address.empty()) return CheckStart::Skip;
  }
  // A manual check without an address is refused, where an automatic one was skipped above; a
  // pending request refuses both kinds.
  if (address.empty() || requestPending) return CheckStart::Refuse;
  return CheckStart::Send;
}

RequestEnd EndOfRequest(WebRequest::State state) {
  switch (state) {
    case WebRequest::State::Active: return RequestEnd::Pending;
    case WebRequest::State::Unauthorized:
    case WebRequest::State::Failed: return RequestEnd::RetrievalFailure;
    case WebRequest::State::Completed: return RequestEnd::ReadBody;
    case WebRequest::State::Idle:
    case WebRequest::State::Cancelled: break;
  }
  return RequestEnd::Drop;
}

ResponseOutcome ReadResponse(const std::string& body, std::shared_ptr<const UpdateInformation> held,
                             bool automatic, int64_t now) {
  ResponseOutcome outcome;
  auto read = ReadLoggedDocument(body, "");
  // An unreadable response keeps the earlier document, which is then written out again; with
  // neither, storedDocument stays unset.
  outcome.held = read ? std::move(read) : std::move(held);
  if (outcome.held) {
    outcome.storedDocument = wxString::FromUTF8(UpdateDocument::Write(*outcome.held));
  }
  if (automatic) outcome.lastCheck = now;
  return outcome;
}

std::shared_ptr<const UpdateInformation> ReadStoredDocument(const wxString& stored) {
  if (stored.empty()) return nullptr;
  const wxScopedCharBuffer utf8 = stored.utf8_str();
  return ReadLoggedDocument(std::string(utf8.data(), utf8.length()), "'");
}

wxString FirmwareLine(const UpdateInformation* document, const wxString& port,
                      const velmora::DeviceInfo& info, const NodeNamer& nameOf) {
  if (!document) return {};
  // Revision 3 tests the bit of value 8. The remainder keeps the shift below 32, since shifting by
  // the full width is undefined; revision 33 thus tests the same bit as revision 1.
  const uint32_t revisionBit = 1u << (static_cast<uint32_t>(info.hardwareRevisionID) % 32);
  // The first matching entry decides alone: if it is not newer, a later match with a higher
  // version is not tried.
  const auto entry = std::find_if(
      document->firmware.begin(), document->firmware.end(), [&](const FirmwareEntry& e) {
        return e.hwID == static_cast<uint32_t>(info.hardwareID) && e.fwID == info.firmwareID &&
               (e.hwRev & revisionBit) != 0;
      });
  if (entry == document->firmware.end()) return {};
  const VersionNumber installed = VersionNumber::FromString(info.GetVersionString());
  const VersionNumber offered = VersionNumber::FromString(entry->fwVersion);
  if (!(offered > installed)) return {};
  return wxString::Format("%s (%s): %s", nameOf(port, info.GetAddressingID()),
                          wxString(info.GetHardwareString()), wxString(offered.ToString(L"+")));
}

wxString FirmwareText(const UpdateInformation* document, std::vector<PortNode> nodes,
                      const NodeNamer& nameOf) {
  std::stable_sort(nodes.begin(), nodes.end(), [](const PortNode& a, const PortNode& b) {
    return std::tie(a.port, a.node) < std::tie(b.port, b.node);
  });
  wxString text;
  for (const PortNode& n : nodes) {
    if (n.port.empty() || n.port.StartsWith("log:") || n.portState != 2) continue;
    const wxString line = FirmwareLine(document, n.port, n.info, nameOf);
    if (!line.empty()) text += line + "\n";
  }
  return text;
}

CheckResult ResultOfCheck(const CheckInputs& in) {
  CheckResult result;
  if (!in.document) return result;
  // The library's text is the version, then the branch and revision in
  // parentheses: a branch name's digits ("release-3.8", "i113w") would join
  // the build number.
  const VersionNumber installed =
      VersionNumber::FromString(in.libraryVersion.substr(0, in.libraryVersion.find(L'(')));
  // Without a program entry the available version equals the installed one, so no update is seen.
  VersionNumber available = installed;
  if (const SoftwareEntry* gui = in.document->FindSoftware(L"VelmoraStudio")) {
    available = VersionNumber::FromString(gui->version);
  }
  VersionNumber installedDriver;
  VersionNumber offeredDriver;
  if (in.driverVersion != 0) {
    installedDriver = VersionNumber::FromNumber(in.driverVersion);
    if (const SoftwareEntry* driver = in.document->FindSoftware(L"VelmoraDriver")) {
      offeredDriver = VersionNumber::FromString(driver->version);
    }
  }

  // Firmware is mentioned only when neither program nor driver is newer, and only to a manual
  // check.
  if (!(installed < available) && !(installedDriver < offeredDriver)) {
    if (in.automatic) return result;
    if (!in.firmwareText.empty()) {
      result.show = CheckResult::Show::FirmwarePrompt;
      result.message =
          "Firmware updates available\n\n" + in.firmwareText + "\nVisit download site?";
    } else {
      result.show = CheckResult::Show::NoUpdates;
      result.message = "No updates available.";
    }
    return result;
  }

  const bool ignored = in.automatic && !(VersionNumber::FromNumber(in.ignoredVersion) < available);
  wxString list;
  if (available > installed && !ignored) {
    const wxString version = available.ToString(L"");
    result.statusLines.push_back("A new version of Velmora Studio is available: " + version);
    list += "Velmora Studio: " + version + "\n";
  }
  if (offeredDriver > installedDriver) {
    const wxString version = offeredDriver.ToString(L"");
    result.statusLines.push_back("A driver update is available: " + version);
    list += "Velmora Driver: " + version + "\n";
  }
  // The list is empty here when the program update is ignored and the driver is not newer.
  if (list.empty()) return result;
  result.show = CheckResult::Show::SoftwarePrompt;
  result.withCancel = in.automatic && available > installed;
  result.message = "A software update is available\n\n" + list + "\nVisit download site?";
  // This is the program's version even when just the driver is listed, so answering a driver
  // prompt also sets the ignored program version.
  result.answeredVersion = available.ToNumber();
  return result;
}

AnswerOutcome OutcomeOfAnswer(const CheckResult& result, Answer answer) {
  AnswerOutcome outcome;
  switch (result.show) {
    case CheckResult::Show::FirmwarePrompt: outcome.openDownloadPage = answer == Answer::Yes; break;
    case CheckResult::Show::SoftwarePrompt:
      // Cancel stores nothing, so a later automatic check can prompt again; Yes and No both
      // silence this version.
      if (answer == Answer::Cancel) break;
      outcome.openDownloadPage = answer == Answer::Yes;
      outcome.ignoredVersion = result.answeredVersion;
      break;
    case CheckResult::Show::Nothing:
    case CheckResult::Show::NoUpdates: break;
  }
  return outcome;
}

}  // namespace UpdateRules
