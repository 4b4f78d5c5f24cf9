// The main window's logging controls: the Record dropdown's pages and timer
// choices, the file-logging end times and flash-logging timers, and the
// once-a-second countdown step that also runs the store-configuration
// countdowns.
#include <wx/menu.h>

#include "wx/LoggingDialog.h"
#include "wx/Prompter.h"
#include "wx/SensorConfigDialog.h"
#include "wx/VelmoraStudio.h"

namespace {

// Zero-based position of the Record dropdown's custom item, the one that asks for a time. The
// first seven positions come before it, so inserting or removing an entry above it means changing
// this number too.
constexpr size_t kRecordCustomPosition = 7;

// Formats whole seconds by taking out the hours, then giving the minutes as total minutes less
// hours * 60. For 3725 that is 1 hour, 62 - 60 = 2 minutes and 5 seconds, so "01:02:05". Hours are
// not wrapped at a day: 90000 gives "25:00:00".
wxString Hms(int64_t seconds) {
  const long hours = static_cast<long>(seconds / 3600);
  return wxString::Format("%02ld:%02ld:%02ld", hours, static_cast<long>(seconds / 60) - hours * 60,
                          static_cast<long>(seconds % 60));
}

}  // namespace

// Serves two callers: a click on an item, and a refresh whose id matches no item. The refresh only
// sets labels and check marks from the settings. A click is turned into a RecordMenuAction, which
// the switch near the end carries out.
void VelmoraStudio::OnRecordMenu(wxCommandEvent& event) {
  if (!recordMenu_) return;
  const wxMenuItem* chosen = recordMenu_->FindItem(event.GetId());
  if (!chosen) {
    // No item: the timer choices follow the settings.
    const RecordTimerItem choice =
        RecordTimerChoice(settings_.loggingUseTimer, settings_.loggingTimerSeconds);
    // The menu must hold more than seven entries before position 7 may be looked up.
    if (recordMenu_->GetMenuItemCount() <= kRecordCustomPosition) return;
    if (choice.position == static_cast<int>(kRecordCustomPosition))
      recordMenu_->FindItemByPosition(kRecordCustomPosition)->SetItemLabel(choice.customLabel);
    recordMenu_->FindItemByPosition(static_cast<size_t>(choice.position))->Check();
    return;
  }
  RecordMenuAction action = RecordMenuChoice(chosen->GetItemLabelText());
  // Items are told apart by pointer here, because the custom item's label changes with the chosen
  // time and cannot identify it.
  if (recordMenu_->FindItemByPosition(kRecordCustomPosition) == chosen) {
    // The custom item asks how long to record, offering the time it holds.
    const int32_t shown = settings_.loggingTimerSeconds > 0 ? settings_.loggingTimerSeconds : 30;
    const wxString answer = Prompter::AskText("Record for how long? (hours:minutes:seconds)",
                                              "Custom recording time", Hms(shown));
    const std::optional<int32_t> seconds = ReadRecordingTime(answer);
    if (!seconds) {
      // Cancelled or unreadable: the items show the timer as it was.
      if (!answer.empty())
        AddStatusMessage(0, wxString::Format("Not a recording time: %s", answer));
      // wxID_NONE belongs to no item, so this nested call takes the refresh branch and returns
      // there. It puts the check mark back where the settings say, undoing the mark the click
      // moved.
      wxCommandEvent refresh(wxEVT_MENU, wxID_NONE);
      OnRecordMenu(refresh);
      return;
    }
    // Replaces whatever the label was read as, so the typed time goes through the same SetTimer
    // case as the fixed choices.
    action = {RecordMenuAction::Kind::SetTimer, true, *seconds};
    wxMenuItem* custom = recordMenu_->FindItemByPosition(kRecordCustomPosition);
    custom->SetItemLabel(wxString::Format("Custom (%s)", Hms(*seconds)));
    custom->Check();
  }
  switch (action.kind) {
    case RecordMenuAction::Kind::ShowFilePage:
    case RecordMenuAction::Kind::ShowFlashPage:
      if (auto& logging = GetLoggingDialog())
        logging->ShowTab(action.kind == RecordMenuAction::Kind::ShowFilePage ? 0 : 1);
      break;
    case RecordMenuAction::Kind::SetTimer:
      settings_.loggingUseTimer = action.useTimer;
      // With the timer switched off the last duration stays in the settings, and the custom prompt
      // can offer it again later.
      if (action.useTimer) settings_.loggingTimerSeconds = action.timerSeconds;
      break;
  }
  UpdateToolbar();
  if (auto& logging = GetLoggingDialog()) logging->LoadLoggingSettings();
}

