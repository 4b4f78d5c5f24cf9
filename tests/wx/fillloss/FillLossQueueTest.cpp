// The lost-sample filling queue tick by tick, without a window or the
// library: what each tick asks to call, start answers handed back as the
// library would give them, and the fill's reports as the window passes them
// on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/fillloss/FillLossQueue.h"
#include "wx/fillloss/FillLossRules.h"

namespace velmora::fill_loss_queue_test {

using Lines = std::vector<std::string>;
using Choice = FillLossQueue::StopChoice;

std::string Text(const wxString& text) { return text.utf8_string(); }

Lines Texts(const std::vector<wxString>& texts) {
  Lines out;
  for (const wxString& text : texts) out.push_back(Text(text));
  return out;
}

// The level is put in front of the text, so one string comparison checks both: "3 Filling..." is a
// line of level 3.
Lines Statuses(const std::vector<FillLossStatusLine>& lines) {
  Lines out;
  for (const auto& line : lines) out.push_back(std::to_string(line.level) + " " + Text(line.text));
  return out;
}

// Shows the files still in the queue, in order, with the current job first. Files that have left
// are missing here but still count in Batch().
Lines Files(const FillLossQueue& queue) {
  Lines out;
  for (const FillLossItem& item : queue.Items()) out.push_back(Text(item.logFile));
  return out;
}

// Runs ticks as the window's timer does, answering each start with `start`;
// the status lines of all of them.
Lines Ticks(FillLossQueue& queue, int count, bool start = true) {
  // Started is called only after a tick that asks for a start, and before the next tick, since the
  // job's state depends on the answer. The stops and exports of these ticks are dropped, so a test
  // that checks them calls OnTick itself.
  Lines status;
  for (int i = 0; i < count; ++i) {
    FillLossQueue::Tick tick = queue.OnTick();
    for (const auto& line : Statuses(tick.status)) status.push_back(line);
    if (tick.start) {
      for (const auto& line : Statuses(queue.Started(start))) status.push_back(line);
    }
  }
  return status;
}

// Duplicates are found by the file's path after tidying it, so "/d/./a.vmlog" is the same file as
// "/d/a.vmlog" even with another port and export choice. Upper and lower case make different
// files.
TEST(FillLossQueue, AFileIsQueuedOnceUntilItsJobLeaves) {
  FillLossQueue queue;
  EXPECT_TRUE(queue.Add("/d/a.vmlog", "/dev/ttyUSB0", false));
  EXPECT_FALSE(queue.Add("/d/./a.vmlog", "/dev/ttyUSB1", true));
  EXPECT_TRUE(queue.Add("/d/A.vmlog", "/dev/ttyUSB0", false)) << "another file here";
  EXPECT_EQ(Files(queue), (Lines{"/d/a.vmlog", "/d/A.vmlog"}));
  // An empty port asks whether there is any job at all; a named port must match a queued job's
  // port exactly, including case. The refused second Add left no trace of its port.
  EXPECT_TRUE(queue.Active(""));
  EXPECT_TRUE(queue.Active("/dev/ttyUSB0"));
  EXPECT_FALSE(queue.Active("/dev/ttyusb0"));
  EXPECT_FALSE(queue.Active("/dev/ttyUSB1"));

  // Started, finished, gone: the file may be queued again.
  Ticks(queue, 1);
  // The end report only marks the job as done. The file remains queued, and so can't be added
  // again, until the following tick removes it.
  queue.HandleMessage("Finished.", true);
  const FillLossQueue::Tick done = queue.OnTick();
  EXPECT_EQ(Texts(done.stops), (Lines{"/d/a.vmlog"}));
  EXPECT_EQ(Files(queue), (Lines{"/d/A.vmlog"}));
  EXPECT_TRUE(queue.Add("/d/a.vmlog", "/dev/ttyUSB0", false));
  // The three entries are a, A and then a again: adding a file anew after its job has left makes a
  // new batch entry.
  EXPECT_EQ(queue.Batch().size(), 3u) << "the batch keeps every file since the queue was empty";
}

// The true passed to Add asks for an export once the job is over; it shows up in the exports of
// the last tick.
TEST(FillLossQueue, AJobRunsFromStartToItsEndReportAndLeavesAtTheNextTick) {
  FillLossQueue queue;
  queue.Add("/d/walk.vmlog", "/dev/ttyUSB0", true);

  FillLossQueue::Tick tick = queue.OnTick();
  EXPECT_FALSE(tick.idle);
  EXPECT_TRUE(tick.clearBar);
  EXPECT_TRUE(tick.start);
  EXPECT_TRUE(tick.stops.empty());
  // The tick merely asks for the start. The job moves to filling, and the status line appears,
  // when the answer is handed back.
  EXPECT_EQ(Statuses(queue.Started(true)), (Lines{"3 Filling sample loss of 'walk.vmlog'..."}));
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kFilling);
  EXPECT_EQ(Text(queue.First()->statusText), "Filling walk.vmlog...");

