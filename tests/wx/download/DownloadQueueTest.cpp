// The flash download queue's window-free rules: progress texts, the status
// lines of a download's states, the local names a destination pattern gives
// (and that no node's file name leads out of the pattern's folder), the
// checks before a start and what a start does with the selected files.

#include "wx/download/DownloadQueue.h"

#include <gtest/gtest.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <string>
#include <vector>

#include "data/Utils.h"
#include "support/Mutation.h"
#include "support/TempDir.h"

namespace velmora::download_queue_test {

using namespace download_queue;
using download_rules::NodeFlashInfo;

// Only the first two colons separate, so a local path keeps its own:
// "A.LOG:Finished.:C:\logs\a.vmlog" gives "C:\logs\a.vmlog" with the drive's colon. Parts the text
// does not reach come back empty, as status and path do for "A.LOG" alone.
TEST(DownloadQueue, ProgressTextSplitsAtTheFirstTwoColons) {
  const struct {
    const char* text;
    const char* remote;
    const char* status;
    const char* local;
  } cases[] = {
      {"LOG00003.LOG:Starting...:/tmp/12-LOG00003.vmlog", "LOG00003.LOG", "Starting...",
       "/tmp/12-LOG00003.vmlog"},
      {"A.LOG:Finished.:C:\\logs\\a.vmlog", "A.LOG", "Finished.", "C:\\logs\\a.vmlog"},
      {"A.LOG:Empty file.", "A.LOG", "Empty file.", ""},
      {"A.LOG", "A.LOG", "", ""},
      {"", "", "", ""},
      {"::", "", "", ""},
  };
  for (const auto& c : cases) {
    const DownloadProgressText parts = SplitDownloadProgress(c.text);
    EXPECT_EQ(parts.remote, c.remote) << c.text;
    EXPECT_EQ(parts.status, c.status) << c.text;
    EXPECT_EQ(parts.local, c.local) << c.text;
  }
}

// An error status is matched by its beginning and quoted whole in the line, so the node's reason
// reaches the user. Start and finish share level 3, an error and an abort level 0.
TEST(DownloadQueue, StatesGiveTheirStatusLines) {
  const struct {
    const char* status;
    // -1 marks a status that gives no message at all; the loop then goes on before it would read
    // the missing message.
    int level;
    const char* text;
  } cases[] = {
      {"Starting...", 3, "Downloading 'A.LOG' from Node 12 to '/d/a.vmlog'..."},
      {"Error: node refused", 0, "Error downloading 'A.LOG' from Node 12: Error: node refused"},
      {"Finished.", 3, "Downloading 'A.LOG' from Node 12 to '/d/a.vmlog' finished."},
      {"Aborted.", 0, "Downloading 'A.LOG' from Node 12 aborted."},
      {"Downloading", -1, ""},
      {"Empty file.", -1, ""},
  };
  for (const auto& c : cases) {
    const auto message = DownloadStateMessageFor({"A.LOG", c.status, "/d/a.vmlog"}, "Node 12");
    ASSERT_EQ(message.has_value(), c.level >= 0) << c.status;
    if (!message) continue;
    EXPECT_EQ(message->level, c.level);
    EXPECT_EQ(message->text, c.text);
  }
}

// Only a changed status counts: a repeated "Finished" exports once, and only
// with exporting on and the file there.
TEST(DownloadQueue, ChangedStatusesAloneReportAndExport) {
  // One record goes through a whole download. The first status creates the entry for A.LOG
  // together with its item's filename. The result tells whether the status changed, while the
  // progress is stored either way: "Downloading" at 20 returns false, yet 20 replaces 10.
  NodeFlashInfo record;
  EXPECT_TRUE(ApplyProgress(record, "A.LOG", "Starting...", 0));
  EXPECT_EQ(record.files.at("A.LOG").item.filename, L"A.LOG");
  EXPECT_TRUE(ApplyProgress(record, "A.LOG", "Downloading", 10));
  EXPECT_FALSE(ApplyProgress(record, "A.LOG", "Downloading", 20));
  EXPECT_EQ(record.files.at("A.LOG").progress, 20);
  EXPECT_TRUE(ApplyProgress(record, "A.LOG", "Finished.", 100));
  EXPECT_FALSE(ApplyProgress(record, "A.LOG", "Finished.", 100));
  // Clearing the status is a change too, and -1 takes the progress back to "nothing to show".
  EXPECT_TRUE(ApplyProgress(record, "A.LOG", "", -1));
  EXPECT_EQ(record.files.at("A.LOG").progress, -1);

  // One case with all conditions met, then each of the three broken in turn.
  EXPECT_TRUE(ExportsAfter("Finished.", true, true));
  EXPECT_FALSE(ExportsAfter("Finished.", false, true));
  EXPECT_FALSE(ExportsAfter("Finished.", true, false));
  EXPECT_FALSE(ExportsAfter("Aborted.", true, true));
}

// Builds a file as a node might list it, with a fixed creation time so that the expected date text
// can be worked out beforehand. That time counts only when hasExtendedInfo is set; without it
// {date} expands to nothing.
FlashFileItem Item(const std::wstring& name, uint32_t size = 1000, bool extended = false) {
  FlashFileItem item(name, size, 1'700'000'000, 0, 0);
  item.hasExtendedInfo = extended;
  return item;
}

TEST(DownloadQueue, PatternsExpandPerFile) {
  // Eight digits for the day, a T and six digits for the time make 15 characters. The check stops
  // the test if the formatter gives an empty text, which would make the two {date} cases below
  // expect the same path.
  const wxString date = wxString(utils::timeToString(1'700'000'000, L"%Y%m%dT%H%M%S", true));
  ASSERT_EQ(date.size(), 15u);
  const struct {
    const char* pattern;
    const wchar_t* remote;
    DestinationFile file;
    // The two {date} cases differ in this flag alone: "00012_" is followed by the date with it and
    // by nothing without it. Their %d keeps the leading zeros of LOG00012.LOG.
    bool extended;
    wxString path;
  } cases[] = {
      {"{id}-{name}.vmlog", L"LOG00003.LOG", {12, false, 2}, false, "12-LOG00003.vmlog"},
      {"{id}-{name}.vmlog", L"LOG00003.LOG", {5, true, 2}, false, "5(gw)-LOG00003.vmlog"},
      {"{name}.vmlog", L"DATA.BIN", {1, false, 2}, false, "DATA.bin"},
      {"{name}.vmlog", L"DATA.BIN", {1, false, 0}, false, "DATA.vmlog"},
      {"{name}.vmlog", L"CONFIG.CFG", {1, false, 2}, false, "CONFIG.vmlog"},
      {"{name}.vmlog", L"CONFIG.CFG", {1, false, 0}, false, "CONFIG.vmlog"},
      {"%d_{date}", L"LOG00012.LOG", {1, false, 2}, true, "00012_" + date},
      {"%d_{date}", L"LOG00012.LOG", {1, false, 2}, false, "00012_"},
      {"x{name}y.vmlog", L"NODOT", {1, false, 2}, false, "xy.nodot"},
      {"/data/%i_%s.VMLOG", L"A-1+2.LOG", {7, false, 3}, false, "/data/7_A-1+2.VMLOG"},
      {"/data/{no}.vmlog", L"A-1+2.LOG", {7, false, 3}, false, "/data/-1+2.vmlog"},
      {"/data/out.csv", L"DATA.BIN", {7, false, 2}, false, "/data/out.csv"},
      // Path traversal: the node's name stays in the pattern's folder.
      {"/data/{id}-{name}.vmlog", L"../../x.LOG", {12, false, 2}, false, "/data/12-.._.._x.vmlog"},
      {"{id}-{name}.vmlog", L"a/b.c", {12, false, 2}, false, "12-a_b.c"},
      {"{name}.vmlog", L"x.a/b", {12, false, 2}, false, "x.a_b"},
      {"{name}.vmlog", L"C:\\x\\y.LOG", {12, false, 2}, false, "C__x_y.vmlog"},
      {"{name}.vmlog", L"a\tb|c.LOG", {12, false, 2}, false, "a_b_c.vmlog"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + wxString(c.remote).utf8_string());
    EXPECT_EQ(ExpandDestination(c.pattern, c.remote, Item(c.remote, 1000, c.extended), c.file),
              c.path);
  }
}

// Covers the path as it stands after the node's name has gone in. Dots alone, an empty path and a
// name ending in a dot are refused, while "12-..vmlog" passes because there is text before the
// last dot and an ending after it.
TEST(DownloadQueue, ExpandedNamesAreCheckedAgain) {
  const struct {
    const char* path;
    bool fails;
  } cases[] = {
      {"/data/12-LOG00003.vmlog", false},
      {"/data/..", true},
      {"/data/.", true},
      {"..", true},
      {"", true},
      {"/data/x.", true},
      {"/data/a:b.vmlog", true},
      {"12-..vmlog", false},
  };
  for (const auto& c : cases) {
    const DestinationCheck check = CheckExpandedName(c.path);
    EXPECT_EQ(check.Failed(), c.fails) << c.path << ": " << check.messages;
    // Whether the folder exists is left to CheckDestination, so no message here may speak of it,
    // even on a machine without /data.
    EXPECT_FALSE(check.messages.Contains("Directory")) << c.path;
  }
  // A remote ".." leaves a name the checks refuse.
  for (const wchar_t* remote : {L"..", L"."}) {
    // With {name} alone as the pattern nothing is put around the remote name, so here the dots
    // could become the whole path.
    const wxString path = ExpandDestination("{name}", remote, Item(remote), {1, false, 2});
    EXPECT_TRUE(CheckExpandedName(path).Failed()) << path;
  }
}

// Builds a record keyed by remote name, as the checks and the plan look files up. A size of 0
// makes an empty file, and a name given twice keeps the later size.
NodeFlashInfo RecordWith(std::initializer_list<std::pair<const wchar_t*, uint32_t>> files) {
  NodeFlashInfo record;
  for (const auto& [name, size] : files) record.files[name].item = Item(name, size);
  return record;
}

// Every failed check is said, one line each in the order of the checks; only
// the pattern's own faults turn the field red.
TEST(DownloadQueue, DestinationChecksSayEveryFaultInOrder) {
  // The directory check asks the real file system, so the passing cases need a folder that exists
  // while "/missing" below it does not.
  test::TempDir dir;
  const wxString folder(dir.Path());
  // The record knows A.LOG alone, so B.LOG counts as no selection just as an empty remote name
  // does.
  const NodeFlashInfo record = RecordWith({{L"A.LOG", 10}});
  const struct {
    wxString pattern;
    uint32_t node;
    const char* remote;
    const char* messages;
    // True for a fault in the name, its characters or its folder. A bad node ID or a missing
    // selection leaves it false, although both give a message. The last case has all five faults
    // and still turns true.
    bool badPath;
  } cases[] = {
      {folder + "/{id}-{name}.vmlog", 12, "A.LOG", "", false},
      {"{id}-{name}.vmlog", 12, "A.LOG", "", false},  // the working directory
      {folder + "/name.", 12, "A.LOG", "Empty filename!\n", true},
      {folder + "/.vmlog", 12, "A.LOG", "Empty filename!\n", true},
      {folder + "/a|b.vmlog", 12, "A.LOG", "Invalid character(s) in filename!\n", true},
      {folder + "/missing/a.vmlog", 12, "A.LOG", "Directory does not exist!\n", true},
      {folder + "/a.vmlog", 0xffff, "A.LOG", "Invalid node ID.\n", false},
      {folder + "/a.vmlog", 12, "B.LOG", "No flash file selected!\n", false},
      {folder + "/a.vmlog", 12, "", "No flash file selected!\n", false},
      {folder + "/missing/a|.", 0xffff, "",
       "Empty filename!\nInvalid character(s) in filename!\nDirectory does not exist!\n"
       "Invalid node ID.\nNo flash file selected!\n",
       true},
  };
  for (const auto& c : cases) {
    const DestinationCheck check = CheckDestination(c.pattern, c.node, c.remote, record);
    EXPECT_EQ(check.messages, c.messages) << c.pattern;
    EXPECT_EQ(check.badPath, c.badPath) << c.pattern;
  }
}

// A start skips what runs, reports empty files, and stops at the first file
// that fails: the files before it stay started.
TEST(DownloadQueue, StartPlansTheSelectedFilesInListOrder) {
  test::TempDir dir;
  const wxString pattern = wxString(dir.Path().wstring()) + "/{id}-{name}.vmlog";
  // B.LOG has size 0, so its step is a report and not a download. The ".." entry is a name only
  // the check after the expansion can refuse. X.LOG, asked for further down, is left out so that
  // its lookup fails.
  const NodeFlashInfo record =
      RecordWith({{L"A.LOG", 10}, {L"B.LOG", 0}, {L"C.LOG", 20}, {L"D.LOG", 30}, {L"..", 5}});
  const DestinationFile file{12, false, 2};
  // Turns the steps into short texts that can be compared in one go, with their order. Any kind
  // other than Start reads as "empty".
  const auto kinds = [](const DownloadPlan& plan) {
    std::vector<std::string> out;
    for (const DownloadStep& step : plan.steps) {
      out.push_back((step.kind == DownloadStep::Kind::Start ? "start " : "empty ") +
                    step.remote.utf8_string());
    }
    return out;
  };
  using Steps = std::vector<std::string>;

  // The second argument holds the files already running, so C.LOG gets no step and no failure. The
  // others keep the order in which they were selected.
  DownloadPlan plan =
      PlanDownloads({"A.LOG", "B.LOG", "C.LOG", "D.LOG"}, {L"C.LOG"}, pattern, record, file);
  EXPECT_EQ(kinds(plan), (Steps{"start A.LOG", "empty B.LOG", "start D.LOG"}));
  EXPECT_FALSE(plan.failure.Failed());
  EXPECT_TRUE(plan.storeSettings);
  // The step carries the expanded path, ready for use: {id} became 12 and {name} became A, without
  // the remote ending.
  EXPECT_EQ(plan.steps[0].path, wxString(dir.Path().wstring()) + "/12-A.vmlog");

  // X.LOG fails the lookup and ends the planning, so D.LOG gets no step although nothing is wrong
  // with it. A.LOG was planned before and stays.
  plan = PlanDownloads({"A.LOG", "X.LOG", "D.LOG"}, {}, pattern, record, file);
  EXPECT_EQ(kinds(plan), (Steps{"start A.LOG"}));
  EXPECT_EQ(plan.failure.messages, "No flash file selected!\n");

  // A fault in the pattern already shows at the first file. No step is planned, and storeSettings
  // stays false, so the refused pattern is not marked for storing.
  plan = PlanDownloads({"A.LOG"}, {}, wxString(dir.Path().wstring()) + "/a|b.vmlog", record, file);
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_FALSE(plan.storeSettings);
  EXPECT_TRUE(plan.failure.badPath);

  // Everything running: nothing to do, nothing stored.
  plan = PlanDownloads({"A.LOG"}, {L"A.LOG"}, pattern, record, file);
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_FALSE(plan.storeSettings);
  EXPECT_FALSE(plan.failure.Failed());

  // A node's ".." is refused after the expansion.
  plan =
      PlanDownloads({"A.LOG", ".."}, {}, wxString(dir.Path().wstring()) + "/{name}", record, file);
  // The pattern passes its own check, so A.LOG gets its step; the failure comes from the expanded
  // ".." alone. That is why badPath stays false: the text in the field is not at fault.
  EXPECT_EQ(kinds(plan), (Steps{"start A.LOG"}));
  EXPECT_EQ(plan.failure.messages, "Empty filename!\n");
  EXPECT_FALSE(plan.failure.badPath);
}

// The logfile is the path as given, with an empty postfix. The number picks what happens when the
// file exists: 3 gives DateTimeLocal, and 99 still gives a defined behaviour, DateTimeUTC.
TEST(DownloadQueue, WriterSettingsOfADownload) {
  const LogWriterSettings settings = DownloadWriterSettings("/d/a.vmlog", 3, true);
  EXPECT_TRUE(settings.fileSettings.enableLogging);
  EXPECT_EQ(settings.fileSettings.logfile, L"/d/a.vmlog");
  EXPECT_EQ(settings.fileSettings.existBehaviour, ExistBehaviour::DateTimeLocal);
  EXPECT_EQ(settings.fileSettings.logfilePostfix, L"");
  EXPECT_EQ(settings.fileSettings.logFileType, LogFileType::VMLog);
  EXPECT_TRUE(settings.fileSettings.useFlashCreateDate);
  EXPECT_EQ(DownloadWriterSettings("x", 99, false).fileSettings.existBehaviour,
            ExistBehaviour::DateTimeUTC);
}

// Any name a node may report: the expansion returns, and what it gives
// either stays in the pattern's folder or is refused by the checks.
TEST(DownloadQueue, NoMutatedRemoteNameLeavesTheFolder) {
  // The seed already climbs out of a folder, so many of its mutations keep separators and dots in
  // the name.
  const std::string valid = "../LOG00003.LOG";
  // The patterns cover the brace fields, the percent fields, and {name} alone, where nothing
  // surrounds the node's text.
  for (const char* pattern : {"/data/{id}-{name}.vmlog", "/data/%s%c%d%i", "/data/{name}"}) {
    const test::MutationStats stats = test::MutateAndParse(
        std::vector<uint8_t>(valid.begin(), valid.end()), [&](const uint8_t* data, size_t size) {
          // Each byte becomes one character, so no mutated input is lost to a failed decoding, and
          // zero bytes and high bytes reach the expansion too.
          const wxString remote = wxString::From8BitData(reinterpret_cast<const char*>(data), size);
          const wxString path =
              ExpandDestination(pattern, remote, Item(remote.ToStdWstring()), {12, false, 2});
          // A refused name would never be started, so the folder matters only for names that pass.
          if (CheckExpandedName(path).Failed()) return;
          const wxFileName file(path);
          // A separator that got through would show here as a deeper folder, such as "/data/x",
          // and a ".." as a path other than "/data".
          EXPECT_EQ(file.GetPath(), "/data") << pattern << " " << remote;
        });
    // Without a single run the checks inside the lambda would prove nothing.
    EXPECT_GT(stats.runs, 0u);
  }
}

}  // namespace velmora::download_queue_test
