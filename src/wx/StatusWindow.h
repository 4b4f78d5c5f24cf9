// The node status window "Detailed Status Overview": twelve stacked time
// plots, one per status channel (battery, temperatures, external input,
// signal strength, sample loss, lost samples, charge, power, battery
// percentage, charge current), one curve per node column. Built in code.
//
// The main window makes it on first use (both user modes), keeps it until
// it closes and feeds it whether it is shown or not: the selected port's
// status samples and status answers, the once-a-second link statistics, gaps
// of a paused replay, and a replay analysis's whole sample set. Each curve
// takes at most one point a second (StatusPlotFeed); refitting waits while
// the window is hidden or iconized. The plot widget renders on its own
// thread, so every change of a curve's points is made under its data lock.
// GUI thread only; the main window outlives the window.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "wx/StatusDialog.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/status/StatusFrame.h"
#include "wx/status/StatusPlotFeed.h"

class GraphSpec;
class VelmoraStudio;
class mpFXYVector;
class mpWindow;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxIconizeEvent;
class wxMenu;
class wxPanel;
class wxSizeEvent;

class StatusWindow : public wxDialog, public StatusDialog, private StatusCurves {
public:
  explicit StatusWindow(std::unique_ptr<StatusFrame> frame);
  explicit StatusWindow(VelmoraStudio* window) : StatusWindow(MainWindowStatusFrame(window)) {}
  ~StatusWindow() override;

  // The main window's calls.
  void AddSample(uint32_t node, int64_t time, const velmora::Sample& sample) override;
  void AddSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) override;
  void AddAverageValue(uint32_t node, int64_t time, double value) override;
  void AddLinkStatistics(uint32_t node, int64_t time, uint32_t lost, double percent) override;
  void AddGap(uint32_t node, int64_t time) override;
  int64_t GetLastUpdate(uint32_t node) override;
  // Curves named by the node, until every plot has one at the column.
  void AddNode(int seriesIndex, uint32_t node) override;
  // Removes every curve and forgets the last updates; a node's points show
  // again once the main window gives it its column anew.
  void Clear() override;
  // Refits the plots to the span they share (while "Auto-Update Plots" is
  // checked); nothing while hidden or iconized.
  void UpdatePlots() override;
  void StoreAxisSettings() override;
  // Shows each curve as its node's shown flag says, in its node's colour.
  void UpdateColours() override;
  void UpdateAxisLabels() override;

  // The user's actions.
  void OnSendRequest(wxCommandEvent& event);
  void OnPlots(wxCommandEvent& event);
  void OnPlotMenu(wxCommandEvent& event);
  // Empties the curves; they stay, and new points show at once.
  void OnClear(wxCommandEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnIconize(wxIconizeEvent& event);

  const std::vector<mpWindow*>& GetPlots() const { return plots_; }
  // Curve `column` of plot `plot`; null when there is none.
  mpFXYVector* GetCurve(unsigned plot, size_t column) const;
  wxMenu* GetPlotsMenu() const { return plotsMenu_.get(); }
  wxCheckBox* GetAutoUpdateCheck() const { return autoUpdateCheck_; }
  wxCheckBox* GetRawDataCheck() const { return rawDataCheck_; }
  wxButton* GetPlotsButton() const { return plotsButton_; }
  // How the plot menu pops up (the toolkit's popup unless set; tests
  // record instead).
  using MenuPopup = std::function<void(wxMenu& menu, const wxPoint& at)>;
  void SetMenuPopup(MenuPopup popup) { menuPopup_ = std::move(popup); }

private:
  int Column(uint32_t node) override;
  void AddPoint(unsigned plot, int column, int64_t time, double value) override;
  void CreatePlot(unsigned index);
  bool RawData() const;

  std::unique_ptr<StatusFrame> frame_;
  wxCheckBox* autoUpdateCheck_ = nullptr;
  wxCheckBox* rawDataCheck_ = nullptr;
  wxButton* plotsButton_ = nullptr;
  wxPanel* plotPanel_ = nullptr;
  wxBoxSizer* plotSizer_ = nullptr;
  std::shared_ptr<wxMenu> plotsMenu_;
  bool minimized_ = false;
  StatusPlotFeed feed_;
  std::vector<mpWindow*> plots_;
  std::vector<std::vector<mpFXYVector*>> series_;
  MenuPopup menuPopup_;
};