// The timer starts for whichever port is given, but the display follows the selected port, so a
// start on another port leaves it alone.
void VelmoraStudio::StartFileLogTimer(const wxString& port, int64_t seconds) {
  loggingCountdowns_.StartFileLog(port, seconds);
  if (port == selectedPort_) ShowCountdown(static_cast<int32_t>(seconds));
}

bool VelmoraStudio::StopFileLogTimer(const wxString& port, bool forget) {
  if (!loggingCountdowns_.StopFileLog(port, forget)) return false;
  ShowCountdown(-1);
  return true;
}

// A broadcast start can replace timers already running, which are named in one message before the
// new timer is announced. A start for a single node reports only whether its own timer was started
// or restarted. Both end by giving the logging dialog the new time.
void VelmoraStudio::StartFlashLogTimer(const wxString& port, uint32_t node, int64_t seconds) {
  const LoggingCountdowns::FlashStart start = loggingCountdowns_.StartFlashLog(port, node, seconds);
  if (node == LoggingCountdowns::kBroadcast) {
    if (!start.replaced.empty()) {
      wxString names;
      for (const FlashTimerKey& key : start.replaced) {
        if (!names.empty()) names += ", ";
        names += key.node == LoggingCountdowns::kBroadcast ? wxString("broadcast")
                                                           : GetNodeName(key.node, port, false);
      }
      AddStatusMessage(3, "Flash log timer canceled for:" + names);
    }
    AddStatusMessage(3, "Flash log timer started for broadcast with " + Hms(seconds) + ".");
  } else {
    AddStatusMessage(3, wxString::Format("Flash log timer %s for %s with %s.",
                                         start.restarted ? "restarted" : "started",
                                         GetNodeName(node, port, false), Hms(seconds)));
  }
  if (auto& logging = GetLoggingDialog()) logging->UpdateFlashTimer(port, node, seconds);
}

// Reports each timer the countdowns say they cancelled, so a call that matches none is silent. A
// remaining time of 0 tells the logging dialog that the timer is gone.
void VelmoraStudio::CancelFlashLogTimer(const wxString& port, int64_t node) {
  for (const FlashTimerKey& key : loggingCountdowns_.CancelFlashLog(port, node)) {
    AddStatusMessage(3, "Flash log timer canceled for " + GetNodeName(key.node, port, false) + ".");
    if (auto& logging = GetLoggingDialog()) logging->UpdateFlashTimer(key.port, key.node, 0);
  }
}

// One step moves the countdowns on and returns what is due; the rest of the method only acts on
// that result. Calling it more than once a second would make the timers run fast.
void VelmoraStudio::RunCountdowns() {
  const CountdownStep step = loggingCountdowns_.Step(storeCountdowns_, selectedPort_);
  // The entry is captured by value because the deferred call runs after this method has returned
  // and its local step is gone.
  for (const StoreConfigCountdown& due : step.storeDue)
    CallAfter([this, due] { SendConfigStore(due.node, due.port); });
  // The text is set on every step, so once no seconds are left the empty string clears the last
  // "Storing settings" message.
  if (auto& sensor = GetSensorConfigDialog()) {
    sensor->SetStoreConfigMessage(
        step.storeSeconds > 0
            ? wxString::Format("Storing settings permanently in %us...", step.storeSeconds)
            : wxString());
  }

  ShowCountdown(step.countdown);
  for (const wxString& port : step.fileExpired) {
    // The stop finds its timer still pending and reports why it stopped.
    if (auto& logging = GetLoggingDialog()) logging->StartStopFileLogging(port, false, 2);
    loggingCountdowns_.StopFileLog(port, true);
  }

  for (const FlashTimerLeft& timer : step.flash) {
    if (auto& logging = GetLoggingDialog())
      logging->UpdateFlashTimer(timer.key.port, timer.key.node, timer.left);
    // A timer with time left only refreshes the dialog. At 0 it falls through: the node is told to
    // stop logging and the end is reported.
    if (timer.left >= 1) continue;
    SendLoggingStop(timer.key.node, timer.key.port);
    AddStatusMessage(3, "Flash log timer finished for " +
                            (timer.key.node == LoggingCountdowns::kBroadcast
                                 ? wxString("broadcast.")
                                 : GetNodeName(timer.key.node, timer.key.port, false)));
  }
}
