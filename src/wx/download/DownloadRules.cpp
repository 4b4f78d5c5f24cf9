/*
 * Keeps a node's flash record in step with its responses and derives from it the texts, sort order
 * and enabled controls of the dialog. A status response comes first: it sets the file count that
 * ApplyListChunk compares with, and its listFiles result tells the caller to request the listing.
 * The two share statusRequested, listing and receivedCount; EndStalledListing is the way out when
 * chunks stop coming. The remaining functions leave the record unchanged.
 */
#include "wx/download/DownloadRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "data/Utils.h"

namespace download_rules {

int UsedPercent(const NodeFlashInfo& record) {
  if (record.memorySize == 0) return 0;
  // Computed in floating point, so the product with 100 cannot overflow 64 bits. 15 used of 16
  // gives 93.75 and so 94.
  return static_cast<int>(std::llround(100.0 * static_cast<double>(record.usedMemory) /
                                       static_cast<double>(record.memorySize)));
}

StatusOutcome ApplyStatus(NodeFlashInfo& record, const velmora::FlashStatusResponse& response) {
  record.memorySize = response.memorySize;
  // With the limit of 0x8000 (32768), 32767 free bytes count as none and 32768 count in full.
  const uint64_t free = response.freeMemorySize >= kMinFreeMemory ? response.freeMemorySize : 0;
  // More free than total is a node's fault: it leaves the memory empty, not
  // a size that wraps around to nearly all used.
  record.usedMemory = record.memorySize - std::min(free, record.memorySize);
  // All bits set is taken as no count. With 0 the listing ends at its first chunk instead of
  // waiting for a number it would not reach.
  record.fileSequences = response.nFileSequences == 0xFFFFFFFFu ? 0 : response.nFileSequences;
  record.statusVersion = response.version;
  record.fileSystemCode = response.code;
  record.flashState = response.state;
  StatusOutcome outcome;
  if (record.memorySize != 0) {
    const int percent = UsedPercent(record);
    // Compares the rounded percent, so 895 used of 1000 (89.5) already warns.
    if (percent >= kFullnessWarningPercent && !record.fullnessWarned) {
      outcome.fullnessWarning = percent;
      record.fullnessWarned = true;
    }
  }
  // Only a status that was asked for starts a listing. A running one is left alone, because
  // resetting its count would make it miss its end. The zero count is what lets ApplyListChunk
  // recognise the first chunk.
  if (record.statusRequested && !record.listing && record.fileSystemCode != kTarsynFs) {
    record.receivedCount = 0;
    outcome.listFiles = true;
  }
  // Cleared even when no listing follows, so a later unrequested status does not start one.
  record.statusRequested = false;
  return outcome;
}

ListOutcome ApplyListChunk(NodeFlashInfo& record, const std::vector<velmora::FlashFileItem>& items,
                           int64_t now) {
  // Only the item is replaced: the progress and status of a download survive a new listing. Files
  // missing from the chunk are not removed.
  for (const velmora::FlashFileItem& item : items) record.files[item.filename].item = item;
  ListOutcome outcome;
  if (record.fileSystemCode == kFat16 && record.files.size() == kFat16MaxFiles &&
      !record.maxFilesWarned) {
    outcome.maxFilesError = true;
    record.maxFilesWarned = true;
  }
  // A late chunk, arriving after the listing ended with a count above 0, is merged without opening
  // the listing again.
  if (!record.listing && record.receivedCount == 0) {
    record.listing = true;
    outcome.show = true;
  }
  const uint64_t received = uint64_t{record.receivedCount} + items.size();
  // Capped because a node may repeat entries: with 8 received, a chunk of 5 and 10 distinct files,
  // the count becomes 10 and not 13.
  record.receivedCount = static_cast<uint32_t>(std::min<uint64_t>(received, record.files.size()));
  record.lastChunkTime = now;
  if (record.receivedCount >= record.fileSequences) {
    record.listing = false;
    outcome.show = true;
  }
  return outcome;
}

bool EndStalledListing(NodeFlashInfo& record, int64_t now) {
  // Whole seconds: with the last chunk at 100 the listing still runs at 101 and ends at 102.
  if (!record.listing || now - record.lastChunkTime < kListingTimeoutSeconds) return false;
  record.listing = false;
  return true;
}

wxString SizeText(uint32_t size) {
  constexpr uint32_t kKiB = 1024;
  constexpr uint32_t kMiB = 1024 * 1024;
  if (size < kKiB) return wxString::Format("%u B", size);
  const uint32_t unit = size < kMiB ? kKiB : kMiB;
  const auto whole = static_cast<int>(size / unit);
  // Cut off, not rounded: 1048575 bytes are 1023 KB and a remainder of 1023, whose tenth is 10230
  // / 1024 = 9, shown as "1023,9 KB".
  const auto tenth = static_cast<int>(uint64_t{size % unit} * 10 / unit);
  return wxString::Format(unit == kKiB ? "%d,%d KB" : "%d,%d MB", whole, tenth);
}

int FileNumber(const wxString& name) {
  const int g = name.Find('G');
  if (g == wxNOT_FOUND) return 0;
  wxString rest = name.Mid(static_cast<size_t>(g) + 1);
  const int dot = rest.Find('.');
  if (dot != wxNOT_FOUND) rest = rest.Left(static_cast<size_t>(dot));
  if (rest.empty()) return 0;
  size_t at = 0;
  const bool negative = rest[0] == '-';
  if (rest[0] == '+' || rest[0] == '-') at = 1;
  // A sign without digits is other text, unlike an empty rest, which gives 0.
  if (at == rest.size()) return -1;
  // Accumulated negatively, so that INT_MIN itself fits.
  int64_t value = 0;
  for (; at < rest.size(); ++at) {
    const wxUniChar c = rest[at];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (static_cast<int>(c.GetValue()) - '0');
    // `value` is the magnitude without its sign. The limit lets 2147483648 through for the
    // negative case, where it gives INT_MIN; without a minus sign the last check turns it into -1.
    // Testing after each digit also keeps the 64-bit value from overflowing.
    if (value > int64_t{std::numeric_limits<int>::max()} + 1) return -1;
  }
  if (negative) return static_cast<int>(-value);
  if (value > std::numeric_limits<int>::max()) return -1;
  return static_cast<int>(value);
}

MemoryTexts MemoryTextsFor(const NodeFlashInfo& record) {
  MemoryTexts texts;
  if (record.present) {
    texts.gauge = UsedPercent(record);
    texts.used =
        wxString::Format("%llu MB", static_cast<unsigned long long>(record.usedMemory / 1048576));
    texts.total =
        wxString::Format("%llu MB", static_cast<unsigned long long>(record.memorySize / 1048576));
    // Until the first chunk arrives the count is 0, and the number the node announced is shown
    // instead.
    texts.files =
        wxString::Format("%u", record.receivedCount ? record.receivedCount : record.fileSequences);
  } else {
    texts.used = texts.total = texts.files = "-";
  }
  texts.gaugeTooltip = wxString::Format("%d%% used", texts.gauge);
  return texts;
}

wxString StateText(const NodeFlashInfo& record, bool portHasNodes, bool downloading) {
  // The order sets the priority: a node that is formatting shows that even while a listing or
  // download flag is set.
  if (!record.present) return portHasNodes ? "No node selected." : "No node detected.";
  if (record.formatting) return "Formatting...";
  if (record.listing) return "Updating file list...";
  if (record.statusRequested) return "Requesting info...";
  if (downloading) return "Downloading...";
  return wxString(velmora::FlashStatusResponse::FlashStateToString(
      static_cast<velmora::FlashStateType>(record.flashState)));
}

wxString ProgressText(int progress) {
  return progress == -1 ? wxString() : wxString::Format("%d%%", progress);
}

std::array<wxString, kColumnCount> RowTexts(const wxString& name, const FlashFileEntry& entry) {
  const velmora::FlashFileItem& item = entry.item;
  return {name, SizeText(item.filesize),
          item.hasExtendedInfo
              ? wxString(velmora::utils::timeToString(item.createTime, L"%F %T", true))
              : wxString(),
          ProgressText(entry.progress), entry.status};
}

FileListRow RowKeys(const wxString& name, const FlashFileEntry& entry) {
  FileListRow row;
  row.number = FileNumber(name);
  row.size = entry.item.filesize;
  row.createTime = entry.item.createTime;
  row.progress = entry.progress;
  row.hasStatus = !entry.status.empty();
  return row;
}

int64_t SortKey(const FileListRow& row, int column) {
  // 64 bits hold both the unsigned size and the creation time without loss. An unknown column
  // sorts by number, like column 0.
  switch (column) {
    case 1: return row.size;
    case 2: return row.createTime;
    case 3: return row.progress;
    case 4: return row.hasStatus ? 1 : 0;
    default: return row.number;
  }
}

bool ApplyColumnClick(int column, bool byUser, int columnCount, int32_t& sortColumn,
                      bool& ascending) {
  if (column == -1) return false;
  if (column != sortColumn) {
    sortColumn = column >= 0 && column < columnCount ? column : 0;
    ascending = true;
  } else if (sortColumn < 0 || sortColumn >= columnCount) {
    // Repairs a stored column that is out of range when the click names that same column: 7 of 5
    // columns becomes 0, and the direction is kept up to the next step.
    sortColumn = 0;
  }
  if (byUser) ascending = !ascending;
  return true;
}

std::vector<long> SortPlaces(const std::vector<FileListRow>& keys,
                             const std::vector<wxString>& names, int column, bool ascending) {
  const size_t count = std::min(keys.size(), names.size());
  std::vector<int64_t> key(count);
  for (size_t i = 0; i < count; ++i) key[i] = SortKey(keys[i], column);
  std::vector<size_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    // Descending swaps the operands, which keeps this a strict ordering as std::sort requires. The
    // names decide ties in both directions, since std::sort does not preserve the order of equal
    // elements.
    if (key[a] != key[b]) return ascending ? key[a] < key[b] : key[b] < key[a];
    return names[a] < names[b];
  });
  std::vector<long> places(count);
  // Inverts the order: ascending keys 30, 10, 20 give the order 1, 2, 0 and therefore the places
  // 2, 0, 1.
  for (size_t i = 0; i < count; ++i) places[order[i]] = static_cast<long>(i);
  return places;
}

DownloadControls ControlsFor(const DownloadControlsInput& in) {
  const bool usable = in.connected && in.nodeSelected && !in.formatting;
  const bool canStart = usable && in.selectionStartable;
  const bool canStop = usable && in.selectionStoppable;
  DownloadControls out;
  out.list = usable;
  // Does not depend on formatting, so the user can still switch to another node meanwhile.
  out.node = in.connected && in.nodeSelected && in.choiceHasEntries;
  out.refresh = in.connected && !in.formatting;
  out.format = usable && !in.downloading;
  // A running listing holds back starting but not stopping. A mixed selection can allow both.
  out.start = canStart && !in.listing;
  out.stop = canStop;
  out.destination = canStart;
  out.convert = canStart || canStop;
  return out;
}

}  // namespace download_rules
