// The flash download dialog's queue rules that need no window: which of the
// selected files are handed to the library and under which local names (the
// destination pattern expanded per file and checked), how the library's
// progress text of a download reads, what its states say in the status list,
// and when a finished file is exported.
//
// A node's file name is outside text: what it puts into a local name (its
// base and extension) has every "/", "\", forbidden and control character
// turned into "_", and the expanded name is checked again, so no remote name
// leads the file out of the pattern's directory.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dll/LogSettings.h"
#include "wx/download/DownloadRules.h"

namespace download_queue {

// The default destination pattern.
inline constexpr const char* kDefaultPattern = "{id}-{name}.vmlog";

// A progress text: the remote name up to the first ":", the status up to the
// next ":", the local file after it (its own ":" included); a missing part
// is empty.
struct DownloadProgressText {
  wxString remote;
  wxString status;
  wxString local;
};
DownloadProgressText SplitDownloadProgress(const wxString& text);

// The status line of a status that starts with "Starting", "Error",
// "Finished" or "Aborted" (level 3 or 0); none for the others.
struct DownloadStateMessage {
  int level = 0;
  wxString text;
};
std::optional<DownloadStateMessage> DownloadStateMessageFor(const DownloadProgressText& progress,
                                                            const wxString& nodeName);

// A progress report stored in the file's entry (made when absent); true when
// its status changed, which is what the status list and the export follow.
bool ApplyProgress(download_rules::NodeFlashInfo& record, const wxString& remote,
                   const wxString& status, int value);
// Whether a changed status exports the file: it finished, exporting after a
// download is on and the local file exists.
bool ExportsAfter(const wxString& status, bool convertAfterDownload, bool localFileExists);

// A node file's name part as it may stand in a local name: every "/", "\",
// forbidden and control character becomes "_".
wxString SafeNamePart(const wxString& part);

// The local path of a node's file `remote` for the pattern: "{no}", "{date}",
// "{name}", "{id}" and "%d", "%c", "%s", "%i" replaced in the pattern's file
// name (in this order), and the node file's extension for a ".vmlog"
// pattern when the exist behaviour is not overwrite and the file is no node
// log (".log", ".cfg"). The directory stays the pattern's.
struct DestinationFile {
  uint32_t node = 0;
  bool gateway = false;
  int existBehaviour = 2;
};
wxString ExpandDestination(const wxString& pattern, const wxString& remote,
                           const velmora::FlashFileItem& item, const DestinationFile& file);

// The checks of a destination before the first file of a start: the
// pattern's name, its directory, the node and the file. Messages one line
// each, in the order of the checks; badPath when the pattern itself failed
// (the text field turns red).
struct DestinationCheck {
  wxString messages;
  bool badPath = false;
  bool Failed() const { return !messages.empty(); }
};
DestinationCheck CheckDestination(const wxString& pattern, uint32_t node, const wxString& remote,
                                  const download_rules::NodeFlashInfo& record);
// The checks an expanded name passes again: a name, no forbidden character
// and neither "." nor "..".
DestinationCheck CheckExpandedName(const wxString& path);

// What a start does with the selected files, in list order: files already
// queued or running are skipped, an empty file gets its "Empty file." report,
// every other is started with its local path. The first file that fails the
// checks stops the plan: it and the files after it are not started.
struct DownloadStep {
  enum class Kind { Start, Empty };
  Kind kind = Kind::Start;
  wxString remote;
  wxString path;
};
struct DownloadPlan {
  std::vector<DownloadStep> steps;
  // The failing file's checks; empty when every file passed.
  DestinationCheck failure;
  // Whether the destination settings are stored (a file passed the checks).
  bool storeSettings = false;
};
DownloadPlan PlanDownloads(const std::vector<wxString>& names,
                           const std::vector<std::wstring>& active, const wxString& pattern,
                           const download_rules::NodeFlashInfo& record,
                           const DestinationFile& file);

// The writer settings of one download: a native log at `path`.
velmora::LogWriterSettings DownloadWriterSettings(const wxString& path, int existBehaviour,
                                                  bool useFlashDate);

}  // namespace download_queue
