/*
 * Runs the scheduler dialog: a radio button picks a command and its parameter page, Send turns the
 * fields into a request for the chosen node, and requests and replies are appended to one output
 * control. The radio buttons and SchedulerCommandTable share an index, as do the rows of the node
 * choice and nodeIDs_, so each pair must change together. Handlers look their controls up afresh
 * on each call and give up if the lookup is incomplete. Sending, the selected port and status
 * messages all go through frame_.
 */
#include "wx/SchedulerWindow.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/scheduler/SchedulerLayout.h"
#include "wx/scheduler/SchedulerRequests.h"
#include "wx/shell/NodeNames.h"

namespace scheduler_controls = scheduler_layout;

namespace {

// The name is a string_view, which need not end in a null character, so its length is passed
// along.
int SchedulerControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

}  // namespace

// The frame must not be null: it is used at once for the parent window. If the layout cannot be
// loaded, a bare dialog is created instead; it has no command buttons, so the loop below reports
// that and stops.
SchedulerWindow::SchedulerWindow(std::unique_ptr<SchedulerFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  if (!wxXmlResource::Get()->LoadDialog(this, parent, scheduler_controls::kObject))
    Create(parent, wxID_ANY, "Scheduler");
  BindFirstShowFit(this, {});
  const auto& commands = SchedulerCommandTable();
  // The table must have exactly as many entries as buttons_: this loop writes by the table's size,
  // while later loops read the table by the size of buttons_.
  for (size_t i = 0; i < commands.size(); ++i) {
    // A control that is absent or is not a radio button ends up null here.
    buttons_[i] =
        dynamic_cast<wxRadioButton*>(FindWindow(wxXmlResource::GetXRCID(commands[i].button)));
  }
  // The first missing button ends the constructor, which leaves Send, Clear and Close unbound.
  // Past this loop every entry of buttons_ is set, so buttons_[0] can be used below.
  for (wxRadioButton* button : buttons_) {
    if (!button) {
      Post(4, MissingControlText("SchedulerDialog", "Constructor"));
      return;
    }
    button->Bind(wxEVT_RADIOBUTTON, &SchedulerWindow::OnCommandChoice, this);
  }
  Bind(wxEVT_BUTTON, &SchedulerWindow::OnButtonSend, this,
       SchedulerControlId(scheduler_controls::kSend));
  Bind(wxEVT_BUTTON, &SchedulerWindow::OnButtonClear, this,
       SchedulerControlId(scheduler_controls::kClear));
  Bind(
      wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); },
      SchedulerControlId(scheduler_controls::kClose));
  // Opens with the first command (add a timed event) and its page.
  wxCommandEvent first(wxEVT_RADIOBUTTON, buttons_[0]->GetId());
  // Called directly, since no click has happened yet; the event only has to carry the button's id.
  OnCommandChoice(first);
}

void SchedulerWindow::Post(int level, const wxString& text) {
  if (frame_) frame_->AddStatusMessage(level, text);
}

// Sets every button rather than relying on the toolkit, because the constructor's call comes
// without a click. SetValue sends no event, so this does not call itself. An id that matches no
// button clears them all and leaves the page as it was.
void SchedulerWindow::OnCommandChoice(wxCommandEvent& event) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* book = look.Find<wxSimplebook>(scheduler_controls::kBook);
  if (!look.Complete("OnCommandChoice")) return;
  int page = -1;
  const auto& commands = SchedulerCommandTable();
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (!buttons_[i]) continue;
    const bool chosen = buttons_[i]->GetId() == event.GetId();
    buttons_[i]->SetValue(chosen);
    if (chosen) page = commands[i].page;
  }
  if (page >= 0) book->SetSelection(static_cast<size_t>(page));
}

