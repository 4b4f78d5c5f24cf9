/*
 * Drives the main window's status list in the running program: the rows present at start, rows
 * sent by worker threads, clearing, column width, scrolling, sort order and copying. Rows enter by
 * two routes: AddStatusMessage, after which the tests call RunQueuedCalls before reading the list,
 * and AppendStatusList, whose effect they read at once. StartProgram sets the fixture's window and
 * list pointers, so a test that uses them must call it first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/settings.h>

#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::status_list_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class MainWindowStatusList : public GuiShell {
protected:
  // Starts the program in default mode on the staged resources and takes
  // its window and status list.
  void StartProgram() {
    const auto resources = StagedResources();
    MakeResources(&resources, nullptr);
    // A failed ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop before they use null pointers.
    ASSERT_TRUE(Start({L"-n"}));
    window = Window();
    list = window->GetStatusList();
  }
  // Asks Window() for the list instead of using the stored pointer, so it also serves the test
  // that starts the program itself, twice, and leaves the members null.
  std::vector<StatusListCtrl::Row> Rows() {
    std::vector<StatusListCtrl::Row> rows;
    StatusListCtrl* shown = Window()->GetStatusList();
    for (long i = 0; i < shown->GetItemCount(); ++i) rows.push_back(shown->GetRow(i));
    return rows;
  }

  VelmoraStudio* window = nullptr;
  StatusListCtrl* list = nullptr;
};

TEST_F(MainWindowStatusList, NoErrorOrMissingControlAtStartAndClose) {
  std::mutex mutex;
  std::vector<std::pair<int, wxString>> posted;
  // Set before the first Start and kept through both closings, so it also catches messages that
  // can no longer be read from a list once its window is gone.
  VelmoraStudio::SetStatusObserver([&](int level, const wxString& text) {
    std::lock_guard lock(mutex);
    posted.emplace_back(level, text);
  });
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  for (const char* mode : {"0", "2"}) {
    ASSERT_TRUE(Start({L"-n", L"-m", wxString(mode).ToStdWstring()}));
    for (const auto& row : Rows()) EXPECT_TRUE(row.level != 0 && row.level != 4) << row.text;
    CloseWindow();
  }
  // The observer holds references to mutex and posted, so it must be removed before they go out of
  // scope; after that posted is read without the lock.
  VelmoraStudio::SetStatusObserver({});
  for (const auto& [level, text] : posted) EXPECT_TRUE(level != 0 && level != 4) << text;
}

TEST_F(MainWindowStatusList, RowsFromWorkerThreadsKeepEachThreadsOrder) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // Rows written during the start stay in the list, so the checks below count from here.
  const size_t before = Rows().size();
  constexpr int kThreads = 3;
  constexpr int kMessages = 40;
  {
    // The jthreads join at the end of this block, so every message has been handed over before the
    // queued calls run.
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([shown = window, t] {
        for (int i = 0; i < kMessages; ++i)
          shown->AddStatusMessage(t % 4, wxString::Format("worker %d message %d", t, i));
      });
    }
  }
  RunQueuedCalls();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), before + kThreads * kMessages);
  // Rows of different threads may interleave, but each thread's own indices must run 0, 1, 2 up to
  // 39. For example, worker 1 message 0, worker 0 message 0, worker 1 message 1 passes, while
  // worker 1 message 1 ahead of its message 0 fails.
  int next[kThreads] = {};
  for (size_t r = before; r < rows.size(); ++r) {
    int thread = -1, index = -1;
    ASSERT_EQ(
        std::sscanf(rows[r].text.ToStdString().c_str(), "worker %d message %d", &thread, &index), 2)
        << rows[r].text;
    // Must hold before the number is used as an index into next.
    ASSERT_TRUE(thread >= 0 && thread < kThreads);
    EXPECT_EQ(index, next[thread]++) << rows[r].text;
    EXPECT_EQ(rows[r].level, thread % 4);
    EXPECT_FALSE(rows[r].time.empty());
  }
  for (const int count : next) EXPECT_EQ(count, kMessages);
  CloseWindow();
}

TEST_F(MainWindowStatusList, ClearLogEmptiesTheListAndTheNextRowIsFirst) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  window->AddStatusMessage(3, "one");
  window->AddStatusMessage(1, "");
  RunQueuedCalls();
  auto rows = Rows();
  ASSERT_GE(rows.size(), 2u);
  // Newest last by default; an empty text still makes a row.
  EXPECT_EQ(rows.back().text, "");
  EXPECT_EQ(rows.back().level, 1);
  EXPECT_EQ(rows[rows.size() - 2].text, "one");

  window->GetStatusList()->ClearFromMenu();
  EXPECT_FALSE(Rows().empty());  // the clearing is queued, not done at once
  RunQueuedCalls();
  EXPECT_TRUE(Rows().empty());
  window->AddStatusMessage(2, "after clearing");
  RunQueuedCalls();
  rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].text, "after clearing");
  EXPECT_EQ(rows[0].level, 2);
  EXPECT_EQ(window->GetStatusList()->GetItemData(0), 1u);  // arrival numbers start again
  Screenshot("status-list");
  CloseWindow();
}

// The message column spans the list beside the time, follows the list's
// width, and keeps the width the user drags it to through refits (a new
// first row, the splitters re-applied).
TEST_F(MainWindowStatusList, TheMessageColumnFillsTheListAndKeepsADraggedWidth) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  window->AddStatusMessage(2, "Connected to /tmp/velmora-demo-node-0.");
  RunQueuedCalls();
  const auto spans = [this] {
    int used = 0;
    for (int i = 0; i < list->GetColumnCount(); ++i) used += list->GetColumnWidth(i);
    return used;
  };
  const int client = list->GetClientSize().x;
  ASSERT_GT(client, 200);
  // The whole width but room for a vertical scroll bar.
  EXPECT_GE(spans(), client - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, list) - 2);
  EXPECT_LE(spans(), client);
  EXPECT_GT(list->GetColumnWidth(2),
            list->GetTextExtent("Connected to /tmp/velmora-demo-node-0.").x);

  // Dragged narrower: kept when the list is refitted.
  list->SetColumnWidth(2, 120);
  // SetColumnWidth stands in for the mouse movement, and this hand-made event tells the list that
  // the user's drag of column 2 has ended.
  wxListEvent drag(wxEVT_LIST_COL_END_DRAG, list->GetId());
  drag.SetEventObject(list);
  drag.m_col = 2;
  list->GetEventHandler()->ProcessEvent(drag);
  RunQueuedCalls();
  // The width of 120 has to survive an explicit refit, then an emptied list and its new first row.
  list->FitColumns();
  window->GetStatusList()->ClearFromMenu();
  RunQueuedCalls();
  window->AddStatusMessage(2, "after clearing");
  RunQueuedCalls();
  EXPECT_EQ(list->GetColumnWidth(2), 120);
  Screenshot("status-list-message-column");
  CloseWindow();
}

// Rows in list order by their texts.
std::vector<wxString> Texts(StatusListCtrl* list) {
  std::vector<wxString> texts;
  for (long i = 0; i < list->GetItemCount(); ++i) texts.push_back(list->GetItemText(i, 2));
  return texts;
}

// Sends the header click straight to the list's event handler, so no mouse or screen position is
// involved.
void ClickHeader(StatusListCtrl* list, int column) {
  wxListEvent event(wxEVT_LIST_COL_CLICK, list->GetId());
  event.SetEventObject(list);
  event.m_col = column;
  list->GetEventHandler()->ProcessEvent(event);
}

TEST_F(MainWindowStatusList, NewRowsFollowTheEndUnlessTheUserScrolledUp) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // With true as the last argument the call empties the list and adds no row, which removes the
  // rows left from the start.
  window->AppendStatusList(3, "", "", true);
  const long page = list->GetCountPerPage();
  ASSERT_GT(page, 0);
  // Twenty rows more than fit on a page force the list to scroll: with a page of 10 there are 30
  // rows, the last being "row 29".
  for (long i = 0; i < page + 20; ++i)
    window->AppendStatusList(3, wxString::Format("row %ld", i), "12:00:00", false);
  const long rows = list->GetItemCount();
  EXPECT_GT(list->GetTopItem(), 0);
  // The last row is in view when the top index plus the page reaches the row count, as with 20 +
  // 10 for 30 rows.
  EXPECT_GE(list->GetTopItem() + list->GetCountPerPage(), rows);
  EXPECT_EQ(list->GetItemText(rows - 1, 2), wxString::Format("row %ld", page + 19));

  // Scrolled to the top: new rows leave the view where it is.
  list->EnsureVisible(0);
  ASSERT_EQ(list->GetTopItem(), 0);
  for (int i = 0; i < 5; ++i) window->AppendStatusList(1, "later", "12:00:01", false);
  EXPECT_EQ(list->GetTopItem(), 0);
  EXPECT_EQ(list->GetItemCount(), rows + 5);
  CloseWindow();
}

TEST_F(MainWindowStatusList, TimeHeaderTurnsTheOrderAndBack) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  window->AppendStatusList(3, "", "", true);
  ASSERT_TRUE(window->GetSettings().statuslogSortASC);
  EXPECT_EQ(list->GetSortIndicator(), 1);
  EXPECT_TRUE(list->IsAscendingSortIndicator());
  // All three rows carry the same time, so the later turn to c, b, a cannot come from comparing
  // the time texts alone.
  for (const char* text : {"a", "b", "c"}) window->AppendStatusList(3, text, "12:00:00", false);
  EXPECT_EQ(Texts(list), (std::vector<wxString>{"a", "b", "c"}));

  ClickHeader(list, 2);  // "Message": nothing
  ClickHeader(list, 0);
  EXPECT_EQ(Texts(list), (std::vector<wxString>{"a", "b", "c"}));
  EXPECT_TRUE(window->GetSettings().statuslogSortASC);

  ClickHeader(list, 1);
  EXPECT_FALSE(window->GetSettings().statuslogSortASC);
  EXPECT_EQ(Texts(list), (std::vector<wxString>{"c", "b", "a"}));
  EXPECT_EQ(list->GetSortIndicator(), 1);
  EXPECT_FALSE(list->IsAscendingSortIndicator());
  // Descending: the newest row goes on top, numbered after the others.
  window->AppendStatusList(0, "d", "12:00:01", false);
  EXPECT_EQ(Texts(list), (std::vector<wxString>{"d", "c", "b", "a"}));
  // The item data keeps the arrival number, not the position: the fourth row to arrive holds 4
  // although it is shown at index 0.
  EXPECT_EQ(list->GetItemData(0), 4u);
  EXPECT_EQ(list->GetRow(0).level, 0);

  ClickHeader(list, 1);
  EXPECT_TRUE(window->GetSettings().statuslogSortASC);
  EXPECT_EQ(Texts(list), (std::vector<wxString>{"a", "b", "c", "d"}));
  EXPECT_TRUE(list->IsAscendingSortIndicator());
  CloseWindow();
}

TEST_F(MainWindowStatusList, CopiedLinesEndWithLineFeedsAndOnlySelectedRows) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  window->AppendStatusList(3, "", "", true);
  EXPECT_EQ(list->GetLinesText(true), "");
  window->AppendStatusList(2, "first", "09:00:00", false);
  window->AppendStatusList(0, "second", "09:00:01", false);
  window->AppendStatusList(3, "third", "09:00:02", false);
  EXPECT_EQ(list->GetLinesText(false), "");  // nothing selected
  // Row indices start at 0, so this selects "second".
  list->SetItemState(1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  EXPECT_EQ(list->GetLinesText(false), "09:00:01\tsecond\n");
  const wxString all = list->GetLinesText(true);
  EXPECT_EQ(all, "09:00:00\tfirst\n09:00:01\tsecond\n09:00:02\tthird\n");

  list->CopyAllFromMenu();
  ASSERT_TRUE(wxTheClipboard->Open());
  wxTextDataObject copied;
  // EXPECT rather than ASSERT, so that the clipboard is closed even when reading it fails.
  EXPECT_TRUE(wxTheClipboard->GetData(copied));
  wxTheClipboard->Close();
  EXPECT_EQ(copied.GetText(), all);
  EXPECT_EQ(copied.GetText().Find('\r'), wxNOT_FOUND);
  Screenshot("status-list-rows");
  CloseWindow();
}

}  // namespace velmora::status_list_test
