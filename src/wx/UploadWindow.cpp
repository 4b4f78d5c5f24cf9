/*
 * Connects the upload dialog's controls to the library's flash upload calls and keeps them in step
 * with the main window's selected port. Port and node events end in UpdateNodeID or RemoveNodeID,
 * which maintain the node choice and nodeIDs_ as parallel lists; GetDestID turns the selected
 * index back into a node key through that vector. The start and stop handlers act on that key, and
 * UpdateGUI derives the enabled controls from what the library reports as active. Methods that
 * touch controls look them up first and return early when one is missing.
 */
#include "wx/UploadWindow.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <utility>

#include "dll/VelmoraLongOps.h"
#include "wx/ControlLookup.h"
#include "wx/DialogFit.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/upload/UploadLayout.h"
#include "wx/upload/UploadRules.h"

namespace up_layout = upload_layout;

namespace {

int UploadControlId(const XrcControl& control) {
  return wxXmlResource::GetXRCID(wxString(control.name.data(), control.name.size()));
}

// Returned by GetDestID in place of a node key when nothing usable is chosen; OnButtonUploadStart
// tests for it before it calls the library.
constexpr uint32_t kUploadNoNode = 0xffff;

}  // namespace

bool UploadDialog::IsUploadActive() { return !velmora::UploadFlashGetActive(L"", 0).empty(); }

