/*
 * Exercises a ConvertQueue step by step, with the tests themselves playing the library: they
 * answer each start and feed in the progress reports by hand. Append hands out a job's id,
 * ScheduleStarts lists what may run now, Begin takes the answer to one start, OnProgress finds the
 * job by file name, and TimerTick drops ended jobs and so frees their processors. The order
 * matters, since a job that has ended still counts until the next tick. Rows outlive their jobs
 * and go only when ClearFinishedRows takes them.
 */
#include "wx/convert/ConvertQueueRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::convert_queue_rules_test {

using velmora::LogFileType;
using Kind = ConvertStartAnswer::Kind;
using State = ConvertJobState;

std::string Text(const wxString& text) { return text.utf8_string(); }

// A plain conversion job of `source` to `type`.
ConvertItem Conversion(const wxString& source, LogFileType type, const wxString& planned) {
  // The planned path goes in twice: as the destination the row shows before the library has named
  // one, and as the log file in the writer settings.
  ConvertItem item;
  item.source = source;
  item.plannedDestination = planned;
  item.settings.logWriterSettings.fileSettings = velmora::LogWriterFileSettings(
      true, planned.ToStdWstring(), velmora::ExistBehaviour::AutoNumber, L"", type);
  return item;
}
// A merge job of two logs into `merged`, then converted to `type`.
ConvertItem Merge(const wxString& merged, LogFileType type, const wxString& planned) {
  // The merged file is the source of the conversion, so one job carries both steps: what the merge
  // writes is what the conversion reads.
  ConvertItem item = Conversion(merged, type, planned);
  item.merge = true;
  item.mergeFiles = {"/data/a.vmlog", "/data/b.vmlog"};
  // The merge itself writes a VMLog whatever `type` is; `type` reaches only the conversion's
  // settings. With type VMLog no conversion follows.
  item.mergeSettings.fileSettings = velmora::LogWriterFileSettings(
      true, merged.ToStdWstring(), velmora::ExistBehaviour::AutoNumber, L"", LogFileType::VMLog);
  return item;
}

// What a start does: "merge|convert <source>".
std::vector<std::string> Starts(const ConvertQueue::Schedule& schedule) {
  // For a merge the source is the merged file, not its inputs, so a merge into /data/joined.vmlog
  // reads "merge /data/joined.vmlog".
  std::vector<std::string> out;
  for (const auto& start : schedule.starts)
    out.push_back((start.merge ? "merge " : "convert ") + Text(start.source));
  return out;
}

// Schedules and answers every start as `kind`, the library naming the
// output as planned.
std::vector<ConvertStatusLine> StartDue(ConvertQueue& queue, unsigned processors,
                                        Kind kind = Kind::Started) {
  std::vector<ConvertStatusLine> lines;
  // The whole schedule is taken before the first answer, so the answers given below cannot change
  // which jobs start in this round.
  const ConvertQueue::Schedule schedule = queue.ScheduleStarts(processors);
  for (const ConvertJobStart& start : schedule.starts) {
    // The ids come from the schedule just made and no tick runs in between, so the job is still in
    // the queue and the pointer can be used unchecked.
    const ConvertItem* item = queue.Find(start.id);
    const wxString output =
        start.merge ? wxString(start.mergeSettings.fileSettings.logfile) : item->plannedDestination;
    for (auto& line : queue.Begin(start, {kind, output, {}})) lines.push_back(line);
  }
  return lines;
}

// An id that has left the queue also reads as Done. Where the difference matters, the tests check
// Find for null as well.
State StateOf(const ConvertQueue& queue, int id) {
  const ConvertItem* item = queue.Find(id);
  return item ? item->state : State::Done;
}

