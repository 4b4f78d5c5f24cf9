// The main window's status list: messages from any thread, rows on the GUI
// thread in posting order.
#include <wx/panel.h>

#include <ctime>
#include <mutex>
#include <utility>

#include "data/Utils.h"
#include "wx/LayoutLookup.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/StatusListCtrl.h"
#include "wx/shell/MainFrameLayout.h"

namespace {

// Takes status messages from any thread, shows them to an optional observer and posts them as rows
// for the GUI thread. The observer slot is shared by all windows and is read and replaced under
// this mutex; the list itself is touched only in AppendStatusList.
std::mutex& StatusObserverMutex() {
  static std::mutex mutex;
  return mutex;
}

VelmoraStudio::StatusObserver& StatusObserverSlot() {
  static VelmoraStudio::StatusObserver observer;
  return observer;
}

}  // namespace

// Returns the observer it replaces, so a caller can put it back later; an empty one switches
// observing off.
VelmoraStudio::StatusObserver VelmoraStudio::SetStatusObserver(StatusObserver observer) {
  std::lock_guard lock(StatusObserverMutex());
  return std::exchange(StatusObserverSlot(), std::move(observer));
}

void VelmoraStudio::AddStatusMessage(int level, const wxString& text) {
  // Taken now, so the row shows when the message was raised and not when the GUI thread got to it.
  const wxString time =
      velmora::utils::timeToString(static_cast<int64_t>(std::time(nullptr)), L"%X", true);
  StatusObserver observer;
  {
    std::lock_guard lock(StatusObserverMutex());
    // Copied under the lock and called outside it, so an observer may raise a message itself
    // without a deadlock. It runs on the caller's thread, and may still be running after it has
    // been replaced.
    observer = StatusObserverSlot();
  }
  if (observer) observer(level, text);
  // Deep copies: the call runs later on the GUI thread.
  CallAfter([this, level, text = wxString(text.wc_str()), time] {
    AppendStatusList(level, text, time, false);
  });
}

// For the GUI thread only. With clear set the list is emptied and the text is ignored.
void VelmoraStudio::AppendStatusList(int level, const wxString& text, const wxString& time,
                                     bool clear) {
  if (!statusList_) return;
  if (clear) {
    statusList_->Clear();
    return;
  }
  auto* toolbox = FindLayoutControl<wxPanel>(this, main_frame_layout::kPanelToolbox);
  // Thawed again also when appending throws.
  struct FrozenWhileAppending {
    wxWindow* window;
    explicit FrozenWhileAppending(wxWindow* w) : window(w) {
      if (window) window->Freeze();
    }
    ~FrozenWhileAppending() {
      if (window) window->Thaw();
    }
  } frozen(toolbox);
  statusList_->AddMessage(level, time, text);
}