UploadWindow::UploadWindow(std::unique_ptr<NodeDialogFrame> frame) : frame_(std::move(frame)) {
  wxWindow* parent = frame_->Window();
  // When the layout cannot be loaded, a bare window is created instead. It holds none of the
  // controls, so the constructor then returns before it binds a handler or fills a field.
  if (!wxXmlResource::Get()->LoadDialog(this, parent, up_layout::kObject))
    Create(parent, wxID_ANY, "Upload");
  ControlLookup look(this, "UploadDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
  auto* flashName = look.Find<wxTextCtrl>(up_layout::kFlashName);
  auto* source = look.Find<wxTextCtrl>(up_layout::kSource);
  auto* progress = look.Find<wxGauge>(up_layout::kProgress);
  if (!look.Complete("Constructor")) return;
  BindFirstShowFit(this, {});
  Bind(wxEVT_CLOSE_WINDOW, &UploadWindow::OnClose, this);
  Bind(wxEVT_BUTTON, &UploadWindow::OnButtonClose, this, UploadControlId(up_layout::kClose));
  Bind(wxEVT_BUTTON, &UploadWindow::OnButtonUploadStart, this, UploadControlId(up_layout::kStart));
  Bind(wxEVT_BUTTON, &UploadWindow::OnButtonUploadStop, this, UploadControlId(up_layout::kStop));
  Bind(wxEVT_BUTTON, &UploadWindow::OnButtonUploadDest, this,
       UploadControlId(up_layout::kSourceButton));
  // The flash name comes from the last start attempt that passed the checks, the source path from
  // that attempt or from a later pick in the file dialog.
  flashName->SetValue(frame_->GetSettings().uploadFlashfile);
  source->SetValue(frame_->GetSettings().uploadSourcefile);
  progress->SetValue(0);
}

ControlLookup UploadWindow::Lookup() {
  return ControlLookup(this, "UploadDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
}

wxString UploadWindow::NodeName(uint32_t node, const wxString& port) {
  return frame_->GetNodeName(node, port, false);
}

void UploadWindow::OnButtonClose(wxCommandEvent&) { Hide(); }

void UploadWindow::OnClose(wxCloseEvent&) {
  // Not passed on: the dialog is never destroyed by closing, and the
  // uploads go on.
  wxCommandEvent close;
  OnButtonClose(close);
}

void UploadWindow::OnButtonUploadDest(wxCommandEvent&) {
  ControlLookup look = Lookup();
  auto* source = look.Find<wxTextCtrl>(up_layout::kSource);
  if (!look.Complete("OnButtonUploadDest")) return;
  // The path in the box is split so that the file dialog opens in its folder with its name
  // proposed.
  const wxFileName current(source->GetValue());
  const wxString chosen =
      Prompter::AskOpenPath(this, "Open file...", current.GetPath(), current.GetFullName(),
                            "All Files (*.*)|*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  // An empty answer leaves the box and the settings alone. A picked path is made absolute, so it
  // no longer depends on the working directory, and is stored at once, before any upload starts.
  if (!chosen.empty()) {
    wxFileName file(chosen);
    file.MakeAbsolute();
    frame_->GetSettings().uploadSourcefile = file.GetFullPath();
    source->SetValue(file.GetFullPath());
  }
  UpdateGUI();
}

void UploadWindow::OnButtonUploadStart(wxCommandEvent&) {
  ControlLookup look(this, "UploadDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
  auto* flashName = look.Find<wxTextCtrl>(up_layout::kFlashName);
  auto* source = look.Find<wxTextCtrl>(up_layout::kSource);
  auto* progress = look.Find<wxGauge>(up_layout::kProgress);
  if (!look.Complete("OnButtonUploadStart")) return;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  const wxString name = flashName->GetValue();
  const wxString local = source->GetValue();
  // An incomplete form ends here without a message; only a badly formed flash name is reported.
  if (port.empty() || node == kUploadNoNode || name.empty() || local.empty()) return;
  if (!IsShortFlashName(name)) {
    frame_->AddStatusMessage(0, "Invalid flash name, use 8.3 (short name) format.");
    return;
  }
  // A name already queued or running for the node is not started again.
  const auto active = velmora::UploadFlashGetActive(port.ToStdWstring(), node);
  if (std::find(active.begin(), active.end(), name.ToStdWstring()) != active.end()) return;
  // Stored before the start call because OnButtonUploadStop takes the name from this setting, not
  // from the text box.
  frame_->GetSettings().uploadFlashfile = name;
  frame_->GetSettings().uploadSourcefile = local;
  progress->SetValue(0);
  if (!velmora::UploadFlashStart(port.ToStdWstring(), node, name.ToStdWstring(),
                                 local.ToStdWstring())) {
    frame_->AddStatusMessage(
        0, wxString::Format("Error starting upload of '%s' on %s.", name, NodeName(node, port)));
  }
  // Runs after success and failure alike: UpdateGUI asks the library again, so the buttons follow
  // what it really has active.
  UpdateGUI();
}

void UploadWindow::OnButtonUploadStop(wxCommandEvent&) {
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  // The upload started last from here, whatever the name box shows now.
  const wxString name = frame_->GetSettings().uploadFlashfile;
  if (!velmora::UploadFlashStop(port.ToStdWstring(), node, name.ToStdWstring())) {
    frame_->AddStatusMessage(
        0, wxString::Format("Error stopping upload of '%s' on %s.", name, NodeName(node, port)));
  }
  UpdateGUI();
}

// Reports are not filtered by the selected port or node; both serve only to name the node in the
// status message.
void UploadWindow::OnProgressUpdate(const wxString& port, uint32_t node, int value,
                                    const wxString& text) {
  ControlLookup look = Lookup();
  auto* progress = look.Find<wxGauge>(up_layout::kProgress);
  if (!look.Complete("OnProgressUpdate")) return;
  const UploadProgressText parts = SplitUploadProgress(text);
  // A text that yields no local file name changes neither the status list nor the gauge.
  if (parts.localFile.empty()) return;
  // A report that gives a state message also has the enabled controls derived again; one without
  // it can only move the gauge.
  if (const auto message = UploadStateMessageFor(parts, NodeName(node, port))) {
    frame_->AddStatusMessage(message->level, message->text);
    UpdateGUI();
  }
  // A value of -1 leaves the gauge where it is. Others are clamped: with a range of 100, 130 shows
  // as 100 and -5 as 0.
  if (value != -1) progress->SetValue(std::clamp(value, 0, progress->GetRange()));
}

void UploadWindow::UpdateGUI() {
  ControlLookup look(this, "UploadDialog", [this](int level, const wxString& text) {
    frame_->AddStatusMessage(level, text);
  });
  auto* choice = look.Find<wxChoice>(up_layout::kNode);
  auto* flashName = look.Find<wxTextCtrl>(up_layout::kFlashName);
  auto* sourceButton = look.Find<wxButton>(up_layout::kSourceButton);
  auto* start = look.Find<wxButton>(up_layout::kStart);
  auto* stop = look.Find<wxButton>(up_layout::kStop);
  if (!look.Complete("UpdateGUI")) return;
  const wxString port = frame_->GetSelectedPort();
  const uint32_t node = GetDestID();
  const bool busy = !velmora::UploadFlashGetActive(port.ToStdWstring(), node).empty();
  const auto& states = frame_->GetSettings().portStates;
  // A port without an entry counts as not open, just like one whose state is other than 2.
  const auto state = states.find(port);
  const bool open = state != states.end() && state->second == 2;
  // The choice is locked during an upload because OnButtonUploadStop reads the node from it;
  // another selection would aim the stop at the wrong node.
  choice->Enable(open && choice->GetCount() > 0 && choice->GetSelection() != wxNOT_FOUND && !busy);
  flashName->Enable(!busy);
  sourceButton->Enable(!busy);
  // Depends on busy alone; a missing port, node or name is caught in OnButtonUploadStart.
  start->Enable(!busy);
  stop->Enable(busy);
}

uint32_t UploadWindow::GetDestID() {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(up_layout::kNode);
  if (!look.Complete("GetDestID")) return kUploadNoNode;
  const int selection = choice->GetSelection();
  // The sign is tested first, since casting wxNOT_FOUND (-1) to size_t would give a huge index.
  // With nodeIDs_ {3, 7}, selection 1 gives 7, while -1 or 2 gives 0xffff.
  if (selection < 0 || static_cast<size_t>(selection) >= nodeIDs_.size()) return kUploadNoNode;
  return nodeIDs_[static_cast<size_t>(selection)];
}

void UploadWindow::NodeUpdate(const wxString& port, int node, bool removed) {
  const wxString& selected = frame_->GetSelectedPort();
  // Only a removal on the selected port with a real node number deletes a single entry. A node of
  // -1 goes to UpdateNodeID whatever the port, even with removed set; node 5 of another port is
  // ignored.
  if (port == selected && node >= 0 && removed) {
    RemoveNodeID(node);
  } else if (port == selected || node == -1) {
    UpdateNodeID(node);
  }
}

void UploadWindow::SerialUpdate(const wxString& port) {
  if (port == frame_->GetSelectedPort()) UpdateNodeID(-1);
}

void UploadWindow::UpdateNodeID(int node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(up_layout::kNode);
  if (!look.Complete("UpdateNodeID")) return;
  // Both lists go to the frame in one call, because GetDestID relies on entry i of the choice
  // belonging to nodeIDs_[i].
  frame_->UpdateNodeChoice(choice, nodeIDs_, node, wxString());
  UpdateGUI();
}

void UploadWindow::RemoveNodeID(int node) {
  ControlLookup look = Lookup();
  auto* choice = look.Find<wxChoice>(up_layout::kNode);
  if (!look.Complete("RemoveNodeID")) return;
  // An unknown node leaves both lists as they are. Otherwise the same index goes from both: with
  // {3, 7, 9}, removing 7 deletes entry 1 and leaves {3, 9}. The index is taken before erase,
  // which invalidates the iterator.
  const auto it = std::find(nodeIDs_.begin(), nodeIDs_.end(), static_cast<uint32_t>(node));
  if (it == nodeIDs_.end()) return;
  choice->Delete(static_cast<unsigned>(it - nodeIDs_.begin()));
  nodeIDs_.erase(it);
}
