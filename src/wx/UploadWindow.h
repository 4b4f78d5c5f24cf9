// The modeless flash upload dialog (expert mode): the user picks a node of
// the main window's selected port, the name the file gets on the node's
// flash (a short 8.3 name) and the local file; the library queues the upload,
// can stop it and reports its progress, which the dialog shows in its gauge
// and the main window's status list. An upload belongs to the library: it
// goes on while the dialog is hidden.
//
// The layout object "Upload" (upload_layout) gives the window; the main
// window owns the dialog (made on first use in expert mode); closing only
// hides it. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "wx/DialogFrame.h"
#include "wx/UploadDialog.h"
#include "wx/VelmoraStudioFrames.h"

class ControlLookup;
class VelmoraStudio;

class UploadWindow : public wxDialog, public UploadDialog {
public:
  explicit UploadWindow(std::unique_ptr<NodeDialogFrame> frame);
  explicit UploadWindow(VelmoraStudio* window) : UploadWindow(MainWindowNodeDialogFrame(window)) {}

  // From the main window.
  void SerialUpdate(const wxString& port) override;
  void NodeUpdate(const wxString& port, int node, bool removed) override;
  void OnProgressUpdate(const wxString& port, uint32_t node, int value,
                        const wxString& text) override;

  // The chosen node; 0xffff when none is chosen.
  uint32_t GetDestID();
  const std::vector<uint32_t>& GetNodeIDs() const { return nodeIDs_; }

private:
  // Lookups that report what they miss under this window's name.
  ControlLookup Lookup();
  void UpdateGUI();
  void UpdateNodeID(int node);
  void RemoveNodeID(int node);
  wxString NodeName(uint32_t node, const wxString& port);

  void OnClose(wxCloseEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnButtonUploadStart(wxCommandEvent& event);
  void OnButtonUploadStop(wxCommandEvent& event);
  void OnButtonUploadDest(wxCommandEvent& event);

  std::unique_ptr<NodeDialogFrame> frame_;
  std::vector<uint32_t> nodeIDs_;
};
