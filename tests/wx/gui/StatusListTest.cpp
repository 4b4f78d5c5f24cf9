#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "wx/PlainStatusList.h"
#include "wx/VelmoraStudio.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::status_list_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

class MainWindowStatusList : public GuiShell {
protected:
  std::vector<PlainStatusList::Row> Rows() {
    std::vector<PlainStatusList::Row> rows;
    PlainStatusList* list = Window()->GetStatusList();
    for (long i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetRow(i));
    return rows;
  }
};

TEST_F(MainWindowStatusList, NoErrorOrMissingControlAtStartAndClose) {
  std::mutex mutex;
  std::vector<std::pair<int, wxString>> posted;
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
  VelmoraStudio::SetStatusObserver({});
  for (const auto& [level, text] : posted) EXPECT_TRUE(level != 0 && level != 4) << text;
}

TEST_F(MainWindowStatusList, RowsFromWorkerThreadsKeepEachThreadsOrder) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  const size_t before = Rows().size();
  constexpr int kThreads = 3;
  constexpr int kMessages = 40;
  {
    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
      workers.emplace_back([window, t] {
        for (int i = 0; i < kMessages; ++i)
          window->AddStatusMessage(t % 4, wxString::Format("worker %d message %d", t, i));
      });
    }
  }
  RunQueuedCalls();
  const auto rows = Rows();
  ASSERT_EQ(rows.size(), before + kThreads * kMessages);
  int next[kThreads] = {};
  for (size_t r = before; r < rows.size(); ++r) {
    int thread = -1, index = -1;
    ASSERT_EQ(
        std::sscanf(rows[r].text.ToStdString().c_str(), "worker %d message %d", &thread, &index), 2)
        << rows[r].text;
    ASSERT_TRUE(thread >= 0 && thread < kThreads);
    EXPECT_EQ(index, next[thread]++) << rows[r].text;
    EXPECT_EQ(rows[r].level, thread % 4);
    EXPECT_FALSE(rows[r].time.empty());
  }
  for (const int count : next) EXPECT_EQ(count, kMessages);
  CloseWindow();
}

TEST_F(MainWindowStatusList, ClearLogEmptiesTheListAndTheNextRowIsFirst) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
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
  Screenshot("status-list");
  CloseWindow();
}

}  // namespace velmora::status_list_test
