// The small modeless window between five commands of the main window and the
// nodes: it names the action (clear, store or re-store the sensor
// configuration, request the device status, power down), lists the nodes of
// the selected port with a box each, and on Yes has the main window send the
// action to the checked nodes, or to all by one broadcast. It sends nothing
// itself. Unchecked boxes are remembered by node across rebuilds of the list
// until a port reports that it is not open.
//
// The layout object "NodeConfirm" (node_confirm_layout) gives the window;
// the node list is made in code. The main window owns it (made at start-up
// in both user modes); Yes and No only hide it. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wx/NodeConfirm.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/nodeconfirm/NodeConfirmFrame.h"
#include "wx/nodeconfirm/NodeConfirmRules.h"

class ControlLookup;
class VelmoraStudio;
class wxCheckedListCtrl;

class NodeConfirmWindow : public wxDialog, public NodeConfirm {
public:
  // No action until the main window sets one.
  static constexpr int kNoAction = 5;

  explicit NodeConfirmWindow(std::unique_ptr<NodeConfirmFrame> frame);
  explicit NodeConfirmWindow(VelmoraStudio* window)
      : NodeConfirmWindow(MainWindowNodeConfirmFrame(window)) {}

  // From the main window.
  void SerialUpdate(bool open) override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void SetConfirmAction(int action) override;

  // The nodes a confirmed command goes to.
  std::vector<uint16_t> GetNodeIDs();
  void OnCheckBroadcast(wxCommandEvent& event);
  void OnButtonYes(wxCommandEvent& event);
  int GetConfirmAction() const { return action_; }
  wxCheckedListCtrl* GetNodeList() const { return list_; }
  const NodeConfirmChecks& GetRememberedChecks() const { return checks_; }

private:
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();
  // remember: the rows' check states are kept before the list changes.
  void UpdateNodeID(int node, bool remember = true);
  void RemoveNodeID(int node);
  void SetRowKey(long row, uint16_t node);
  std::vector<NodeConfirmRow> Rows() const;
  void InitializeTooltips();

  std::unique_ptr<NodeConfirmFrame> frame_;
  wxCheckedListCtrl* list_ = nullptr;
  int action_ = kNoAction;
  NodeConfirmChecks checks_;
};
