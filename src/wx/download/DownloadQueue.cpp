/*
 * Plans which node files are downloaded to which local paths, and interprets the progress reports
 * that come back. PlanDownloads takes each file through the destination check, the pattern's
 * expansion and a second check of the result; the caller carries out the steps. For a report,
 * SplitDownloadProgress cuts the text, ApplyProgress stores it, and the message and export rules
 * go by how the status begins. No state is kept here: the node's record is passed in, and only
 * ApplyProgress changes it.
 */
#include "wx/download/DownloadQueue.h"

#include <wx/filename.h>

#include <algorithm>

#include "data/Utils.h"
#include "wx/common/LogFileNames.h"

namespace download_queue {

// Only the first two colons separate. "A.LOG:Starting:C:\d\1.vmlog" is cut to
// "Starting:C:\d\1.vmlog" and then to the local part "C:\d\1.vmlog", drive colon intact. A text
// without a colon is all remote name.
DownloadProgressText SplitDownloadProgress(const wxString& text) {
  DownloadProgressText parts;
  parts.remote = text.BeforeFirst(':');
  const wxString after = text.AfterFirst(':');
  parts.status = after.BeforeFirst(':');
  parts.local = after.AfterFirst(':');
  return parts;
}

std::optional<DownloadStateMessage> DownloadStateMessageFor(const DownloadProgressText& progress,
                                                            const wxString& nodeName) {
  const wxString& status = progress.status;
  if (status.StartsWith("Starting")) {
    return DownloadStateMessage{3, wxString::Format("Downloading '%s' from %s to '%s'...",
                                                    progress.remote, nodeName, progress.local)};
  }
  if (status.StartsWith("Error")) {
    return DownloadStateMessage{0, wxString::Format("Error downloading '%s' from %s: %s",
                                                    progress.remote, nodeName, status)};
  }
  if (status.StartsWith("Finished")) {
    return DownloadStateMessage{3, wxString::Format("Downloading '%s' from %s to '%s' finished.",
                                                    progress.remote, nodeName, progress.local)};
  }
  if (status.StartsWith("Aborted")) {
    return DownloadStateMessage{
        0, wxString::Format("Downloading '%s' from %s aborted.", progress.remote, nodeName)};
  }
  return std::nullopt;
}

bool ApplyProgress(download_rules::NodeFlashInfo& record, const wxString& remote,
                   const wxString& status, int value) {
  // A report may name a file that no listing has brought yet; the new entry then gets its file
  // name from the report. Its status starts empty, so a first non-empty status counts as a change.
  // A new progress value alone is stored but returns false.
  download_rules::FlashFileEntry& entry = record.files[remote];
  if (entry.item.filename.empty()) entry.item.filename = remote.ToStdWstring();
  const bool changed = entry.status != status;
  entry.status = status;
  entry.progress = value;
  return changed;
}

bool ExportsAfter(const wxString& status, bool convertAfterDownload, bool localFileExists) {
  return status.StartsWith("Finished") && convertAfterDownload && localFileExists;
}

wxString SafeNamePart(const wxString& part) {
  wxString safe;
  safe.reserve(part.size());
  for (const wxUniChar c : part) {
    const auto code = c.GetValue();
    const bool control = code < 0x20 || code == 0x7F;
    // Both slashes are refused on every platform, whichever of them is the native separator. Each
    // refused character is replaced one for one: "a/b\c" becomes "a_b_c".
    const bool refused = c == '/' || c == '\\' || HasForbiddenFileNameChar(wxString(c));
    safe += control || refused ? wxUniChar('_') : c;
  }
  return safe;
}

namespace {

// The part of a name before its last "." (empty without one) and after it
// (all of it without one).
wxString BaseOf(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? wxString() : name.Left(static_cast<size_t>(dot));
}
wxString ExtensionOf(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(dot) + 1);
}

}  // namespace

