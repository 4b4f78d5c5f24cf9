// The flash download dialog's window-free rules: what a node's status and
// listing responses leave in its record, and the texts, sort orders and
// controls shown for it.

#include "wx/download/DownloadRules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmora::download_rules_test {

using namespace download_rules;

// Parses a byte image first, so members not overwritten here, such as the version a later test
// reads, hold what the parser gives. The sizes are in bytes.
FlashStatusResponse Status(uint64_t memory, uint64_t free, uint32_t sequences = 3,
                           uint32_t code = kFat32) {
  // An extended (version 1) status of an empty FAT32 node, then the fields.
  uint8_t bytes[22] = {0x40, 3};
  FlashStatusResponse status(bytes, sizeof bytes);
  status.memorySize = memory;
  status.freeMemorySize = free;
  status.nFileSequences = sequences;
  status.code = code;
  return status;
}

// Makes files with running numbers, so a test decides by its range whether chunks follow on or
// repeat: (0, 20) and (20, 20) share no name, and (40, 5) ends with LOG10044.LOG. A count of 0
// gives an empty chunk.
std::vector<FlashFileItem> Items(size_t from, size_t count) {
  std::vector<FlashFileItem> items;
  for (size_t i = from; i < from + count; ++i) {
    items.emplace_back(L"LOG" + std::to_wstring(10000 + i) + L".LOG", 100);
  }
  return items;
}

// Free memory below 32 KiB counts as none, more free than total as all free;
// 64-bit sizes are taken whole; the warning comes once a record.
TEST(DownloadRules, StatusGivesUsedMemoryAndOneFullnessWarningPerRecord) {
  constexpr uint64_t kBig = uint64_t{64} << 30;  // 64 GiB, beyond 32 bits
  const struct {
    uint64_t memory, free;
    // The percentage is not simply cut down: 899'999 used of 1'000'000 is 89.9999 percent and is
    // expected as 90. A node with no memory at all must give 0 and not divide by zero. With both
    // sizes at the 64-bit maximum, a size multiplied by 100 would overflow, so that case must
    // still come out as 0.
    int percent;
    // Present in the cases at 90 and 100 percent, absent at 75 and below; the value is the
    // percentage itself.
    std::optional<int> warning;
    // 20'000 bytes free lie below 32768 and count as none, so the whole 1'000'000 is used. Exactly
    // 32768 free still counts and is subtracted from the total.
    uint64_t used;
  } cases[] = {
      {1'000'000, 20'000, 100, 100, 1'000'000},
      {1'000'000, 100'000, 90, 90, 900'000},
      {1'000'000, 100'001, 90, 90, 899'999},
      {1'000'000, 500'000, 50, std::nullopt, 500'000},
      {1'000'000, 2'000'000, 0, std::nullopt, 0},
      {0, 0, 0, std::nullopt, 0},
      {kBig, kBig / 4, 75, std::nullopt, kBig - kBig / 4},
      {kBig, 32768, 100, 100, kBig - 32768},
      {std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max(), 0, std::nullopt,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.memory) + " free " + std::to_string(c.free));
    // Each case needs a fresh record, because the record remembers that it has warned: the second
    // ApplyStatus below gets the same sizes and must return no warning.
    NodeFlashInfo record;
    const StatusOutcome first = ApplyStatus(record, Status(c.memory, c.free));
    EXPECT_EQ(record.usedMemory, c.used);
    EXPECT_EQ(UsedPercent(record), c.percent);
    EXPECT_EQ(first.fullnessWarning, c.warning);
    EXPECT_EQ(ApplyStatus(record, Status(c.memory, c.free)).fullnessWarning, std::nullopt);
    const MemoryTexts texts = MemoryTextsFor(record);
    EXPECT_EQ(texts.gauge, c.percent);
    EXPECT_GE(texts.gauge, 0);
    EXPECT_LE(texts.gauge, 100);
    EXPECT_EQ(texts.gaugeTooltip, wxString::Format("%d%% used", c.percent));
  }
}

