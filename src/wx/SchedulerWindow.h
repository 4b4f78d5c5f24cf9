// The scheduler dialog (expert mode): one command at a time to a node's
// scheduler (timed events, channel actions) or one of the node commands
// reboot, operating mode and time zone, and the text of what went out and
// what came back. The commands and their requests are SchedulerRequests';
// the layout object "SchedulerDialog" (scheduler_layout) gives the window.
//
// The main window creates it hidden on first use in expert mode and owns
// it; Close hides it, and replies keep being appended while it is hidden.
// It pairs no reply with a request.
//
// GUI thread only: library events arrive through the main window's posted
// calls.
#pragma once

#include <wx/dialog.h>

#include <memory>

#include <array>
#include <cstdint>
#include <vector>

#include "wx/SchedulerDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/scheduler/SchedulerFrame.h"

class VelmoraStudio;
class wxRadioButton;

class SchedulerWindow : public wxDialog, public SchedulerDialog {
public:
  explicit SchedulerWindow(std::unique_ptr<SchedulerFrame> frame);
  explicit SchedulerWindow(VelmoraStudio* window)
      : SchedulerWindow(MainWindowSchedulerFrame(window)) {}

  void SerialUpdate() override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void OnCommandUpdate(std::shared_ptr<velmora::VelmoraCommands> commands) override;

  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIDs_; }
  // The command buttons in command order (null where the layout has none).
  const std::array<wxRadioButton*, 16>& GetCommandButtons() const { return buttons_; }

private:
  void OnCommandChoice(wxCommandEvent& event);
  void OnButtonSend(wxCommandEvent& event);
  void OnButtonClear(wxCommandEvent& event);
  void UpdateNodeID(int node);
  void RemoveNodeID(int node);
  void Post(int level, const wxString& text);

  std::unique_ptr<SchedulerFrame> frame_;
  std::array<wxRadioButton*, 16> buttons_{};
  std::vector<uint32_t> nodeIDs_;
};