wxString ExpandDestination(const wxString& pattern, const wxString& remote,
                           const velmora::FlashFileItem& item, const DestinationFile& file) {
  wxString no;
  // Digits and signs are taken from the whole remote name, extension included: "LOG00012.LOG"
  // gives "00012", but "LOG1.MF4" gives "14".
  for (const wxUniChar c : remote) {
    if ((c >= '0' && c <= '9') || c == '+' || c == '-') no += c;
  }
  const wxString date =
      item.hasExtendedInfo
          ? wxString(velmora::utils::timeToString(item.createTime, L"%Y%m%dT%H%M%S", true))
          : wxString();
  const wxString base = SafeNamePart(BaseOf(remote));
  const wxString id = wxString::Format("%u%s", file.node, file.gateway ? "(gw)" : "");
  wxString directory, name, extension;
  // Only the name part is expanded below; a placeholder in the directory or the extension stays as
  // typed.
  wxFileName::SplitPath(pattern, &directory, &name, &extension, wxPATH_NATIVE);
  // In this order: a value inserted earlier is searched by the later ones.
  for (const auto& [key, value] : {std::pair<const char*, const wxString&>{"{no}", no},
                                   {"{date}", date},
                                   {"{name}", base},
                                   {"{id}", id},
                                   {"%d", no},
                                   {"%c", date},
                                   {"%s", base},
                                   {"%i", id}}) {
    // None of the values can bring in a path separator: the base went through SafeNamePart, and
    // the others consist of digits, signs, the date's "T" and "(gw)".
    name.Replace(key, value);
  }
  const wxString own = SafeNamePart(ExtensionOf(remote)).Lower();
  // With exist behaviour 2, "data.TXT" turns a ".vmlog" pattern into ".txt". A remote name without
  // a dot counts as all extension: "README" from node 5 with the default pattern gives
  // "5-.readme".
  if (file.existBehaviour != 0 && own != "log" && own != "cfg" && extension.Lower() == "vmlog") {
    extension = own;
  }
  wxString path = directory;
  // SplitPath leaves a trailing separator only on a root directory, so one is added elsewhere. An
  // empty directory gets none, which would turn a relative name into one at the root.
  if (!path.empty() && !wxFileName::IsPathSeparator(path.Last())) {
    path += wxFileName::GetPathSeparator();
  }
  path += name;
  if (!extension.empty()) path += "." + extension;
  return path;
}

DestinationCheck CheckDestination(const wxString& pattern, uint32_t node, const wxString& remote,
                                  const download_rules::NodeFlashInfo& record) {
  DestinationCheck check;
  const LogFileNameCheck name = CheckLogFileName(pattern);
  // The checks add up instead of stopping at the first, so the user sees all reasons at once.
  check.messages = name.Messages();
  check.badPath = name.Failed();
  if (node == download_rules::kNoNode) check.messages += "Invalid node ID.\n";
  if (remote.empty() || record.files.count(remote) == 0) {
    check.messages += "No flash file selected!\n";
  }
  return check;
}

DestinationCheck CheckExpandedName(const wxString& path) {
  const wxString full = wxFileName(path, wxPATH_NATIVE).GetFullName();
  LogFileNameCheck name = CheckLogFileName(path);
  // The directory was already judged with the pattern in CheckDestination, so only the name's own
  // faults count here. "." and ".." are reported as an empty name because they denote directories.
  name.directoryMissing = name.notWritable = false;
  name.emptyName = name.emptyName || full == "." || full == "..";
  DestinationCheck check;
  check.messages = name.Messages();
  return check;
}

DownloadPlan PlanDownloads(const std::vector<wxString>& names,
                           const std::vector<std::wstring>& active, const wxString& pattern,
                           const download_rules::NodeFlashInfo& record,
                           const DestinationFile& file) {
  DownloadPlan plan;
  for (const wxString& name : names) {
    // Skipped before any check, so a file already under way cannot stop the plan.
    if (std::find(active.begin(), active.end(), name.ToStdWstring()) != active.end()) continue;
    DestinationCheck check = CheckDestination(pattern, file.node, name, record);
    if (check.Failed()) {
      // Steps planned for earlier files remain in the plan beside the failure.
      plan.failure = std::move(check);
      return plan;
    }
    plan.storeSettings = true;
    // at() cannot throw here: CheckDestination has just failed any name the record does not hold.
    const velmora::FlashFileItem& item = record.files.at(name).item;
    // Decided before the expansion, so an empty file needs no valid local name and its step has an
    // empty path.
    if (item.filesize == 0) {
      plan.steps.push_back({DownloadStep::Kind::Empty, name, {}});
      continue;
    }
    const wxString path = ExpandDestination(pattern, name, item, file);
    check = CheckExpandedName(path);
    if (check.Failed()) {
      plan.failure = std::move(check);
      return plan;
    }
    plan.steps.push_back({DownloadStep::Kind::Start, name, path});
  }
  return plan;
}

velmora::LogWriterSettings DownloadWriterSettings(const wxString& path, int existBehaviour,
                                                  bool useFlashDate) {
  velmora::LogWriterSettings settings;
  settings.fileSettings = velmora::LogWriterFileSettings(
      true, path.ToStdWstring(),
      static_cast<velmora::ExistBehaviour>(std::clamp(existBehaviour, 0, 4)), L"",
      velmora::LogFileType::VMLog);
  settings.fileSettings.useFlashCreateDate = useFlashDate;
  return settings;
}

}  // namespace download_queue
