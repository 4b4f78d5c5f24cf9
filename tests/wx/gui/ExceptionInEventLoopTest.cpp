/*
 * Throws exceptions out of event handlers and checks that they end as level 0 rows in the main
 * window's status list instead of escaping to the caller. Each throw goes through
 * DispatchThrowing, and the exception rows are counted before and after it, so one program run
 * serves the whole table of cases. Without a main window the throw must still be swallowed, and it
 * must leave no row behind once the program starts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <wx/event.h>

#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::exception_in_event_loop_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::StagedResources;

// Runs `thrower` as an event handler through the toolkit's guarded dispatch,
// the path an event from the event loop takes.
bool DispatchThrowing(const std::function<void()>& thrower) {
  wxEvtHandler handler;
  handler.Bind(wxEVT_COMMAND_BUTTON_CLICKED, [&thrower](wxCommandEvent&) { thrower(); });
  wxCommandEvent event(wxEVT_COMMAND_BUTTON_CLICKED);
  // SafelyProcessEvent catches what a handler throws and hands it to the application object; plain
  // ProcessEvent would let the exception through to the test.
  return handler.SafelyProcessEvent(event);
}

// Not derived from std::exception, so there is no what() to show and the row falls back to
// "Unknown error.".
struct ThrownValue {
  int code = 0;
};

class ErrorsInEventHandlers : public GuiShell {
protected:
  std::vector<StatusListCtrl::Row> ExceptionRows() {
    std::vector<StatusListCtrl::Row> rows;
    StatusListCtrl* list = Window()->GetStatusList();
    for (long i = 0; i < list->GetItemCount(); ++i) {
      const auto row = list->GetRow(i);
      if (row.text.StartsWith("Exception:")) rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(ErrorsInEventHandlers, BecomeErrorRowsAndTheLoopGoesOn) {
  const struct {
    const char* what;
    std::function<void()> thrower;
    const char* row;
  } cases[] = {
      {"standard error", [] { throw std::runtime_error("abc"); }, "Exception: abc"},
      {"standard error without text", [] { throw std::runtime_error(""); }, "Exception: "},
      {"non-ASCII text",
       [] {
         // The literal is split because a hex escape takes in all hex digits that follow: unsplit,
         // \xBC would swallow the b and the e.
         throw std::invalid_argument(
             "\xC3\xBC"
             "ber");
       },
       "Exception: \xC3\xBC"
       "ber"},
      {"value", [] { throw ThrownValue{7}; }, "Exception: Unknown error."},
      {"integer", [] { throw 42; }, "Exception: Unknown error."},
  };
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  for (const auto& c : cases) {
    const size_t before = ExceptionRows().size();
    EXPECT_NO_THROW(DispatchThrowing(c.thrower)) << c.what;
    RunQueuedCalls();
    const auto rows = ExceptionRows();
    // Exactly one new row, so a doubled report fails too. The assertion also guards rows.back(),
    // which needs a non-empty vector.
    ASSERT_EQ(rows.size(), before + 1) << c.what;
    EXPECT_EQ(rows.back().text, wxString::FromUTF8(c.row)) << c.what;
    EXPECT_EQ(rows.back().level, 0) << c.what;
    ASSERT_NE(Window(), nullptr) << c.what;
  }
  CloseWindow();
}

TEST_F(ErrorsInEventHandlers, BeforeTheMainWindowNoRow) {
  const auto resources = StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_EQ(Window(), nullptr);
  EXPECT_NO_THROW(DispatchThrowing([] { throw std::runtime_error("early"); }));
  ASSERT_TRUE(Start({L"-n"}));
  EXPECT_TRUE(ExceptionRows().empty());
  CloseWindow();
}

}  // namespace velmora::exception_in_event_loop_test
