// The flash download dialog's rules that need no window: what the dialog
// knows of each node's flash storage (state, memory, files, per port and
// node), how a node's status and file-list responses change it, and the
// texts, sort keys and enabled controls it shows for it.
//
// Sizes are the node's own 64-bit numbers; a node that reports more free
// than total memory counts as empty, never as more than full.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "data/command/FlashCommands.h"

namespace download_rules {

// The node choice's "no node", and the broadcast address it stands for.
inline constexpr uint32_t kNoNode = 0xffff;
// FAT16's root directory holds this many entries at most.
inline constexpr size_t kFat16MaxFiles = 511;
// A free size below this counts as no free memory.
inline constexpr uint64_t kMinFreeMemory = 0x8000;
inline constexpr int kFullnessWarningPercent = 90;
// A listing without a response for this long has ended.
inline constexpr int64_t kListingTimeoutSeconds = 2;
inline constexpr uint32_t kTarsynFs = 1;
inline constexpr uint32_t kFat16 = 2;
inline constexpr uint32_t kFat32 = 3;
inline constexpr uint32_t kNoFileSystem = 4;

// One file of a node: the node's item, the download's progress (-1 for none)
// and status text.
struct FlashFileEntry {
  velmora::FlashFileItem item;
  int progress = -1;
  wxString status;
};

// What is known of one node's flash storage.
struct NodeFlashInfo {
  // False only for the record that stands for "no node".
  bool present = true;
  std::map<wxString, FlashFileEntry> files;
  uint32_t fileSequences = 0;
  // Entries received in the current listing, never above files.size().
  uint32_t receivedCount = 0;
  uint64_t memorySize = 0;
  uint64_t usedMemory = 0;
  uint8_t statusVersion = 0;
  uint32_t fileSystemCode = kNoFileSystem;
  uint32_t flashState = 0;
  bool formatting = false;
  bool fullnessWarned = false;
  bool maxFilesWarned = false;
  bool statusRequested = false;
  bool listing = false;
  int64_t lastChunkTime = 0;

  static NodeFlashInfo Absent() {
    NodeFlashInfo none;
    none.present = false;
    return none;
  }
};

// Per port, per node; a record is made on first access.
using FlashNodes = std::map<wxString, std::map<uint32_t, NodeFlashInfo>>;

// The used share of the memory in whole percent, rounded (0 without memory).
int UsedPercent(const NodeFlashInfo& record);

// A status response stored in the record. The fullness warning's percent
// when it is due (once a record); listFiles when the node's files are to be
// listed now (the status was asked for, no listing runs, not Tarsyn FS),
// which restarts the listing's count.
struct StatusOutcome {
  std::optional<int> fullnessWarning;
  bool listFiles = false;
};
StatusOutcome ApplyStatus(NodeFlashInfo& record, const velmora::FlashStatusResponse& response);

// A chunk of a file listing merged into the record at time `now` (seconds).
// maxFilesError once a record when a FAT16 node holds exactly 511 files;
// show when the chunk starts or ends the listing (the list is redrawn then,
// else by the once-a-second refresh).
struct ListOutcome {
  bool maxFilesError = false;
  bool show = false;
};
ListOutcome ApplyListChunk(NodeFlashInfo& record, const std::vector<velmora::FlashFileItem>& items,
                           int64_t now);
// Ends a listing that has had no response for two seconds; true when it did.
bool EndStalledListing(NodeFlashInfo& record, int64_t now);

// "%u B", "%d,%d KB" or "%d,%d MB" (one decimal, rounded down).
wxString SizeText(uint32_t size);
// The number in a node's file name: what follows the first "G" up to the
// next "." (LOG00012.LOG gives 12); 0 without "G" or digits, -1 for other
// text or a number beyond int.
int FileNumber(const wxString& name);

// The texts of the memory panel.
struct MemoryTexts {
  int gauge = 0;
  wxString gaugeTooltip;
  wxString used;
  wxString total;
  wxString files;
};
MemoryTexts MemoryTextsFor(const NodeFlashInfo& record);
// The state line: no node, formatting, listing, requesting, downloading or
// the flash state's own text.
wxString StateText(const NodeFlashInfo& record, bool portHasNodes, bool downloading);

// One row of the file list: its five column texts and its sort keys.
struct FileListRow {
  int number = 0;
  uint32_t size = 0;
  int64_t createTime = 0;
  int progress = 0;
  bool hasStatus = false;
};
inline constexpr int kColumnCount = 5;
std::array<wxString, kColumnCount> RowTexts(const wxString& name, const FlashFileEntry& entry);
FileListRow RowKeys(const wxString& name, const FlashFileEntry& entry);
// The progress column: "%d%%", or empty for -1.
wxString ProgressText(int progress);
// A row's key for a sort column (0 number, 1 size, 2 creation time,
// 3 progress, 4 status shown).
int64_t SortKey(const FileListRow& row, int column);

// A column click: the sort column and direction it leaves. A new column is
// taken ascending (column 0 for one beyond the list's), a click by the user
// reverses, so the user's first click sorts descending. -1 is ignored
// (false).
bool ApplyColumnClick(int column, bool byUser, int columnCount, int32_t& sortColumn,
                      bool& ascending);
// The rows' order for a sort: by the column's key, ascending or not, the
// names ascending among equal keys. Row i has keys[i] and names[i]; the
// result gives each row's place in the order (the list's item data holds a
// row's small index, never a key: item data is 32-bit in the x86 build).
std::vector<long> SortPlaces(const std::vector<FileListRow>& keys,
                             const std::vector<wxString>& names, int column, bool ascending);

// Which controls the user may use.
struct DownloadControlsInput {
  bool connected = false;  // a port is selected and open
  bool nodeSelected = false;
  bool choiceHasEntries = false;
  bool formatting = false;
  bool listing = false;
  bool downloading = false;         // the node has queued or running downloads
  bool selectionStartable = false;  // a selected file is not downloading
  bool selectionStoppable = false;  // a selected file is downloading
};
struct DownloadControls {
  bool list = false;
  bool node = false;
  bool refresh = false;
  bool format = false;
  bool start = false;
  bool stop = false;
  bool destination = false;  // text, label, button, exist choice, date box
  bool convert = false;
};
DownloadControls ControlsFor(const DownloadControlsInput& in);

}  // namespace download_rules
