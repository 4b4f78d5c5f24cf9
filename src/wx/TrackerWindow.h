// The modeless tracker window: the live orientation of the nodes of the main
// window's selected port in the 3D view (BasicGLPane), a node choice (all
// nodes, which stays chosen as nodes join, or one), a view choice, a zoom slider, one node's roll,
// pitch and yaw, and buttons to restart the orientation filters, sort or hide nodes and close.
// Closing hides it after saving its geometry into the settings; it lives as long as the main
// window. The 3D view is made at the first show when the display offers an OpenGL format; until
// then every 3D call is skipped.
//
// GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wx/TrackerDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/tracker/TrackerFrame.h"

class BasicGLPane;
class VelmoraStudio;
class wxChoice;
class wxCloseEvent;
class wxShowEvent;

class TrackerWindow : public wxDialog, public TrackerDialog {
public:
  explicit TrackerWindow(std::unique_ptr<TrackerFrame> frame);
  explicit TrackerWindow(VelmoraStudio* window) : TrackerWindow(MainWindowTrackerFrame(window)) {}
  ~TrackerWindow() override;

  void OnSerialUpdate() override;
  void OnNodeUpdate(const wxString& port, int node, bool removed) override;
  void UpdateNode(int node, const velmora::Sample& sample) override;
  // Marks the angles text for the next tick and repaints the 3D view; does
  // not flush pending paints as the toolkit's Update would.
  void Update() override;
  void UpdateSettings() override;
  void SaveGeometry() override;
  void ShowTracker() override;

  // The key of the node choice's selection; 0 for all nodes.
  uint32_t GetNodeID();
  BasicGLPane* GetPane() const { return pane_; }
  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIDs_; }

private:
  void InitializeTooltips();
  void Init();
  void OnShow(wxShowEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnButtonReset(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonOrder(wxCommandEvent& event);
  void OnChangeNode(wxCommandEvent& event);
  void OnChangeView(wxCommandEvent& event);
  void OnSliderZoom(wxCommandEvent& event);
  void UpdateNodeID(int node);
  void RemoveNodeID(int node);
  void UpdateBackgroundColour(const wxColour& colour);
  void Unavailable(const wxString& operation);

  std::unique_ptr<TrackerFrame> frame_;
  BasicGLPane* pane_ = nullptr;
  bool updateAngles_ = false;
  std::vector<uint32_t> nodeIDs_;
};