  // Filling: the ticks wait for the reports.
  tick = queue.OnTick();
  EXPECT_FALSE(tick.start);
  EXPECT_TRUE(tick.stops.empty() && tick.exports.empty() && tick.status.empty());

  // Reports are matched by the exact text of the path, unlike Add, which also recognises other
  // spellings of the same path.
  EXPECT_TRUE(queue.Accepts("/d/walk.vmlog"));
  EXPECT_FALSE(queue.Accepts("/d/Walk.vmlog")) << "a source that differs in case";
  EXPECT_FALSE(queue.Accepts("/d/./walk.vmlog"));
  // The second argument says whether the report ends the job. An error without it is passed on as
  // a status line and the job keeps filling.
  FillLossQueue::Handled handled = queue.HandleMessage("Error: no flash log", false);
  EXPECT_EQ(Statuses(handled.status), (Lines{"1 Fill loss in 'walk.vmlog': Error: no flash log"}));
  EXPECT_FALSE(handled.guiUpdate);
  handled = queue.HandleMessage("Finished.", true);
  EXPECT_EQ(Statuses(handled.status), (Lines{"3 Filling sample loss of 'walk.vmlog' finished."}));
  EXPECT_TRUE(handled.guiUpdate);
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kDone);
  // The start text and every report are collected in order, while the status text holds just the
  // latest one.
  EXPECT_EQ(Texts(queue.First()->pendingMessages),
            (Lines{"Filling walk.vmlog...", "Error: no flash log", "Finished."}));
  EXPECT_EQ(Text(queue.First()->statusText), "Finished.");

  tick = queue.OnTick();
  // The stop is requested for a job that ended by itself too, together with forgetting the file
  // and exporting it.
  EXPECT_EQ(Texts(tick.stops), (Lines{"/d/walk.vmlog"}));
  EXPECT_EQ(Texts(tick.forget), (Lines{"/d/walk.vmlog"}));
  EXPECT_EQ(Texts(tick.exports), (Lines{"/d/walk.vmlog"}));
  EXPECT_TRUE(tick.guiUpdate);
  EXPECT_TRUE(queue.Empty());
  EXPECT_FALSE(queue.Active(""));
  EXPECT_EQ(queue.Batch().size(), 1u);

  // The empty queue's tick forgets the batch and lets the timer stop.
  tick = queue.OnTick();
  EXPECT_TRUE(tick.idle);
  EXPECT_TRUE(queue.Batch().empty());
}

// A refused start doesn't remove the job directly. It becomes done and takes the same way out as a
// finished one, so its stop and export are still requested at the next tick.
TEST(FillLossQueue, AFailedStartEndsTheJobAndStillExportsIt) {
  FillLossQueue queue;
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", true);
  queue.Add("/d/b.vmlog", "/dev/ttyUSB0", false);
  EXPECT_EQ(Ticks(queue, 1, false), (Lines{"0 Problem filling sample loss."}));
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kDone);
  const FillLossQueue::Tick tick = queue.OnTick();
  EXPECT_EQ(Texts(tick.stops), (Lines{"/d/a.vmlog"})) << "stops a fill the library still runs";
  EXPECT_EQ(Texts(tick.exports), (Lines{"/d/a.vmlog"}));
  // The tick that removes a job doesn't start the next one, so b has to wait for another tick.
  EXPECT_FALSE(tick.start) << "one step per tick";
  // The next file starts at the next tick, without an export of its own.
  const FillLossQueue::Tick next = queue.OnTick();
  EXPECT_TRUE(next.start);
  EXPECT_EQ(Statuses(queue.Started(true)), (Lines{"3 Filling sample loss of 'b.vmlog'..."}));
}