// A status asked for starts a listing unless one runs or the node keeps
// Tarsyn FS; 0xFFFFFFFF sequences count as none; an unasked status only
// updates the record.
TEST(DownloadRules, AskedStatusListsFilesExceptOnTarsynFs) {
  // The request flag is used up by the status that answers it, whether or not a listing follows,
  // so one request cannot start two listings.
  const struct {
    const char* name;
    bool requested, listing;
    uint32_t code;
    bool lists;
  } cases[] = {
      {"asked FAT32", true, false, kFat32, true},
      {"asked FAT16", true, false, kFat16, true},
      {"asked Tarsyn FS", true, false, kTarsynFs, false},
      {"asked while listing", true, true, kFat32, false},
      {"not asked", false, false, kFat32, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NodeFlashInfo record;
    record.statusRequested = c.requested;
    record.listing = c.listing;
    // A count left from earlier. It goes back to 0 only when a new listing starts; a listing
    // already running must not lose what it has counted.
    record.receivedCount = 7;
    FlashStatusResponse status = Status(1 << 20, 1 << 19, 0xFFFFFFFFu, c.code);
    // An error state is stored for display but does not hold back the listing: the asked FAT cases
    // still want their files.
    status.state = FLASH_STATE_ERROR;
    EXPECT_EQ(ApplyStatus(record, status).listFiles, c.lists);
    EXPECT_FALSE(record.statusRequested);
    EXPECT_EQ(record.receivedCount, c.lists ? 0u : 7u);
    EXPECT_EQ(record.fileSequences, 0u);
    EXPECT_EQ(record.fileSystemCode, c.code);
    EXPECT_EQ(record.statusVersion, 1);
    EXPECT_EQ(record.flashState, uint32_t{FLASH_STATE_ERROR});
  }
}

// A listing starts with its first chunk, ends when the count reaches the
// sequences (or at once for a node reporting none), or after 2 s of
// silence; progress and status of known files stay.
TEST(DownloadRules, ListingChunksStartAndEndTheListing) {
  NodeFlashInfo record;
  // The chunks below bring the known files to 20, then 40, then 45, and the last of these ends the
  // listing.
  record.fileSequences = 45;
  // The last argument is the time in seconds. The record keeps the time of its latest chunk, from
  // which EndStalledListing measures the silence.
  ListOutcome out = ApplyListChunk(record, Items(0, 20), 100);
  EXPECT_TRUE(out.show);
  EXPECT_TRUE(record.listing);
  // Stands for a download that goes on during the listing. The chunk at 102 names this file again
  // and must not reset its progress or status.
  record.files.at(L"LOG10003.LOG").progress = 40;
  record.files.at(L"LOG10003.LOG").status = "Downloading";
  out = ApplyListChunk(record, Items(20, 20), 101);
  EXPECT_FALSE(out.show);
  EXPECT_TRUE(record.listing);
  // The latest chunk came at 101, so one second has passed and the listing goes on.
  EXPECT_FALSE(EndStalledListing(record, 102));
  // A chunk repeating known files never counts beyond the files known.
  out = ApplyListChunk(record, Items(0, 20), 102);
  // Adding up the chunk sizes would give 60, which is past the 45 sequences and would end the
  // listing with five files still to come.
  EXPECT_EQ(record.receivedCount, 40u);
  out = ApplyListChunk(record, Items(40, 5), 103);
  EXPECT_TRUE(out.show);
  EXPECT_FALSE(record.listing);
  EXPECT_EQ(record.receivedCount, 45u);
  EXPECT_EQ(record.files.at(L"LOG10003.LOG").progress, 40);
  EXPECT_EQ(record.files.at(L"LOG10003.LOG").status, "Downloading");
  // A file that is new to the record starts at -1, which means no download progress, unlike 0.
  EXPECT_EQ(record.files.at(L"LOG10044.LOG").progress, -1);

  // 0xFFFFFFFF sequences are stored as 0, so any count reaches the goal: the first chunk both
  // starts and ends the listing, and its files are shown at once.
  NodeFlashInfo none;
  FlashStatusResponse status = Status(1 << 20, 1 << 19, 0xFFFFFFFFu);
  none.statusRequested = true;
  ASSERT_TRUE(ApplyStatus(none, status).listFiles);
  EXPECT_TRUE(ApplyListChunk(none, Items(0, 3), 5).show);
  EXPECT_FALSE(none.listing);

  // The chunk arrives at 10, so 11 is too early and 12 ends the listing. The last call finds no
  // listing to end and returns false, so a caller that asks regularly hears of the end once.
  NodeFlashInfo stalled;
  stalled.fileSequences = 100;
  ApplyListChunk(stalled, Items(0, 20), 10);
  EXPECT_FALSE(EndStalledListing(stalled, 11));
  EXPECT_TRUE(EndStalledListing(stalled, 12));
  EXPECT_FALSE(stalled.listing);
  EXPECT_FALSE(EndStalledListing(stalled, 20));
}

// FAT16's 511 root entries: the error once a record at exactly 511; 510
// files, a chunk that passes 511, and FAT32 give none.
TEST(DownloadRules, Fat16FileCountErrorAtExactly511Files) {
  const struct {
    uint32_t code;
    // Sizes of the chunks, one after the other. In {500, 11, 0} the second reaches 511 and the
    // empty third leaves the count there, which must not raise the error again. {500, 20} goes
    // from 500 to 520 without stopping at 511.
    std::vector<size_t> chunks;
    std::vector<bool> errors;
  } cases[] = {
      {kFat16, {500, 11, 0}, {false, true, false}},
      {kFat16, {500, 10}, {false, false}},
      {kFat16, {500, 20}, {false, false}},
      {kFat32, {511}, {false}},
  };
  for (const auto& c : cases) {
    NodeFlashInfo record;
    record.fileSystemCode = c.code;
    // Far more sequences than files, so the listing stays open through all chunks and its end
    // plays no part in the result.
    record.fileSequences = 10000;
    size_t from = 0;
    for (size_t i = 0; i < c.chunks.size(); ++i) {
      SCOPED_TRACE(std::to_string(c.code) + " chunk " + std::to_string(i));
      EXPECT_EQ(ApplyListChunk(record, Items(from, c.chunks[i]), 0).maxFilesError, c.errors[i]);
      // Moving on gives every chunk new names; repeated names would not raise the count of known
      // files.
      from += c.chunks[i];
    }
  }
}

// Sizes have a decimal comma and one digit that is cut, not rounded: 1048575 bytes are just under
// 1024 KB and show as "1023,9 KB", not "1024,0 KB". MB is the largest unit, so the 32-bit maximum
// shows as "4095,9 MB".
TEST(DownloadRules, SizesNumbersAndProgressTexts) {
  const struct {
    uint32_t size;
    const char* text;
  } sizes[] = {
      {0, "0 B"},          {1023, "1023 B"},           {1024, "1,0 KB"},
      {1536, "1,5 KB"},    {1048575, "1023,9 KB"},     {1048576, "1,0 MB"},
      {1572864, "1,5 MB"}, {4294967295u, "4095,9 MB"},
  };
  for (const auto& c : sizes) EXPECT_EQ(SizeText(c.size), c.text) << c.size;

  const struct {
    const char* name;
    // -1 stands for a number that cannot be read. 2147483647 is the largest int and is taken,
    // while one more gives -1 and not a wrapped value. A sign is accepted in front of digits but
    // not alone, and a space or a letter among the digits spoils the number.
    int number;
  } numbers[] = {
      {"LOG00012.LOG", 12},
      {"DATA.BIN", 0},
      {"LOG.LOG", 0},
      {"GX.LOG", -1},
      {"LOG99999999999.LOG", -1},
      {"LOG2147483647.LOG", 2147483647},
      {"LOG2147483648.LOG", -1},
      {"LOG-2147483648.LOG", std::numeric_limits<int>::min()},
      {"LOG-2147483649.LOG", -1},
      {"LOG+7", 7},
      {"LOG-", -1},
      {"LOG1G2.LOG", -1},
      {"LOG 12.LOG", -1},
  };
  for (const auto& c : numbers) EXPECT_EQ(FileNumber(c.name), c.number) << c.name;

  // -1 gives an empty cell, which keeps a file without a download apart from one that stands at
  // 0%.
  EXPECT_EQ(ProgressText(-1), "");
  EXPECT_EQ(ProgressText(0), "0%");
  EXPECT_EQ(ProgressText(57), "57%");
}

// The same entry gives the texts to show and the keys to sort by. The keys hold the raw values,
// since "1,5 MB" or "30%" would not sort by amount as text. The texts come in column order: name,
// size, date, progress, status.
TEST(DownloadRules, RowTextsAndKeysOfAFile) {
  FlashFileEntry entry;
  entry.item = FlashFileItem(L"LOG00012.LOG", 1572864, 1'700'000'000, 0, 0);
  entry.item.hasExtendedInfo = true;
  entry.progress = 30;
  entry.status = "Downloading";
  const auto texts = RowTexts("LOG00012.LOG", entry);
  EXPECT_EQ(texts[0], "LOG00012.LOG");
  EXPECT_EQ(texts[1], "1,5 MB");
  // Local time: year-month-day hour:minute:second.
  EXPECT_TRUE(texts[2].Matches("20*-*-* *:*:*") && texts[2].size() == 19) << texts[2];
  EXPECT_EQ(texts[3], "30%");
  EXPECT_EQ(texts[4], "Downloading");
  const FileListRow row = RowKeys("LOG00012.LOG", entry);
  EXPECT_EQ(row.number, 12);
  EXPECT_EQ(row.size, 1572864u);
  EXPECT_EQ(row.createTime, 1'700'000'000);
  EXPECT_EQ(row.progress, 30);
  EXPECT_TRUE(row.hasStatus);
  // The item still holds its creation time, but without extended info it must not be shown.
  entry.item.hasExtendedInfo = false;
  entry.progress = -1;
  entry.status.clear();
  const auto plain = RowTexts("LOG00012.LOG", entry);
  EXPECT_EQ(plain[2], "");
  EXPECT_EQ(plain[3], "");
  EXPECT_FALSE(RowKeys("LOG00012.LOG", entry).hasStatus);
}

// The first state that holds gives the text, so several cases leave lower ones set as well:
// formatting wins over listing, listing over a request, and a request over a download. Without a
// node's record the nodes flag decides between "No node detected." and "No node selected."
TEST(DownloadRules, StateTextsInTheirOrder) {
  NodeFlashInfo all;
  all.formatting = all.listing = all.statusRequested = true;
  const struct {
    const char* name;
    NodeFlashInfo record;
    bool nodes, downloading;
    const char* text;
  } cases[] = {
      {"no node", NodeFlashInfo::Absent(), false, false, "No node detected."},
      {"none selected", NodeFlashInfo::Absent(), true, false, "No node selected."},
      {"formatting first", all, true, true, "Formatting..."},
      {"listing",
       [] {
         NodeFlashInfo r;
         r.listing = r.statusRequested = true;
         return r;
       }(),
       true, true, "Updating file list..."},
      {"requesting",
       [] {
         NodeFlashInfo r;
         r.statusRequested = true;
         return r;
       }(),
       true, true, "Requesting info..."},
      {"downloading", NodeFlashInfo{}, true, true, "Downloading..."},
      {"idle", NodeFlashInfo{}, true, false, "OK"},
      {"flash error",
       [] {
         NodeFlashInfo r;
         r.flashState = FLASH_STATE_NOT_FOUND;
         return r;
       }(),
       true, false, "File system not found"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StateText(c.record, c.nodes, c.downloading), c.text) << c.name;
  }
  // An absent record shows dashes, so it cannot be taken for a node with no memory or no files.
  // The gauge still needs a number and stays at 0.
  const MemoryTexts none = MemoryTextsFor(NodeFlashInfo::Absent());
  EXPECT_EQ(none.used, "-");
  EXPECT_EQ(none.total, "-");
  EXPECT_EQ(none.files, "-");
  EXPECT_EQ(none.gaugeTooltip, "0% used");
  NodeFlashInfo record;
  record.memorySize = uint64_t{5} << 32;  // 20 GiB
  // One byte short of 20 GiB is cut to whole megabytes and shows as 20479 MB, not 20480. Both
  // sizes need more than 32 bits.
  record.usedMemory = (uint64_t{5} << 32) - 1;
  record.fileSequences = 9;
  MemoryTexts texts = MemoryTextsFor(record);
  EXPECT_EQ(texts.used, "20479 MB");
  EXPECT_EQ(texts.total, "20480 MB");
  EXPECT_EQ(texts.files, "9");
  // Once files have been received their count is shown in place of the 9 sequences the node
  // reported.
  record.receivedCount = 4;
  EXPECT_EQ(MemoryTextsFor(record).files, "4");
}

// A new column is taken ascending and the user's click reverses it, so the
// user's first click sorts descending and the second ascending; the
// program's own sort keeps the direction.
TEST(DownloadRules, ColumnClicksAndSortOrders) {
  int32_t column = 0;
  bool ascending = true;
  // -1 names no column, so the click is refused and no sort follows.
  EXPECT_FALSE(ApplyColumnClick(-1, true, kColumnCount, column, ascending));
  EXPECT_TRUE(ApplyColumnClick(1, true, kColumnCount, column, ascending));
  EXPECT_EQ(column, 1);
  EXPECT_FALSE(ascending);
  EXPECT_TRUE(ApplyColumnClick(1, true, kColumnCount, column, ascending));
  EXPECT_TRUE(ascending);
  EXPECT_TRUE(ApplyColumnClick(1, false, kColumnCount, column, ascending));
  EXPECT_TRUE(ascending);
  // A column past the last falls back to column 0, and the call still asks for a sort.
  EXPECT_TRUE(ApplyColumnClick(9, false, kColumnCount, column, ascending));
  EXPECT_EQ(column, 0);
  column = 7;  // a stored column the list does not have
  EXPECT_TRUE(ApplyColumnClick(7, false, kColumnCount, column, ascending));
  EXPECT_EQ(column, 0);

  // In the order the rows were appended, not by name.
  const std::vector<wxString> names{"LOG00010.LOG", "LOG00002.LOG", "DATA.BIN", "BIG.BIN"};
  // Each row holds number, size, creation time, progress and whether there is a status. Rows
  // belong to names by index, so both lists must keep the same order.
  const std::vector<FileListRow> keys{{10, 100, 10, 50, true},
                                      {2, 4096, 30, -1, false},
                                      {0, 4096, 20, -1, false},
                                      {0, 4294967295u, 20, 100, true}};
  // SortPlaces gives the place each appended row moves to, not the rows in sorted order. For
  // column 0 ascending that is {3, 2, 1, 0}: LOG00010.LOG, appended first, goes to place 3. The
  // lambda puts each name at its place, and at() throws on a place outside the list.
  const auto order = [&](int by, bool up) {
    const std::vector<long> places = SortPlaces(keys, names, by, up);
    std::vector<wxString> sorted(names.size());
    for (size_t i = 0; i < places.size(); ++i) sorted.at(static_cast<size_t>(places[i])) = names[i];
    return sorted;
  };
  using Names = std::vector<wxString>;
  EXPECT_EQ(order(0, true), (Names{"BIG.BIN", "DATA.BIN", "LOG00002.LOG", "LOG00010.LOG"}));
  // The direction turns the key alone. Both .BIN files have number 0 and stay in ascending name
  // order even here.
  EXPECT_EQ(order(0, false), (Names{"LOG00010.LOG", "LOG00002.LOG", "BIG.BIN", "DATA.BIN"}));
  // Sizes beyond 2 GiB sort by their value; equal keys by name.
  EXPECT_EQ(order(1, false), (Names{"BIG.BIN", "DATA.BIN", "LOG00002.LOG", "LOG00010.LOG"}));
  EXPECT_EQ(order(2, true), (Names{"LOG00010.LOG", "BIG.BIN", "DATA.BIN", "LOG00002.LOG"}));
  // A progress of -1 sorts below any real progress, so files without a download come first when
  // ascending.
  EXPECT_EQ(order(3, true), (Names{"DATA.BIN", "LOG00002.LOG", "LOG00010.LOG", "BIG.BIN"}));
  EXPECT_EQ(order(4, false), (Names{"BIG.BIN", "LOG00010.LOG", "DATA.BIN", "LOG00002.LOG"}));
}

// ControlsFor is tried from one ready state with one situation changed at a time, so a control
// that differs can be put down to that change.
TEST(DownloadRules, ControlsFollowPortNodeAndDownloads) {
  DownloadControlsInput ready;
  ready.connected = ready.nodeSelected = ready.choiceHasEntries = true;
  ready.selectionStartable = true;
  // Works on a copy of ready, so changes do not add up from case to case.
  const auto with = [&](auto change) {
    DownloadControlsInput in = ready;
    change(in);
    return ControlsFor(in);
  };
  DownloadControls c = ControlsFor(ready);
  EXPECT_TRUE(c.list && c.node && c.refresh && c.format && c.start && c.destination && c.convert);
  EXPECT_FALSE(c.stop);
  c = with([](auto& in) { in.connected = false; });
  EXPECT_FALSE(c.list || c.node || c.refresh || c.format || c.start || c.convert);
  // Formatting blocks whatever works on the node's files, but another node can still be chosen.
  c = with([](auto& in) { in.formatting = true; });
  EXPECT_FALSE(c.list || c.refresh || c.format || c.start || c.stop);
  EXPECT_TRUE(c.node);
  // While the file list is still coming in no download can start, yet the destination can already
  // be edited.
  c = with([](auto& in) { in.listing = true; });
  EXPECT_FALSE(c.start);
  EXPECT_TRUE(c.destination);
  // The selected file is being loaded, so it can be stopped but not started again. The destination
  // and formatting are locked during a download, while the list stays usable for choosing what to
  // stop.
  c = with([](auto& in) {
    in.downloading = true;
    in.selectionStartable = false;
    in.selectionStoppable = true;
  });
  EXPECT_FALSE(c.format || c.start || c.destination);
  EXPECT_TRUE(c.stop && c.convert && c.list);
  c = with([](auto& in) { in.nodeSelected = false; });
  EXPECT_FALSE(c.list || c.node || c.format || c.start);
  // Refresh needs no selected node, unlike the controls checked above.
  EXPECT_TRUE(c.refresh);
}

}  // namespace velmora::download_rules_test