void SchedulerWindow::OnButtonSend(wxCommandEvent&) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* node = look.Find<wxChoice>(scheduler_controls::kNode);
  auto* output = look.Find<wxTextCtrl>(scheduler_controls::kOutput);
  auto* recurrence = look.Find<wxChoice>(scheduler_controls::kRecurrence);
  auto* interval = look.Find<wxTextCtrl>(scheduler_controls::kInterval);
  auto* first = look.Find<wxTextCtrl>(scheduler_controls::kFirstTimestamp);
  auto* last = look.Find<wxTextCtrl>(scheduler_controls::kLastTimestamp);
  auto* eventChannel = look.Find<wxTextCtrl>(scheduler_controls::kEventChannel);
  auto* mode = look.Find<wxChoice>(scheduler_controls::kOperatingMode);
  auto* timezone = look.Find<wxTextCtrl>(scheduler_controls::kTimeZone);
  auto* actionChannel = look.Find<wxTextCtrl>(scheduler_controls::kActionChannel);
  auto* preserve = look.Find<wxCheckBox>(scheduler_controls::kPreserveAction);
  auto* offset = look.Find<wxTextCtrl>(scheduler_controls::kTimeOffset);
  auto* address = look.Find<wxTextCtrl>(scheduler_controls::kAddress);
  auto* name = look.Find<wxTextCtrl>(scheduler_controls::kActionName);
  auto* action = look.Find<wxTextCtrl>(scheduler_controls::kActionData);
  auto* channel = look.Find<wxTextCtrl>(scheduler_controls::kChannel);
  if (!look.Complete("OnButtonSend")) return;

  // The selection is a row number; nodeIDs_ holds the node for each row.
  const uint32_t target = ChosenNode(node->GetSelection(), nodeIDs_);
  // All fields are read whatever the command, including those on pages not shown; the make
  // function of the chosen table entry gets the whole set.
  SchedulerFields fields;
  fields.recurrence = recurrence->GetSelection();
  fields.interval = interval->GetValue();
  fields.firstTimestamp = first->GetValue();
  fields.lastTimestamp = last->GetValue();
  fields.eventChannel = eventChannel->GetValue();
  fields.preserveAction = preserve->GetValue();
  fields.actionChannel = actionChannel->GetValue();
  fields.timeOffset = offset->GetValue();
  fields.address = address->GetValue();
  fields.name = name->GetValue();
  fields.action = action->GetValue();
  fields.channel = channel->GetValue();
  fields.operatingMode = mode->GetSelection();
  fields.timezone = timezone->GetValue();

  velmora::VelmoraCommands commands;
  const auto& table = SchedulerCommandTable();
  // OnCommandChoice leaves at most one button set; were there several, the last would win.
  for (size_t i = 0; i < buttons_.size(); ++i) {
    if (buttons_[i] && buttons_[i]->GetValue())
      commands = velmora::VelmoraCommands(table[i].make(fields));
  }
  // With no button set, or a request that holds no command, nothing is sent and the output stays
  // unchanged.
  if (!commands.GetCommand()) return;
  // An empty string means the command was accepted. Otherwise the output shows a fixed error line,
  // not the returned text.
  const wxString refusal = frame_->SendCommand(commands, target, frame_->GetSelectedPort());
  output->AppendText(refusal.empty() ? SchedulerSentText(commands)
                                     : wxString("Error sending command."));
  output->AppendText("\n\n");
}

void SchedulerWindow::OnButtonClear(wxCommandEvent&) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* output = look.Find<wxTextCtrl>(scheduler_controls::kOutput);
  if (!look.Complete("OnButtonClear")) return;
  output->Clear();
}

// Appends whatever arrives, without comparing it with the selected node or port.
void SchedulerWindow::OnCommandUpdate(std::shared_ptr<velmora::VelmoraCommands> commands) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* output = look.Find<wxTextCtrl>(scheduler_controls::kOutput);
  if (!look.Complete("OnCommandUpdate")) return;
  output->AppendText(SchedulerReceivedText(commands));
}

void SchedulerWindow::SerialUpdate() { UpdateNodeID(-1); }

// A removed node of the selected port loses just its row. Any other change on that port updates
// the choice, and so does node -1 on any port. Node 3 of a port that is not selected changes
// nothing.
void SchedulerWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const bool selected = port == frame_->GetSelectedPort();
  if (selected && node >= 0 && removed) {
    RemoveNodeID(node);
  } else if (selected || node == -1) {
    UpdateNodeID(node);
  }
}

void SchedulerWindow::UpdateNodeID(int node) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(scheduler_controls::kNode);
  if (!look.Complete("UpdateNodeID")) return;
  // The choice and nodeIDs_ are handed over together because row and id must keep matching.
  frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString());
}

// Expects a node of 0 or more, which NodeUpdate checks before the call. An id not in the list is
// ignored.
void SchedulerWindow::RemoveNodeID(int node) {
  ControlLookup look(this, "SchedulerDialog",
                     [this](int level, const wxString& text) { Post(level, text); });
  auto* choice = look.Find<wxChoice>(scheduler_controls::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  const auto it = std::find(nodeIDs_.begin(), nodeIDs_.end(), static_cast<uint32_t>(node));
  if (it == nodeIDs_.end()) return;
  // The row comes from the iterator, so it is deleted before erase invalidates it. With ids 5, 9
  // and 12, removing 9 deletes row 1 and leaves 5 and 12.
  choice->Delete(static_cast<unsigned>(it - nodeIDs_.begin()));
  nodeIDs_.erase(it);
}