// RequestStop only records the choice; the next tick carries it out. With a single job there is
// nothing to choose between, so StopQuestion stays empty.
TEST(FillLossQueue, StopWithOneJobAsksNothingAndGivesItTwentyFiveTicks) {
  FillLossQueue queue;
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", true);
  Ticks(queue, 1);
  EXPECT_FALSE(queue.StopQuestion());
  queue.RequestStop(Choice::First);
  FillLossQueue::Tick tick = queue.OnTick();
  EXPECT_EQ(Statuses(tick.status), (Lines{"3 Aborting filling sample loss of 'a.vmlog'..."}));
  EXPECT_EQ(Texts(tick.stops), (Lines{"/d/a.vmlog"}));
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kAborting);
  EXPECT_EQ(Text(queue.First()->statusText), "Aborting...");
  // That tick counted the first of the 25; the library never reports back.
  EXPECT_EQ(queue.First()->abortTicks, kFillLossAbortTicks - 1);
  // The tick above was the first of the 25. These 23 bring the count to 24 with the job still
  // aborting, and the tick after the loop is the 25th, which gives up waiting and marks it done.
  for (int i = 0; i < kFillLossAbortTicks - 2; ++i) {
    tick = queue.OnTick();
    ASSERT_EQ(queue.First()->jobState, FillLossItem::kAborting) << i;
  }
  tick = queue.OnTick();
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kDone);
  EXPECT_EQ(Text(queue.First()->statusText), "Aborted.");
  // The 26th tick removes the job, since becoming done and leaving the queue never share a tick.
  tick = queue.OnTick();
  EXPECT_EQ(Texts(tick.exports), (Lines{"/d/a.vmlog"})) << "exported after the abort too";
  EXPECT_TRUE(queue.Empty());
}

// An end report cuts the waiting period short: the job leaves at the very next tick.
TEST(FillLossQueue, AnAbortedJobEndsAtOnceWhenTheLibraryReportsItsEnd) {
  FillLossQueue queue;
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", false);
  Ticks(queue, 1);
  queue.RequestStop(Choice::First);
  queue.OnTick();
  const FillLossQueue::Handled handled = queue.HandleMessage("Aborted.", true);
  EXPECT_EQ(Statuses(handled.status), (Lines{"3 Filling sample loss of 'a.vmlog' aborted."}));
  const FillLossQueue::Tick tick = queue.OnTick();
  // The stop was already requested when the abort began and is requested again as the job leaves.
  EXPECT_EQ(Texts(tick.stops), (Lines{"/d/a.vmlog"}));
  // This job was added without an export, unlike the aborted one in the test before.
  EXPECT_TRUE(tick.exports.empty());
  EXPECT_TRUE(queue.Empty());
}

TEST(FillLossQueue, StopWithSeveralJobsFollowsTheAnswer) {
  const struct {
    Choice choice;
    Lines statusAtTick;
    Lines stops;
    // The first job stays in each case, because an aborting job leaves only after its end report
    // or when its ticks run out.
    Lines left;  // after the tick
  } cases[] = {
      {Choice::None, {}, {}, {"/d/a.vmlog", "/d/b.vmlog", "/d/c.vmlog"}},
      {Choice::First,
       {"3 Aborting filling sample loss of 'a.vmlog'..."},
       {"/d/a.vmlog"},
       {"/d/a.vmlog", "/d/b.vmlog", "/d/c.vmlog"}},
      // The waiting ones leave without a library call.
      {Choice::All,
       {"3 Aborting filling sample loss of 'a.vmlog'..."},
       {"/d/a.vmlog"},
       {"/d/a.vmlog"}},
  };
  for (const auto& c : cases) {
    FillLossQueue queue;
    for (const char* file : {"/d/a.vmlog", "/d/b.vmlog", "/d/c.vmlog"})
      queue.Add(file, "/dev/ttyUSB0", false);
    // One tick puts a into filling while b and c still wait, which is the difference the answers
    // act on.
    Ticks(queue, 1);
    // Must be fatal, because the next line reads the question's text.
    ASSERT_TRUE(queue.StopQuestion());
    EXPECT_EQ(Text(*queue.StopQuestion()), "Cancel all queued files (Yes)\nor only a.vmlog (No)?");
    queue.RequestStop(c.choice);
    const FillLossQueue::Tick tick = queue.OnTick();
    EXPECT_EQ(Statuses(tick.status), c.statusAtTick);
    EXPECT_EQ(Texts(tick.stops), c.stops);
    EXPECT_EQ(Files(queue), c.left);
    EXPECT_EQ(queue.First()->jobState,
              c.choice == Choice::None ? FillLossItem::kFilling : FillLossItem::kAborting);
  }
}

