// The preferences window: the display, plot, node, orientation, tracker,
// body, spectrum and diagnostics settings of the GUI settings record. Edits
// stay in the controls until Apply hands them to the main window's setters
// and the library; Close, and closing the window, hide it and show the stored
// values again. The register button registers the file types at once.
//
// This file holds the shell (pages, Apply and revert cycle, tool tips, the
// missing-control reports "Preferences: <operation> resource unavailable")
// and every group (Global, Graph, nodes, orientation, tracker, spectra, body,
// Advanced); the
// parameter dialogs it opens are its children. Default mode deletes the "Body" and
// "Advanced" pages at construction and never runs their steps.
//
// Made once by the main window's registry; GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <wx/colour.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "wx/BodySettings.h"
#include "wx/PreferencesDialog.h"

class ControlLookup;
class OrientationParametersDialog;
class PDRParametersDialog;
class PreferencesFrame;
class VelmoraStudio;

class PreferencesWindow : public wxDialog, public PreferencesDialog {
public:
  explicit PreferencesWindow(std::unique_ptr<PreferencesFrame> frame);
  explicit PreferencesWindow(VelmoraStudio* window);
  ~PreferencesWindow() override;

  void ShowTab(const wxString& page) override;
  void RevertAll() override;
  void FillNodeBox() override;
  // Whether the custom model file may be used: messages for one that cannot
  // be opened, is too large or has faces the view cannot read (red field).
  bool ValidateCustomObject(const wxString& path);

  // The dead-reckoning parameters dialog, once opened; for tests.
  PDRParametersDialog* GetPDRParametersDialog() const { return pdrParameters_; }
  OrientationParametersDialog* GetOrientationParametersDialog() const {
    return orientationParameters_;
  }

private:
  void Initialize();
  void InitializeTooltips();
  void RemoveTab(const wxString& title);
  void ApplyGlobal();
  void RevertGlobal();
  void ApplyGraph();
  void RevertGraph();
  void ApplyNodes();
  void RevertNodes();
  void ApplyTracker();
  void RevertTracker();
  void ApplyBody();
  void RevertBody();
  void ApplyOrientation();
  void RevertOrientation();
  void ApplyFFT();
  void RevertFFT();
  void ApplyAdvanced();
  void RevertAdvanced();
  bool Expert() const;

  void OnShow(wxShowEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnButtonApply(wxCommandEvent& event);
  void OnButtonClose(wxCommandEvent& event);
  void OnSliderUpdateSpeed(wxCommandEvent& event);
  void OnSliderDownSampling(wxCommandEvent& event);
  void OnButtonRegisterExt(wxCommandEvent& event);
  void OnPDRParameters(wxCommandEvent& event);
  void OnOrientationParameters(wxCommandEvent& event);
  void OnCheckCustomObj(wxCommandEvent& event);
  void OnButtonSelectFile(wxCommandEvent& event);
  void OnResetTrackerBackground(wxCommandEvent& event);
  void OnChoiceBodyPart(wxCommandEvent& event);
  void OnDefaultBodyPart(wxCommandEvent& event);
  void OnChoiceNode(wxCommandEvent& event);
  void OnNodeDescription(wxCommandEvent& event);
  void OnSelectColour(wxCommandEvent& event);
  void OnResetDescription(wxCommandEvent& event);
  void OnResetColour(wxCommandEvent& event);
  void OnResetAll(wxCommandEvent& event);
  // The addressing ID of the chosen node; none without one.
  std::optional<uint64_t> ChosenNode(const class wxChoice& choice) const;
  // Lookups that report as "Preferences: <operation>" (the constructor's as
  // "PreferencesDialog: Constructor").
  ControlLookup Lookup(const char* owner = "Preferences");

  std::unique_ptr<PreferencesFrame> frame_;
  bool firstShow_ = true;
  // Children: they go with the window.
  PDRParametersDialog* pdrParameters_ = nullptr;
  OrientationParametersDialog* orientationParameters_ = nullptr;
  // The node choice's addressing IDs, one per entry in its order; the edits
  // of each node waiting for Apply.
  std::vector<uint64_t> nodeKeys_;
  std::map<uint64_t, wxColour> pendingColours_;
  std::map<uint64_t, wxString> pendingDescriptions_;
  // Body segments' values edited and not reverted, and the segment the body
  // controls show (-1 none).
  std::map<int, BodySettings> pendingBody_;
  int shownBodyPart_ = -1;
};