TEST(ConvertQueueRules, WithOneProcessorTheSecondJobStartsAtTheTickAfterTheFirstFinished) {
  ConvertQueue queue;
  const int first = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int second = queue.Append(Conversion("/data/b.vmlog", LogFileType::CSV, "/data/b.csv"));
  EXPECT_EQ(StartDue(queue, 1),
            (std::vector<ConvertStatusLine>{{3, "Exporting 'a.vmlog' to 'a.csv'..."}}));
  EXPECT_EQ(StateOf(queue, first), State::Converting);
  EXPECT_EQ(StateOf(queue, second), State::Queued);
  // The first job holds the only processor, so a second schedule offers nothing, neither the
  // waiting job nor the running one again.
  EXPECT_TRUE(Starts(queue.ScheduleStarts(1)).empty());

  // These tests pass 4 as the progress type of a conversion and 6 as that of a merge.
  queue.OnProgress("/data/a.vmlog", 4, 40, "Converting...");
  const ConvertQueue::Progress done = queue.OnProgress("/data/a.vmlog", 4, 100, "Finished.");
  EXPECT_TRUE(done.ended);
  // The line at the start gives bare file names for both sides, while the line at the end gives
  // the destination with its full path.
  EXPECT_EQ(
      done.lines,
      (std::vector<ConvertStatusLine>{{3, "Exporting 'a.vmlog' to '/data/a.csv' finished."}}));
  EXPECT_EQ(StateOf(queue, first), State::Done);
  // Still in the queue until the tick: its processor is free only then.
  const ConvertQueue::Tick tick = queue.TimerTick();
  // The walk takes in the finished job and goes on up to and including the first queued one, so
  // both ids are refreshed. The update of the window is due because a job left.
  EXPECT_EQ(tick.refreshed, (std::vector<int>{first, second}));
  EXPECT_TRUE(tick.guiUpdate);
  EXPECT_EQ(queue.Find(first), nullptr);
  EXPECT_EQ(Starts(queue.ScheduleStarts(1)), std::vector<std::string>{"convert /data/b.vmlog"});
}

TEST(ConvertQueueRules, AtMostOneJobPerProcessorRuns) {
  ConvertQueue queue;
  for (const char* name : {"a", "b", "c", "d"})
    queue.Append(Conversion(wxString::Format("/data/%s.vmlog", name), LogFileType::CSV,
                            wxString::Format("/data/%s.csv", name)));
  const ConvertQueue::Schedule zero = queue.ScheduleStarts(0);  // at least one
  EXPECT_EQ(Starts(zero), std::vector<std::string>{"convert /data/a.vmlog"});
  for (const auto& start : zero.starts) queue.Begin(start, {Kind::Started, "/data/a.csv", {}});
  // The job of a.vmlog still runs, so three processors leave room for two more: b and c start, and
  // d waits.
  EXPECT_EQ(Starts(queue.ScheduleStarts(3)),
            (std::vector<std::string>{"convert /data/b.vmlog", "convert /data/c.vmlog"}));
}

// However many processors: the MAT export of a file waits until its CSV
// export has left the queue.
TEST(ConvertQueueRules, OneSourceToTwoTypesRunsInQueueOrder) {
  // A progress report carries the file name and no job id, so two conversions of one source
  // running side by side could not be told apart.
  ConvertQueue queue;
  const int csv = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int mat = queue.Append(Conversion("/data/a.vmlog", LogFileType::MAT, "/data/a.mat"));
  StartDue(queue, 8);
  EXPECT_EQ(StateOf(queue, csv), State::Converting);
  EXPECT_EQ(StateOf(queue, mat), State::Queued);
  queue.OnProgress("/data/a.vmlog", 4, 100, "Finished.");
  // Seven of the eight processors are idle and the CSV job is already done, yet its source stays
  // blocked until the tick removes that job.
  EXPECT_TRUE(Starts(queue.ScheduleStarts(8)).empty());
  queue.TimerTick();
  EXPECT_EQ(Starts(queue.ScheduleStarts(8)), std::vector<std::string>{"convert /data/a.vmlog"});
}

