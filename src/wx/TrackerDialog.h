// The 3D tracker window as the main window reaches it: the operations the
// window calls, through the dialog registry's getter. The window
// (TrackerWindow) implements them.
#pragma once

#include <wx/string.h>

#include "wx/DialogEvents.h"

namespace velmora {
struct Sample;
}

class TrackerDialog : public DialogEvents {
public:
  virtual ~TrackerDialog() = default;
  virtual void OnSerialUpdate() = 0;
  virtual void OnNodeUpdate(const wxString& port, int node, bool removed) = 0;
  // Each node's newest valid sample of a plot tick, then Update once.
  virtual void UpdateNode(int node, const velmora::Sample& sample) = 0;
  virtual void Update() = 0;
  // The tracker settings or node colours changed.
  virtual void UpdateSettings() = 0;
  virtual void SaveGeometry() = 0;
  // "menu_view_tracker": shows and raises the window.
  virtual void ShowTracker() = 0;
  // The events of the main window it follows.
  void PortUpdated(const wxString&, bool, bool) override { OnSerialUpdate(); }
  void NodeListUpdated(const wxString& port, int node, bool removed) override {
    OnNodeUpdate(port, node, removed);
  }
};