TEST(FillLossQueue, AnAbortRequestForAWaitingJobOnlyRemovesIt) {
  FillLossQueue queue;
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", true);
  queue.Add("/d/b.vmlog", "/dev/ttyUSB0", true);
  queue.Add("/d/c.vmlog", "/dev/ttyUSB0", true);
  Ticks(queue, 1);
  // The first job ends on its own before the stop is carried out.
  queue.RequestStop(Choice::All);
  // This report arrives between the request and the tick that handles it. The tick treats the
  // request first, so the done job goes back to aborting instead of leaving.
  queue.HandleMessage("Finished.", true);
  queue.OnTick();
  // The request for the first job found it done: it aborts again (no
  // other harm); b and c left without a call.
  EXPECT_EQ(Files(queue), (Lines{"/d/a.vmlog"}));
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kAborting);
}

// With one file the label is just its name. With more, it adds the current file's position in the
// batch and the batch size, so the numbers don't shrink as files leave: after a has gone, b is
// "2/3" and not "1/2".
TEST(FillLossQueue, TheSourceLabelCountsTheBatchAlsoWhenFilesLeft) {
  FillLossQueue queue;
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", false);
  EXPECT_EQ(Text(queue.SourceLabel()), "a.vmlog");
  queue.Add("/d/b.vmlog", "/dev/ttyUSB0", false);
  queue.Add("/d/c.vmlog", "/dev/ttyUSB0", false);
  EXPECT_EQ(Text(queue.SourceLabel()), "a.vmlog (1/3)");
  Ticks(queue, 1);
  queue.HandleMessage("Finished.", true);
  // This tick takes the finished a out, which makes b the current file.
  Ticks(queue, 1);
  EXPECT_EQ(Text(queue.SourceLabel()), "b.vmlog (2/3)");
  // Stopping all aborts b and removes c, which never started.
  queue.RequestStop(Choice::All);
  Ticks(queue, 1);
  EXPECT_EQ(Files(queue), (Lines{"/d/b.vmlog"}));
  EXPECT_EQ(Text(queue.SourceLabel()), "b.vmlog (2/3)") << "c still counts";
}

// HandleMessage isn't told which file a report belongs to and applies it to the first job, so the
// caller has to ask Accepts beforehand.
TEST(FillLossQueue, ReportsOfTheActiveJobOnlyAndMessagesAfterItsEnd) {
  FillLossQueue queue;
  EXPECT_FALSE(queue.Accepts("/d/a.vmlog"));
  EXPECT_TRUE(queue.HandleMessage("Finished.", true).status.empty()) << "no job: nothing";
  queue.Add("/d/a.vmlog", "/dev/ttyUSB0", false);
  queue.Add("/d/b.vmlog", "/dev/ttyUSB0", false);
  EXPECT_TRUE(queue.Accepts("/d/a.vmlog"));
  EXPECT_FALSE(queue.Accepts("/d/b.vmlog")) << "a waiting job's reports are dropped";
  // The job is first in the queue but hasn't been started, so even a report flagged as the end
  // leaves it pending and produces no status line.
  const FillLossQueue::Handled handled = queue.HandleMessage("Analyzing file...", true);
  EXPECT_TRUE(handled.status.empty());
  EXPECT_FALSE(handled.guiUpdate);
  EXPECT_EQ(queue.First()->jobState, FillLossItem::kPending);
}

}  // namespace velmora::fill_loss_queue_test