TEST(ConvertQueueRules, AMergeIntoV3DConvertsTheMergedFileAMergeIntoNativeEndsWithTheMerge) {
  ConvertQueue queue;
  const int v3d =
      queue.Append(Merge("/data/a__merged__.vmlog", LogFileType::V3D, "/data/a__merged__.txt"));
  const int native =
      queue.Append(Merge("/data/joined.vmlog", LogFileType::VMLog, "/data/joined.vmlog"));
  const ConvertQueue::Schedule schedule = queue.ScheduleStarts(4);
  // Both merges are offered in one schedule, as they write different files and four processors are
  // available.
  ASSERT_EQ(Starts(schedule), (std::vector<std::string>{"merge /data/a__merged__.vmlog",
                                                        "merge /data/joined.vmlog"}));
  // The library numbers the first output.
  EXPECT_EQ(queue.Begin(schedule.starts[0], {Kind::Started, "/data/a__merged___1.vmlog", {}}),
            (std::vector<ConvertStatusLine>{{3, "Merging files to 'a__merged___1.vmlog'..."}}));
  queue.Begin(schedule.starts[1], {Kind::Started, "/data/joined.vmlog", {}});
  EXPECT_EQ(StateOf(queue, v3d), State::Merging);
  // While the merge runs, the row shows the merge's output under the name from the library's
  // answer, not the planned .txt file.
  EXPECT_EQ(Text(queue.Rows().at(v3d).destination), "/data/a__merged___1.vmlog");

  // Merge reports come under the name the merge was asked to write.
  const ConvertQueue::Progress merged =
      queue.OnProgress("/data/a__merged__.vmlog", 6, 100, "Finished.");
  // The report was matched by the requested name, but the message names the file that was really
  // written, the one numbered _1.
  EXPECT_EQ(merged.lines, (std::vector<ConvertStatusLine>{
                              {3, "Merging files to '/data/a__merged___1.vmlog' finished."}}));
  EXPECT_EQ(StateOf(queue, v3d), State::Merged);
  queue.OnProgress("/data/joined.vmlog", 6, 100, "Finished.");

  // The merged file is converted; the native merge is the result itself.
  const ConvertQueue::Schedule next = queue.ScheduleStarts(4);
  EXPECT_TRUE(next.changed);
  // The conversion must read the numbered output. The name first asked for, without _1, belongs to
  // a different file.
  EXPECT_EQ(Starts(next), std::vector<std::string>{"convert /data/a__merged___1.vmlog"});
  EXPECT_EQ(StateOf(queue, native), State::Done);
  EXPECT_EQ(Text(queue.Find(native)->status), "Finished.");
  // The start must carry the conversion's own settings with V3D, not the merge settings, which
  // name VMLog.
  EXPECT_EQ(next.starts[0].settings.logWriterSettings.fileSettings.GetLogFileTypeUsed(),
            LogFileType::V3D);
}

// A merge that ends "Aborted." by itself (its output or an input failed, the
// library shut down) left a partial file: the job ends there, with the
// merge's word, and nothing converts the partial file.
TEST(ConvertQueueRules, AMergeAbortedByItselfEndsItsJobWithoutAConversion) {
  // V3D would have a conversion ahead of it and VMLog would not; an aborted merge has to end both
  // in the same way.
  for (const LogFileType type : {LogFileType::V3D, LogFileType::VMLog}) {
    SCOPED_TRACE(static_cast<int>(type));
    ConvertQueue queue;
    const int job = queue.Append(Merge("/data/m.vmlog", type, "/data/m.txt"));
    StartDue(queue, 4);
    ASSERT_EQ(StateOf(queue, job), State::Merging);
    queue.OnProgress("/data/m.vmlog", 6, 40, "Merging...");
    // The value is 100 here just as for a finished merge, so only the text tells the two endings
    // apart.
    const ConvertQueue::Progress aborted = queue.OnProgress("/data/m.vmlog", 6, 100, "Aborted.");
    EXPECT_TRUE(aborted.ended);
    EXPECT_EQ(aborted.lines,
              (std::vector<ConvertStatusLine>{{3, "Merging files to '/data/m.vmlog' aborted."}}));
    EXPECT_EQ(StateOf(queue, job), State::Done);
    EXPECT_EQ(Text(queue.Find(job)->status), "Aborted.");
    // Scheduling is the step that takes a finished merge further, so the status is read again
    // after it: "Aborted." must not have turned into "Finished.", and no conversion may be
    // offered.
    EXPECT_TRUE(Starts(queue.ScheduleStarts(4)).empty());
    EXPECT_EQ(Text(queue.Find(job)->status), "Aborted.");
    queue.TimerTick();
    EXPECT_FALSE(queue.Busy());
  }
}

TEST(ConvertQueueRules, AFatalErrorStaysTheSkippedBytesReportDoesNot) {
  // Each case sends two reports and gives the status expected after the second. In the first case
  // "Error opening file." must survive the "Aborted." that follows, because it holds the reason.
  const struct {
    const char* first;
    const char* later;
    const char* status;
  } cases[] = {
      {"Error opening file.", "Aborted.", "Error opening file."},
      {"Error: Unsupported file format.", "Converting...", "Error: Unsupported file format."},
      {"Error reading file. Skipped 12 bytes.", "Converting...", "Converting..."},
      {"Converting...", "Finished.", "Finished."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    ConvertQueue queue;
    const int id = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
    StartDue(queue, 1);
    const ConvertQueue::Progress first = queue.OnProgress("/data/a.vmlog", 4, 10, c.first);
    // The skipped bytes report also begins with "Error", so it gets its line at level 1 like the
    // fatal ones. Only its status may be replaced later.
    if (wxString(c.first).StartsWith("Error")) {
      EXPECT_EQ(first.lines,
                (std::vector<ConvertStatusLine>{{1, wxString("Exporting 'a.vmlog': ") + c.first}}));
    } else {
      EXPECT_TRUE(first.lines.empty());
    }
    queue.OnProgress("/data/a.vmlog", 4, 20, c.later);
    EXPECT_EQ(Text(queue.Find(id)->status), c.status);
    // A status that stays does not hold back the number: the progress moves from 10 to 20 in each
    // case.
    EXPECT_EQ(queue.Find(id)->progress, 20);
  }
  // A report of another file changes nothing.
  ConvertQueue queue;
  queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  // The end of an unknown file is reported as not found, and the job keeps its first status.
  EXPECT_FALSE(queue.OnProgress("/data/other.vmlog", 4, 10, "Finished.").found);
  EXPECT_EQ(Text(queue.Items()[0]->status), "Queued");
}

// A start the library does not make ends its job at once with the reason;
// the job leaves the queue at the next tick instead of waiting for ever.
TEST(ConvertQueueRules, AStartTheLibraryDoesNotMakeEndsTheJob) {
  // Status and line are both written out because their wording differs: for an active merge the
  // status says "File merge" and the line says "File merging".
  const struct {
    bool merge;
    Kind kind;
    const char* status;
    const char* line;
  } cases[] = {
      {false, Kind::Refused, "Aborted. File conversion could not be started!",
       "File conversion could not be started!"},
      {true, Kind::Refused, "Aborted. File merge could not be started!",
       "File merge could not be started!"},
      {false, Kind::StillActive, "Aborted. File conversion is still active!",
       "File conversion is still active!"},
      {true, Kind::StillActive, "Aborted. File merge is still active!",
       "File merging is still active!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    ConvertQueue queue;
    const int id =
        queue.Append(c.merge ? Merge("/data/m.vmlog", LogFileType::V3D, "/data/m.txt")
                             : Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
    const int next = queue.Append(Conversion("/data/b.vmlog", LogFileType::CSV, "/data/b.csv"));
    EXPECT_EQ(StartDue(queue, 1, c.kind), (std::vector<ConvertStatusLine>{{0, c.line}}));
    EXPECT_EQ(StateOf(queue, id), State::Done);
    EXPECT_EQ(Text(queue.Find(id)->status), c.status);
    // StartDue passes an output name with every answer, even a refusal. The queue must not take it
    // over, as no output was begun under it.
    EXPECT_EQ(Text(queue.Find(id)->destination), "");
    const ConvertQueue::Tick tick = queue.TimerTick();
    EXPECT_TRUE(tick.guiUpdate);
    EXPECT_EQ(queue.Find(id), nullptr);
    EXPECT_EQ(Starts(queue.ScheduleStarts(1)), std::vector<std::string>{"convert /data/b.vmlog"});
    // The job is gone but its row remains, still without a destination.
    EXPECT_EQ(Text(queue.Rows().at(id).destination), "");
    // Being listed in a schedule does not change the state of a queued job; that takes an answer
    // through Begin.
    EXPECT_EQ(StateOf(queue, next), State::Queued);
  }
  // What the library said comes along.
  ConvertQueue queue;
  queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const ConvertQueue::Schedule schedule = queue.ScheduleStarts(1);
  // The library's reason is added after the fixed message, separated by a space.
  EXPECT_EQ(
      queue.Begin(schedule.starts[0], {Kind::Refused, {}, "disk full"}),
      (std::vector<ConvertStatusLine>{{0, "File conversion could not be started! disk full"}}));
}

TEST(ConvertQueueRules, StopCancelsQueuedJobsAndStopsRunningOnes) {
  ConvertQueue queue;
  const int running = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int merging = queue.Append(Merge("/data/m.vmlog", LogFileType::V3D, "/data/m.txt"));
  const int queued = queue.Append(Conversion("/data/c.vmlog", LogFileType::CSV, "/data/c.csv"));
  StartDue(queue, 2);
  ASSERT_EQ(StateOf(queue, merging), State::Merging);
  EXPECT_TRUE(queue.StopEnabled({queued}));
  // No job has the id 77, so there is nothing to stop; the call below passes it as well and must
  // skip it.
  EXPECT_FALSE(queue.StopEnabled({77}));

  // Only the merge and the conversion that run need a stop in the library. They come in the order
  // of the ids passed, the merge first, although the conversion was queued earlier. The queued job
  // is cancelled inside the queue and yields no stop.
  const std::vector<ConvertJobStop> stops = queue.Stop({queued, merging, running, 77});
  ASSERT_EQ(stops.size(), 2u);
  EXPECT_TRUE(stops[0].merge);
  EXPECT_EQ(Text(stops[0].file), "/data/m.vmlog");
  EXPECT_FALSE(stops[1].merge);
  EXPECT_EQ(Text(stops[1].file), "/data/a.vmlog");
  EXPECT_EQ(Text(queue.Find(queued)->status), "Canceled");
  EXPECT_EQ(Text(queue.Find(running)->status), "Aborting...");
  // A second stop would have no effect on cancelled or aborting jobs, so it is not offered.
  EXPECT_FALSE(queue.StopEnabled({queued, merging, running}));
  // The stopped merge's last report finds it done and leaves it so.
  queue.OnProgress("/data/m.vmlog", 6, 100, "Aborted.");
  EXPECT_EQ(StateOf(queue, merging), State::Done);

  // Everything leaves at the next tick; the rows stay until cleared.
  queue.TimerTick();
  // The stopped conversion never got a last report here and leaves all the same, so a missing
  // report cannot keep the queue busy.
  EXPECT_FALSE(queue.Busy());
  EXPECT_EQ(queue.Rows().size(), 3u);
  // The removed ids come in queue order, unlike the order in which they were passed to Stop.
  EXPECT_EQ(queue.ClearFinishedRows(), (std::vector<int>{running, merging, queued}));
  EXPECT_TRUE(queue.Rows().empty());
}

// A merged job waiting for a processor has nothing running in the library:
// stop cancels it instead of leaving it to convert.
TEST(ConvertQueueRules, AMergedJobWaitingForItsConversionIsCancelled) {
  ConvertQueue queue;
  const int busy = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int merge = queue.Append(Merge("/data/m.vmlog", LogFileType::V3D, "/data/m.txt"));
  StartDue(queue, 2);
  queue.OnProgress("/data/m.vmlog", 6, 100, "Finished.");
  ASSERT_EQ(StateOf(queue, merge), State::Merged);
  // An empty list means there is nothing to stop in the library, since the merge is over and the
  // conversion has not begun.
  EXPECT_TRUE(queue.Stop({merge}).empty());
  EXPECT_EQ(Text(queue.Find(merge)->status), "Canceled");
  // The other job takes only one of the two processors, so it is the cancellation that keeps the
  // merged file from being converted.
  EXPECT_TRUE(Starts(queue.ScheduleStarts(2)).empty());
  EXPECT_EQ(StateOf(queue, busy), State::Converting);
}

TEST(ConvertQueueRules, TheTickWalksToTheFirstQueuedJobUnlessAStopCame) {
  ConvertQueue queue;
  const int a = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int b = queue.Append(Conversion("/data/b.vmlog", LogFileType::CSV, "/data/b.csv"));
  const int c = queue.Append(Conversion("/data/c.vmlog", LogFileType::CSV, "/data/c.csv"));
  StartDue(queue, 1);
  ConvertQueue::Tick tick = queue.TimerTick();
  // The walk ends at b, the first queued job, and does not reach c.
  EXPECT_EQ(tick.refreshed, (std::vector<int>{a, b}));
  EXPECT_FALSE(tick.guiUpdate);
  queue.Stop({c});
  tick = queue.TimerTick();
  // c was cancelled behind the queued b. Without the full walk after a stop it would stay in the
  // queue until b had started.
  EXPECT_EQ(tick.refreshed, (std::vector<int>{a, b, c}));
  EXPECT_EQ(queue.Find(c), nullptr);
  // A changed selection asks for one update of the window; the next tick delivers it and the one
  // after is quiet again.
  queue.SelectionChanged();
  EXPECT_TRUE(queue.TimerTick().guiUpdate);
  EXPECT_FALSE(queue.TimerTick().guiUpdate);
}

TEST(ConvertQueueRules, ClearingWhileJobsRunRemovesOnlyTheRowsOfJobsThatLeft) {
  ConvertQueue queue;
  const int done = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  const int running = queue.Append(Conversion("/data/b.vmlog", LogFileType::CSV, "/data/b.csv"));
  const int queued = queue.Append(Conversion("/data/c.vmlog", LogFileType::CSV, "/data/c.csv"));
  StartDue(queue, 2);
  queue.OnProgress("/data/a.vmlog", 4, 100, "Finished.");
  // Done but not yet gone: its row stays.
  EXPECT_TRUE(queue.ClearFinishedRows().empty());
  queue.TimerTick();
  EXPECT_EQ(queue.ClearFinishedRows(), std::vector<int>{done});
  // The row of the finished job was cleared, so its id is left out. The others follow the order
  // asked for: the queued one comes first though it was appended last.
  EXPECT_EQ(queue.Entries({queued, done, running}).size(), 2u);
  EXPECT_EQ(queue.Entries({queued, done, running})[0].id, queued);
}

TEST(ConvertQueueRules, TheRowShowsThePlannedDestinationUntilTheLibraryNamesIt) {
  ConvertQueue queue;
  const int id = queue.Append(Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv"));
  // The first text is the id, which counts from 0. The progress column stays empty until a report
  // has come.
  EXPECT_EQ(ConvertRowTexts(*queue.Find(id)),
            (std::array<wxString, 5>{"0", "a.vmlog", "a.csv", "", "Queued"}));
  const ConvertQueue::Schedule schedule = queue.ScheduleStarts(1);
  // The answer names a_1.csv instead of the planned a.csv, and from here on the row shows that
  // name.
  queue.Begin(schedule.starts[0], {Kind::Started, "/data/a_1.csv", {}});
  queue.OnProgress("/data/a.vmlog", 4, 42, "Converting...");
  EXPECT_EQ(ConvertRowTexts(*queue.Find(id)),
            (std::array<wxString, 5>{"0", "a.vmlog", "a_1.csv", "42%", "Converting..."}));
  EXPECT_EQ(Text(queue.Rows().at(id).destination), "/data/a_1.csv");
  EXPECT_EQ(queue.Append(Conversion("/data/b.vmlog", LogFileType::CSV, "/data/b.csv")), 1);
}

TEST(ConvertQueueRules, AFinishedJobTellsTheFillingWindowWhenItCameFromThere) {
  // The flag is raised only by the report that ends the job, and an aborted export raises it just
  // as a finished one would.
  for (const bool notify : {false, true}) {
    ConvertQueue queue;
    ConvertItem item = Conversion("/data/a.vmlog", LogFileType::CSV, "/data/a.csv");
    item.notifyFillLoss = notify;
    queue.Append(item);
    StartDue(queue, 1);
    EXPECT_FALSE(queue.OnProgress("/data/a.vmlog", 4, 50, "Converting...").notifyFillLoss);
    EXPECT_EQ(queue.OnProgress("/data/a.vmlog", 4, 100, "Aborted.").notifyFillLoss, notify);
  }
}

TEST(ConvertQueueRules, ActivatingARowOpensAFinishedOutputOrSaysWhyNot) {
  ConvertQueue queue;
  const int queued = queue.Append(Conversion("/data/q.vmlog", LogFileType::CSV, "/data/q.csv"));
  const int merging = queue.Append(Merge("/data/m.vmlog", LogFileType::V3D, "/data/m.txt"));
  const int converting = queue.Append(Conversion("/data/c.vmlog", LogFileType::CSV, "/data/c.csv"));
  // The first start stays unanswered: that job is still queued.
  ConvertQueue::Schedule schedule = queue.ScheduleStarts(3);
  // Begin is left out for one start on purpose, which gives one job in each of the states Queued,
  // Merging and Converting.
  for (const auto& start : schedule.starts) {
    if (start.id == queued) continue;
    queue.Begin(start, {Kind::Started, start.merge ? "/data/m.vmlog" : "/data/c.csv", {}});
  }
  // This entry has no job in the queue, which is how the row of a job that has already left looks.
  const ConvertListEntry finished{9, "/data/f.vmlog", "/data/f.csv", "/data/f.csv"};
  const struct {
    ConvertListEntry entry;
    const ConvertItem* job;
    bool exists;
    bool open;
    const char* message;
  } cases[] = {
      {finished, nullptr, true, true, ""},
      {finished, nullptr, false, false, "Unable to open the file:\nThe file does not exist."},
      {queue.Rows().at(queued), queue.Find(queued), true, false,
       "Unable to open the file:\nThe file has not yet been converted."},
      {queue.Rows().at(merging), queue.Find(merging), true, false,
       "Unable to open the file:\nThe file is being merged."},
      {queue.Rows().at(converting), queue.Find(converting), true, false,
       "Unable to open the file:\nThe file is being converted."},
  };
  // For the three jobs still in the queue the file is given as existing, so it is their state and
  // not a missing file that keeps them from opening.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const ConvertActivation activation = ActivateConvertRow(c.entry, c.job, c.exists);
    EXPECT_EQ(activation.open, c.open);
    EXPECT_EQ(Text(activation.message), c.message);
    if (c.open) {
      EXPECT_EQ(Text(activation.file), "/data/f.csv");
    }
  }
  EXPECT_EQ(Text(OpenConvertFolder(finished, true).path), "/data/f.csv");
  EXPECT_TRUE(OpenConvertFolder(finished, true).showFile);
  // With no destination from the library the planned one is used: /out/q.csv does not exist yet,
  // so its folder /out is opened and no file is shown.
  EXPECT_EQ(Text(OpenConvertFolder({1, "/data/q.vmlog", "", "/out/q.csv"}, false).path), "/out");
  EXPECT_FALSE(OpenConvertFolder({1, "/data/q.vmlog", "", "/out/q.csv"}, false).showFile);
}

}  // namespace velmora::convert_queue_rules_test
