// The main window's plot area, GUI timer, spectra and battery handling with
// recording dialogs in the registry's place: the grid and its labels and
// limits, series indices, how samples land in the curves, zoom, the
// once-a-second link statistics with a hand-driven clock, and status and
// GNSS samples; then end to end, a simulated gateway streaming at 100 Hz on
// the external pipe into the plots.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/slider.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "data/DataBuffer.h"
#include "data/DeviceInfo.h"
#include "data/TransformSample.h"
#include "data/config/AccelConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/Velmora.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/FFTHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/SampleMessages.h"
#include "support/SimulatedGateway.h"
#include "wx/LayoutLookup.h"
#include "wx/LoggingDialog.h"
#include "wx/MapDialog.h"
#include "wx/ReplayDialog.h"
#include "wx/StatusDialog.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioFrames.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/gui/GuiShellFixture.h"
#include "wx/shell/MainFrameLayout.h"

namespace velmora::plot_area_test {

using gui_shell_fixture::GuiShell;
using Lines = std::vector<std::string>;

std::string Number(double value) {
  if (std::isnan(value)) return "nan";
  std::ostringstream text;
  text << value;
  return text.str();
}

struct RecordingStatus : StatusDialog {
  Lines lines;
  std::map<uint32_t, int64_t> lastUpdate;
  void AddSample(uint32_t node, int64_t, const Sample& sample) override {
    lines.push_back("AddSample " + std::to_string(node) + " " +
                    std::to_string(sample.status.size()));
  }
  void AddSamples(const std::map<uint32_t, std::vector<Sample>>& samples) override {
    lines.push_back("AddSamples " + std::to_string(samples.size()));
  }
  void AddAverageValue(uint32_t node, int64_t time, double value) override {
    lines.push_back("AddAverageValue " + std::to_string(node) + " " + std::to_string(time) + " " +
                    Number(value));
  }
  void AddLinkStatistics(uint32_t node, int64_t time, uint32_t lost, double percent) override {
    lines.push_back("AddLinkStatistics " + std::to_string(node) + " " + std::to_string(time) + " " +
                    std::to_string(lost) + " " + Number(percent));
    if (!std::isnan(percent)) lastUpdate[node] = time;
  }
  void AddGap(uint32_t node, int64_t time) override {
    lines.push_back("AddGap " + std::to_string(node) + " " + std::to_string(time));
  }
  int64_t GetLastUpdate(uint32_t node) override {
    const auto it = lastUpdate.find(node);
    return it == lastUpdate.end() ? 0 : it->second;
  }
  void AddNode(int index, uint32_t node) override {
    lines.push_back("AddNode " + std::to_string(index) + " " + std::to_string(node));
  }
  void Clear() override { lines.push_back("Clear"); }
  void UpdatePlots() override {}
  void StoreAxisSettings() override {}
  void UpdateColours() override {}
  void UpdateAxisLabels() override {}
  Lines Take() { return std::exchange(lines, {}); }
};

struct RecordingMap : MapDialog {
  Lines lines;
  void AddGPSSample(const wxString& port, uint32_t node, const Sample&) override {
    lines.push_back("AddGPSSample " + port.utf8_string() + " " + std::to_string(node));
  }
  void AddGPSSamples(const std::map<uint32_t, std::vector<Sample>>&) override {
    lines.push_back("AddGPSSamples");
  }
  void ClearTracks() override { lines.push_back("ClearTracks"); }
  void RedrawTracks() override {}
  void SaveGeometry() override {}
  void UpdateTracks() override {}
  void AutoFitPDRPlot() override {}
  void AddNodeLayers(int, uint32_t) override {}
  void RemoveNodeLayers() override {}
  void SaveAxisLocks() override {}
  void UpdateNodeVisibility() override {}
  void UpdateAxisLabels() override {}
  void InitializePDR() override {}
};

struct RecordingReplay : ReplayDialog {
  wxString port;
  bool realTime = true;
  bool paused = false;
  std::map<uint32_t, DeviceInfo> records;
  wxString GetReplayPort() override { return port; }
  bool IsRealTime() override { return realTime; }
  bool IsPaused() override { return paused; }
  bool IsReplaying() override { return true; }
  void OnSerialUpdate(const wxString&, bool) override {}
  void OnProgressUpdate(const wxString&, int) override {}
  void OnButtonStart(wxCommandEvent&) override {}
  void OnButtonStop(wxCommandEvent&) override {}
  DeviceInfo GetDeviceInfo(uint32_t node) override {
    const auto it = records.find(node);
    return it == records.end() ? DeviceInfo() : it->second;
  }
};

struct RecordingLogging : LoggingDialog {
  void SerialUpdate(const wxString&, bool, bool) override {}
  void NodeUpdate(const wxString&, int, bool) override {}
  bool IsFlashLogging(const wxString&, uint32_t node) override { return node == 6; }
  void FlashLoggingUpdate(const wxString&, uint32_t, bool, bool, bool) override {}
  void UpdateFlashNode(const wxString&, uint32_t) override {}
  bool IsFileLogging(const wxString&) override { return false; }
  bool IsFileTimerActive(const wxString&) override { return false; }
  bool StartStopFileLogging(const wxString&, bool, int32_t) override { return false; }
  void ShowTab(unsigned) override {}
  void UpdateFlashTimer(const wxString&, uint32_t, int64_t) override {}
  void LoadLoggingSettings() override {}
  void InitToolbarAndBitmaps() override {}
};

DeviceInfo Identified(uint32_t number, bool gateway,
                      DeviceConnection connection = DeviceConnection::LogFile) {
  const auto hardware =
      gateway ? ServiceHardwareTypeID::AdvancedVelmoraGateway : ServiceHardwareTypeID::TarsynMini;
  ServiceResponseGetSerialNr serial;
  serial.serialNr = DeviceInfo::ToSerialNr(hardware, number);
  return DeviceInfo(0, connection, ServiceResponseGetVersion(hardware, ServiceRevisionTypeID::Rev0),
                    serial);
}

Sample Timed(double t) {
  Sample s;
  s.SetTimestamp(t, true);
  return s;
}

// The points of a curve; NaN y as "gap".
Lines Points(mpFXYVector* layer) {
  Lines points;
  if (!layer) return points;
  mpFXYLocker lock(layer);
  for (size_t i = 0; i < layer->GetSize(); ++i)
    points.push_back(Number(layer->GetX(i)) + ":" +
                     (std::isnan(layer->GetY(i)) ? "gap" : Number(layer->GetY(i))));
  return points;
}

class PlotArea : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    VelmoraStudio::SetDialogCreator<StatusDialog>([this](VelmoraStudio*) {
      auto dialog = std::make_shared<RecordingStatus>();
      status = dialog.get();
      return dialog;
    });
    VelmoraStudio::SetDialogCreator<MapDialog>([this](VelmoraStudio*) {
      auto dialog = std::make_shared<RecordingMap>();
      map = dialog.get();
      return dialog;
    });
    VelmoraStudio::SetDialogCreator<ReplayDialog>([this](VelmoraStudio*) {
      auto dialog = std::make_shared<RecordingReplay>();
      replay = dialog.get();
      replay->port = replayPort;
      replay->records = {{1, Identified(1, true)},
                         {5, Identified(5, false, DeviceConnection::Routed)},
                         {6, Identified(6, false)},
                         {7, Identified(7, false)}};
      return dialog;
    });
    VelmoraStudio::SetDialogCreator<LoggingDialog>(
        [](VelmoraStudio*) { return std::make_shared<RecordingLogging>(); });
  }
  void TearDown() override {
    GuiShell::TearDown();
    VelmoraStudio::SetDialogCreator<StatusDialog>({});
    VelmoraStudio::SetDialogCreator<MapDialog>({});
    VelmoraStudio::SetDialogCreator<ReplayDialog>({});
    VelmoraStudio::SetDialogCreator<LoggingDialog>({});
  }
  VelmoraStudio* StartIn(int mode) {
    const auto resources = gui_shell_fixture::StagedResources();
    MakeResources(&resources, nullptr);
    if (!Start({L"-n", L"-m", std::to_wstring(mode)})) return nullptr;
    return Window();
  }
  // Started with the replayed log selected and the graphs of `specs` in the
  // first plots, every plot shown.
  VelmoraStudio* StartOnReplay(const std::vector<GraphSpec>& specs) {
    VelmoraStudio* window = StartIn(0);
    if (!window) return nullptr;
    auto& settings = window->GetSettings();
    for (size_t i = 0; i < specs.size(); ++i) settings.plotSpecs[i] = specs[i];
    settings.plotHidden.assign(16, false);
    window->SelectPort(PortInfo{replayPort, "", 4, 0}, false);
    RunQueuedCalls();
    if (status) status->Take();
    return window;
  }
  wxSlider* Slider(const XrcControl& control) const {
    return FindLayoutControl<wxSlider>(Window(), control);
  }

  const wxString replayPort = "log:/home/u/logs/run.vmlog";
  RecordingStatus* status = nullptr;
  RecordingMap* map = nullptr;
  RecordingReplay* replay = nullptr;
};

const GraphSpec kAccelX(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::None);
const GraphSpec kRssi(ValueType::Status, 3, GroupFunction::None, ValueFunction::None);
const GraphSpec kBatteryVoltage(ValueType::Status, 0, GroupFunction::None, ValueFunction::None);
const GraphSpec kIma(ValueType::IMA, 0, GroupFunction::None, ValueFunction::None);
const GraphSpec kAccelSpectrum(ValueType::Acceleration, 0, GroupFunction::None, ValueFunction::FFT);

TEST_F(PlotArea, TheGridShowsEachGraphWithItsLabelModesAndLimits) {
  VelmoraStudio* window = StartOnReplay({kAccelX, kAccelSpectrum});
  ASSERT_NE(window, nullptr);
  const auto& plots = window->GetPlots();
  ASSERT_EQ(plots.size(), 16u);
  auto* container = FindLayoutControl<wxWindow>(window, main_frame_layout::kPanelContainer);
  for (unsigned i = 0; i < plots.size(); ++i) {
    EXPECT_EQ(plots[i]->GetName(), wxString::Format("plot %u", i));
    EXPECT_EQ(plots[i]->GetParent(), container);
  }
  window->GetSettings().plotSpecs[4] =
      GraphSpec(ValueType::Status, 5, GroupFunction::None, ValueFunction::None);
  window->GetSettings().plotSpecs[5] =
      GraphSpec(ValueType::GPS, 6, GroupFunction::Norm, ValueFunction::None);

  struct Mode {
    bool logFrequency, decibel, seconds;
    const char* timeName;
    int timeMode;
    int frequencyMode, magnitudeMode;
  };
  const Mode modes[] = {{false, false, false, "Time (m:s)", 3, 0, 0},
                        {true, true, true, "Time (s)", 2, 1, 1}};
  for (const Mode& m : modes) {
    window->SetPlotAxisModes(m.logFrequency, m.decibel, m.seconds);
    EXPECT_EQ(plots[0]->GetScaleX()->GetName(), m.timeName);
    EXPECT_EQ(plots[0]->GetScaleX()->GetLabelMode(), m.timeMode);
    EXPECT_EQ(plots[0]->GetScaleY()->GetLabelMode(), 0);
    EXPECT_EQ(plots[1]->GetScaleX()->GetName(), "Frequency (Hz)");
    EXPECT_EQ(plots[1]->GetScaleX()->GetLabelMode(), m.frequencyMode);
    EXPECT_EQ(plots[1]->GetScaleY()->GetLabelMode(), m.magnitudeMode);
  }
  // Lost samples count in whole numbers; a norm does not.
  EXPECT_TRUE(plots[4]->GetScaleY()->GetIntegerTicks());
  EXPECT_FALSE(plots[5]->GetScaleY()->GetIntegerTicks());
  EXPECT_FALSE(plots[0]->GetScaleY()->GetIntegerTicks());

  // Switching the frequency scale empties the spectrum curves (their points
  // mean nothing on the other scale); the time curves stay.
  Sample s = Timed(3);
  s.SetAccelerometer(1, 0, 0);
  window->PlotSample(s, 5, false, false);
  {
    mpFXYVector* spectrum = window->GetNodeLayer(1, 5);
    ASSERT_NE(spectrum, nullptr);
    mpFXYLocker lock(spectrum);
    spectrum->SetData({0, 1, 2}, {3, 4, 5});
  }
  window->SetPlotAxisModes(true, false, false);
  EXPECT_EQ(Points(window->GetNodeLayer(1, 5)), Lines{});
  EXPECT_EQ(Points(window->GetNodeLayer(0, 5)), Lines{"3:1"});

  // A replay analysed in clock time labels its time plots in h:m:s.
  replay->realTime = false;
  window->SetPlotAxisModes(false, false, false);
  EXPECT_EQ(plots[0]->GetScaleX()->GetName(), "Time (h:m:s)");
  EXPECT_EQ(plots[0]->GetScaleX()->GetLabelMode(), 4);
  replay->realTime = true;

  // Limits are kept per graph; x ends lock only for spectra.
  auto& settings = window->GetSettings();
  for (const GraphSpec& spec : {kAccelX, kAccelSpectrum}) {
    settings.xMin[spec] = 1;
    settings.xMinLocked[spec] = true;
    settings.yMax[spec] = 5;
    settings.yMaxLocked[spec] = true;
  }
  window->RestorePlotAxisLimits(0, false);
  window->RestorePlotAxisLimits(1, false);
  EXPECT_FALSE(plots[0]->GetView().IsLocked(PlotView::AxisEnd::XMin));
  EXPECT_TRUE(plots[0]->GetView().IsLocked(PlotView::AxisEnd::YMax));
  EXPECT_EQ(plots[0]->GetView().GetLockValue(PlotView::AxisEnd::YMax), 5);
  EXPECT_TRUE(plots[1]->GetView().IsLocked(PlotView::AxisEnd::XMin));
  EXPECT_EQ(plots[1]->GetView().GetLockValue(PlotView::AxisEnd::XMin), 1);
  plots[0]->GetView().SetLockValue(PlotView::AxisEnd::YMax, 7);
  settings.xMinLocked[kAccelX] = true;
  window->StorePlotAxisLimits();
  EXPECT_EQ(settings.yMax[kAccelX], 7);
  EXPECT_TRUE(settings.yMaxLocked[kAccelX]);
  EXPECT_TRUE(settings.xMinLocked[kAccelX]);  // not written for a time graph
  EXPECT_TRUE(settings.xMinLocked[kAccelSpectrum]);
}

TEST_F(PlotArea, NodesTakeTheLowestFreeSeriesIndexButGatewaysAndUnknownNodesNone) {
  VelmoraStudio* window = StartOnReplay({kAccelX});
  ASSERT_NE(window, nullptr);
  Sample s = Timed(10);
  s.SetAccelerometer(1, 2, 3);
  window->PlotSample(s, 1, false, false);  // a gateway
  window->PlotSample(s, 9, false, false);  // no hardware known yet
  window->PlotSample(s, 6, false, false);
  window->PlotSample(s, 5, false, false);
  EXPECT_EQ(window->GetNodeSeriesIndex(1), -1);
  EXPECT_EQ(window->GetNodeSeriesIndex(9), -1);
  EXPECT_EQ(window->GetNodeSeriesIndex(6), 0);
  EXPECT_EQ(window->GetNodeSeriesIndex(5), 1);
  for (mpWindow* plot : window->GetPlots()) {
    EXPECT_NE(plot->GetLayerByName("6"), nullptr);
    EXPECT_NE(plot->GetLayerByName("5"), nullptr);
    EXPECT_EQ(plot->GetLayerByName("1"), nullptr);
  }
  EXPECT_EQ(status->Take(), (Lines{"AddNode 0 6", "AddNode 1 5"}));
  EXPECT_EQ(Points(window->GetNodeLayer(0, 6)), Lines{"10:1"});
  // Its identity known, the node is taken with its next sample.
  replay->records[9] = Identified(9, false);
  window->RefreshDeviceInfo(replayPort, 9);
  window->PlotSample(s, 9, false, false);
  EXPECT_EQ(window->GetNodeSeriesIndex(9), 2);

  // A reset frees every index: the next node to deliver gets 0.
  window->ResetNodeData(true);
  RunQueuedCalls();
  EXPECT_EQ(window->GetPlots()[0]->GetLayerByName("6"), nullptr);
  window->PlotSample(s, 5, false, false);
  EXPECT_EQ(window->GetNodeSeriesIndex(5), 0);
  EXPECT_EQ(window->GetNodeLayer(0, 6), nullptr);
}

TEST_F(PlotArea, SamplesLandInTheirCurvesWithGapsStepsAndSpreadImaValues) {
  VelmoraStudio* window = StartOnReplay({kAccelX, kRssi, kBatteryVoltage, kIma});
  ASSERT_NE(window, nullptr);
  window->GetSettings().plotLossAsGap = true;
  Sample first = Timed(10);
  first.SetAccelerometer(1, 0, 0);
  first.SetRssi(-60);
  first.SetStatusValue(0, StatusValue(1, 3.9, 780));
  window->PlotSample(first, 5, false, false);
  Sample lost = Timed(10.5);
  lost.SetLostSamples(2);
  lost.SetAccelerometer(2, 0, 0);
  window->PlotSample(lost, 5, false, false);
  Sample late = Timed(25);  // past the 10.1 s a status line lasts
  late.SetAccelerometer(3, 0, 0);
  window->PlotSample(late, 5, false, false);
  Sample ima = Timed(30);
  ima.SetIma({1, 2, 3});
  window->PlotSample(ima, 5, false, false);

  EXPECT_EQ(Points(window->GetNodeLayer(0, 5)), (Lines{"10:1", "10.5:gap", "10.5:2", "25:3"}));
  EXPECT_EQ(Points(window->GetNodeLayer(1, 5)), (Lines{"10:-60", "10.5:gap"}));
  // The step holds its value past the gap, within its interval only.
  EXPECT_EQ(Points(window->GetNodeLayer(2, 5)), (Lines{"10:3.9", "10.5:gap", "10.5:3.9"}));
  // One second apart while the node's IMA interval is not known.
  EXPECT_EQ(Points(window->GetNodeLayer(3, 5)), (Lines{"10.5:gap", "28:1", "29:2", "30:3"}));
  // Status values are handled before the node takes its curves.
  EXPECT_EQ(status->Take(), (Lines{"AddSample 5 1", "AddNode 0 5"}));

  // Downsampled: the raw sample reaches only the signal strength, the
  // average every other graph.
  Sample raw = Timed(40);
  raw.SetAccelerometer(9, 0, 0);
  raw.SetRssi(-50);
  window->PlotSample(raw, 5, true, false);
  Sample average = Timed(40.5);
  average.SetAccelerometer(8, 0, 0);
  average.SetRssi(-40);
  window->PlotSample(average, 5, false, true);
  EXPECT_EQ(Points(window->GetNodeLayer(0, 5)).back(), "40.5:8");
  EXPECT_EQ(Points(window->GetNodeLayer(1, 5)).back(), "40:-50");
}

TEST_F(PlotArea, ZoomStepsMoveTheSliderAndAReplaySetsItsSpan) {
  VelmoraStudio* window = StartOnReplay({kAccelX});
  ASSERT_NE(window, nullptr);
  wxSlider* zoom = Slider(main_frame_layout::kZoomSlider);
  ASSERT_NE(zoom, nullptr);
  struct Step {
    int from;
    bool in;
    int to;
  };
  const Step steps[] = {
      {1000, true, 500}, {7, true, 5}, {2, true, 1}, {1, false, 2}, {25, false, 50}};
  for (const Step& step : steps) {
    zoom->SetValue(step.from);
    wxCommandEvent event;
    step.in ? window->OnZoomXin(event) : window->OnZoomXout(event);
    EXPECT_EQ(zoom->GetValue(), step.to) << step.from;
    EXPECT_EQ(window->GetSettings().zoomXms, step.to);
  }
  // An analysed replay spanning 0.4 s: a second, kept out of the setting.
  replay->realTime = false;
  Sample a = Timed(100);
  a.SetAccelerometer(1, 0, 0);
  Sample b = Timed(100.4);
  b.SetAccelerometer(2, 0, 0);
  window->PlotReplaySamples(replayPort, {{5, {a, b}}});
  EXPECT_EQ(zoom->GetMax(), 1000);
  EXPECT_EQ(zoom->GetValue(), 1000);
  EXPECT_EQ(window->GetSettings().zoomXms, 50);
  EXPECT_EQ(window->GetSettings().portStates[replayPort], 0);
  EXPECT_EQ(Points(window->GetNodeLayer(0, 5)), (Lines{"100:1", "100.4:2"}));
  EXPECT_EQ(map->lines, (Lines{"ClearTracks", "AddGPSSamples"}));
}

// The plot area's left and right data x of a plot.
std::pair<double, double> Span(const mpWindow* plot) {
  const PlotView& v = plot->GetView();
  return {v.GetPosX() + v.GetMarginLeft() / v.GetScaleX(),
          v.GetPosX() + (v.GetClientWidth() - v.GetMarginRight()) / v.GetScaleX()};
}

void Send(mpWindow* plot, wxMouseEvent event) {
  event.SetEventObject(plot);
  plot->ProcessWindowEvent(event);
}

TEST_F(PlotArea, TheWheelADragThePanSliderAndFitShowOneTimeSpanAcrossTheGrid) {
  VelmoraStudio* window = StartOnReplay({kAccelX, kRssi, kAccelSpectrum});
  ASSERT_NE(window, nullptr);
  wxSlider* zoom = Slider(main_frame_layout::kZoomSlider);
  wxSlider* pan = Slider(main_frame_layout::kPanSlider);
  ASSERT_TRUE(zoom && pan);
  // A minute of samples, from 100 s to 160 s.
  for (int k = 0; k <= 120; ++k) {
    Sample sample = Timed(100 + k * 0.5);
    sample.SetAccelerometer(k % 7, 0, 0);
    sample.SetRssi(-40 - k % 5);
    window->PlotSample(sample, 5, false, false);
  }
  const std::vector<mpWindow*>& plots = window->GetPlots();
  // The sizes the grid's layout gave, as the plots' size handlers take them.
  for (mpWindow* plot : plots) plot->UpdateSize();
  // As a live grid after its plot run: 10 s wide, following the newest.
  zoom->SetValue(10000);
  pan->SetValue(pan->GetMax());
  wxCommandEvent all(wxEVT_SLIDER, 0);
  window->OnSlider(all);
  for (mpWindow* plot : {plots[0], plots[1]}) plot->SetXEnd(160);
  const double spectrumScale = plots[2]->GetView().GetScaleX();
  const double spectrumPos = plots[2]->GetView().GetPosX();
  const auto expectOneSpan = [&](const char* step) {
    EXPECT_NEAR(Span(plots[1]).first, Span(plots[0]).first, 1e-6) << step;
    EXPECT_NEAR(Span(plots[1]).second, Span(plots[0]).second, 1e-6) << step;
    EXPECT_EQ(plots[2]->GetView().GetScaleX(), spectrumScale) << step;
    EXPECT_EQ(plots[2]->GetView().GetPosX(), spectrumPos) << step;
  };

  // Two notches of the wheel at the right end of the first plot: 1.5625
  // times closer, still ending at the newest sample, so the grid keeps
  // following it.
  const PlotView& first = plots[0]->GetView();
  const double right = Span(plots[0]).second;
  const double width = (right - Span(plots[0]).first) / 1.5625;
  wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
  wheel.SetPosition({first.GetClientWidth() - first.GetMarginRight(), 40});
  wheel.m_wheelRotation = 240;
  wheel.m_wheelDelta = 120;
  Send(plots[0], wheel);
  EXPECT_NEAR(Span(plots[0]).second, right, 1e-6);
  EXPECT_NEAR(Span(plots[0]).second - Span(plots[0]).first, width, 1e-6);
  expectOneSpan("wheel");
  EXPECT_NEAR(zoom->GetValue(), width * 1000, 1);
  EXPECT_EQ(pan->GetValue(), pan->GetMax());

  // A drag to the right in the second plot shows earlier times in both; the
  // pan slider stands where the span lies in the minute.
  wxMouseEvent down(wxEVT_RIGHT_DOWN);
  down.SetPosition({60, 40});
  down.m_rightDown = true;
  Send(plots[1], down);
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition({160, 40});
  move.m_rightDown = true;
  Send(plots[1], move);
  wxMouseEvent up(wxEVT_RIGHT_UP);
  up.SetPosition({160, 40});
  Send(plots[1], up);
  const auto [left, end] = Span(plots[1]);
  EXPECT_LT(end, 159);
  expectOneSpan("drag");
  const double fraction = (left - 100) / (60 - (end - left));
  EXPECT_NEAR(pan->GetValue(), fraction * pan->GetMax(), 1);
  EXPECT_LT(pan->GetValue(), pan->GetMax());

  // The pan slider's left end: both plots start at the first sample.
  pan->SetValue(0);
  wxCommandEvent panned(wxEVT_SLIDER, pan->GetId());
  window->OnSlider(panned);
  EXPECT_NEAR(Span(plots[0]).first, 100, 1e-6);
  expectOneSpan("pan slider");

  // Fit in a plot's menu shows the whole minute in the grid, and the grid
  // follows the newest sample again.
  wxCommandEvent fit(wxEVT_MENU, plots[1]->GetContextMenu().FindItem("Fit"));
  plots[1]->ProcessWindowEvent(fit);
  EXPECT_NEAR(Span(plots[0]).first, 100, 1e-6);
  EXPECT_NEAR(Span(plots[0]).second, 160, 1e-6);
  expectOneSpan("fit");
  EXPECT_EQ(pan->GetValue(), pan->GetMax());
  EXPECT_EQ(zoom->GetValue(), std::min(60000, zoom->GetMax()));
}

TEST_F(PlotArea, EachCalendarSecondTakesTheLinkStatisticsOfEveryNode) {
  VelmoraStudio* window = StartOnReplay({kAccelX});
  ASSERT_NE(window, nullptr);
  int64_t now = 1'700'000'000;
  window->TickByHand([&] { return now; });
  window->GetSettings().portStates[replayPort] = 2;
  window->GetSettings().statsPeriod = 0;  // a divisor: counts as 1
  for (uint32_t node : {5u, 6u}) {
    window->UpdateNodeList(replayPort.ToStdWstring(), node, false, false);
    window->AddShowMenuNode(node);
  }
  // Node 5 is expected every 0.1 s, node 6 sends nothing that is expected.
  window->SetSampleInterval(replayPort, 5, 0.1);
  const auto tick = [&] { window->RunTimerTick(); };
  const auto loss = [&](uint32_t node) {
    return window->GetLegend()->GetRowRecord(window->GetLegend()->FindNodeItem(node))->values[3];
  };
  tick();
  EXPECT_EQ(status->Take(),
            (Lines{"AddAverageValue 5 1700000000 nan", "AddLinkStatistics 5 1700000000 0 100",
                   "AddLinkStatistics 6 1700000000 0 nan"}));
  EXPECT_EQ(loss(5), 100);
  EXPECT_EQ(loss(6), 0);
  tick();  // the same second: nothing
  EXPECT_EQ(status->Take(), Lines{});
  // The second's signal strengths are averaged (a routed node's only).
  for (double rssi : {-60.0, -70.0}) {
    Sample s = Timed(1);
    s.SetRssi(rssi);
    window->PlotSample(s, 5, false, false);
  }
  now += 1;
  window->GetSettings().statsPeriod = 2;
  window->GetLegend()->SetLoss(5, 42);
  tick();
  EXPECT_EQ(status->Take(), (Lines{"AddNode 0 5", "AddAverageValue 5 1700000001 -65",
                                   "AddLinkStatistics 5 1700000001 0 100",
                                   "AddLinkStatistics 6 1700000001 0 nan"}));
  EXPECT_EQ(loss(5), 42);  // not a boundary of two seconds
  // A paused real-time replay adds a gap and nothing else.
  replay->paused = true;
  now += 1;
  tick();
  EXPECT_EQ(status->Take(), (Lines{"AddGap 5 1700000002", "AddGap 6 1700000002"}));
  // A closing window's ticks do nothing.
  replay->paused = false;
  window->SetClosing();
  now += 1;
  tick();
  EXPECT_EQ(status->Take(), Lines{});
}

// The plot-data run pulls what the library's sample store holds for the
// selected port's nodes, as the receive road leaves it there.
TEST_F(PlotArea, ThePlotDataRunPullsTheStoredSamplesOfTheOpenPort) {
  VelmoraStudio* window = StartOnReplay({kAccelX, kRssi});
  ASSERT_NE(window, nullptr);
  window->TickByHand([] { return int64_t{1'700'000'000}; });
  auto& settings = window->GetSettings();
  settings.portStates[replayPort] = 2;
  window->UpdateNodeList(replayPort.ToStdWstring(), 5, false, false);
  const std::wstring port = replayPort.ToStdWstring();
  const auto store = [&](double t, double x, bool valid = true) {
    Sample s;
    s.SetTimestamp(t, valid);
    s.SetAccelerometer(x, 0, 0);
    s.SetRssi(-x);
    DataBuffer::Receive(port, 5, s);
  };
  // Two ticks make one plot run with the default periods.
  const auto plotRun = [&] {
    window->RunTimerTick();
    window->RunTimerTick();
    RunQueuedCalls();
  };
  const auto accel = [&] { return Points(window->GetNodeLayer(0, 5)); };

  for (int i = 0; i < 3; ++i) store(10 + i * 0.01, i);
  plotRun();
  EXPECT_EQ(accel(), (Lines{"10:0", "10.01:1", "10.02:2"}));
  EXPECT_EQ(window->GetLastPlottedTime(), 10.02);

  // A pull whose newest sample has no time is dropped whole.
  store(11, 7);
  store(11.01, 8, false);
  plotRun();
  EXPECT_EQ(accel().size(), 3u);
  EXPECT_TRUE(DataGetSamples(port, 5, 10, false).empty());

  // Up to 3 s back: plotted, the last plotted time stays.
  store(7.02, 4);
  plotRun();
  EXPECT_EQ(accel().back(), "7.02:4");
  EXPECT_EQ(window->GetLastPlottedTime(), 10.02);

  // More than 3 s back: the source started over, every plot is cleared once.
  store(1, 5);
  plotRun();
  EXPECT_EQ(accel(), Lines{});
  EXPECT_EQ(window->GetLastPlottedTime(), 0);

  // Downsampled by 2: the signal strength raw, the rest as averages of two.
  settings.plotUpdateDownSampling = 2;
  for (int i = 0; i < 4; ++i) store(2 + i * 0.01, i);
  plotRun();
  EXPECT_EQ(Points(window->GetNodeLayer(1, 5)).size(), 4u);
  const Lines averaged = accel();
  ASSERT_EQ(averaged.size(), 2u);
  EXPECT_TRUE(averaged[0].ends_with(":0.5")) << averaged[0];
  EXPECT_TRUE(averaged[1].ends_with(":2.5")) << averaged[1];
  settings.plotUpdateDownSampling = 1;

  // Samples with digital I/O values are not plotted.
  Sample io = Timed(3);
  io.SetAccelerometer(9, 0, 0);
  io.SetIoValue(0, 1);
  DataBuffer::Receive(port, 5, io);
  plotRun();
  EXPECT_EQ(accel().size(), 2u);

  // A port that is not open is not pulled.
  settings.portStates[replayPort] = 0;
  store(4, 1);
  plotRun();
  EXPECT_EQ(DataGetSamples(port, 5, 10, false).size(), 1u);
  DataBuffer::Remove(port);
}

TEST_F(PlotArea, StatusAndGnssSamplesReachTheLegendDialogsAndMap) {
  VelmoraStudio* window = StartOnReplay({kAccelX});
  ASSERT_NE(window, nullptr);
  std::vector<wxString> messages;
  const auto previous = VelmoraStudio::SetStatusObserver(
      [&](int, const wxString& text) { messages.push_back(text); });
  window->AddShowMenuNode(5);
  Sample s = Timed(1);
  s.SetStatusValue(9, StatusValue(1, 12, 12));
  window->HandleStatusSample(replayPort.ToStdWstring(), 5, s);
  // Another port's status is not this window's.
  window->HandleStatusSample(L"/dev/ttyUSB9", 5, s);
  const auto* record = window->GetLegend()->GetRowRecord(window->GetLegend()->FindNodeItem(5));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->values[2], 12);
  EXPECT_EQ(status->Take(), Lines{"AddSample 5 1"});
  // A replay gives no battery notices.
  EXPECT_TRUE(messages.empty());

  Sample gnss = Timed(2);
  gnss.gps = std::make_shared<GPSsample>();
  gnss.gps->navValid = true;
  window->HandleGpsSample(replayPort.ToStdWstring(), 6, gnss);
  window->HandleGpsSample(L"/dev/ttyUSB9", 7, gnss);
  EXPECT_EQ(window->GetLegend()->GetRowRecord(window->GetLegend()->FindNodeItem(6))->values[5], 1);
  EXPECT_EQ(window->GetLegend()->FindNodeItem(7), -1);
  EXPECT_EQ(map->lines, (Lines{"AddGPSSample " + replayPort.utf8_string() + " 6",
                               "AddGPSSample /dev/ttyUSB9 7"}));
  // The node joined the Show dropdown, by its number after the fixed items.
  ASSERT_EQ(window->GetShowMenu()->GetMenuItemCount(), 5u);
  EXPECT_EQ(window->GetShowMenu()->FindItemByPosition(3)->GetItemLabel(), "5");
  EXPECT_EQ(window->GetShowMenu()->FindItemByPosition(4)->GetItemLabel(), "6");
  VelmoraStudio::SetStatusObserver(previous);
}

// The library's samples through the GUI timer, end to end: a simulated
// gateway behind an external byte pipe.
class LiveDataEndToEnd : public PlotArea {
protected:
  // The spectrum handlers the window started keep timers on the library's
  // "FFT" loop: they go before the guard ends the I/O threads.
  void TearDown() override {
    PlotArea::TearDown();
    FFTStop();
  }
  static void Settle() {
    test::DrainIoThread(AsyncThread::Listen);
    for (int round = 0; round < 10 && wxTheApp->HasPendingEvents(); ++round) RunQueuedCalls();
    RunQueuedCalls();
  }

  test::IoThreadsGuard threads;
  std::shared_ptr<test::SimulatedGateway> gateway = std::make_shared<test::SimulatedGateway>();
  test::RegistryGuard registry;
};

TEST_F(LiveDataEndToEnd, APlotFollowsTheNewestOfSamplesStreamedAt100Hz) {
  VelmoraStudio* window = StartIn(0);
  ASSERT_NE(window, nullptr);
  const std::wstring port = L"/dev/ttyUSB3";
  auto& settings = window->GetSettings();
  settings.plotSpecs[0] = kAccelX;
  settings.plotSpecs[1] = kBatteryVoltage;
  settings.plotSpecs[2] = kAccelSpectrum;
  settings.plotHidden.assign(16, false);
  // Spectra of 64 values every 100 ms, so that the stream makes several.
  FFTInit(6, 100, FFTWindowNone, false);
  test::SimulatedNodeSpec streaming(5);
  streaming.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, 12);
  streaming.config.AddConfig(std::make_shared<RadioConfig>());
  streaming.config.AddConfig(std::make_shared<GlobalSamplingConfig>());
  streaming.config.AddConfig(std::make_shared<AccelConfig>());
  gateway->AddNode(streaming);
  test::SimulatedNodeSpec motion(6);
  motion.serialNr = DeviceInfo::ToSerialNr(ServiceHardwareTypeID::Tarsyn3D, 13);
  motion.config = *test::motionNodeConfig(100);
  gateway->AddNode(motion);
  ASSERT_TRUE(ConnectionUpdate(test::PipeSettings(port, gateway)));
  const auto reader = ConnectionHandler::GetSettings(port).Link<ExternalConnSettings>().reader;
  ASSERT_TRUE(reader);
  gateway->Attach(reader);
  window->SelectPort(PortInfo{port, "", 0, 0}, false);
  settings.portStates[port] = 2;
  const auto transformer = ConnectionHandler::getTransformer(port);
  ASSERT_TRUE(transformer);
  ASSERT_TRUE(gateway->WaitFor([&](const test::SimulatedGateway::State&) {
    return transformer->getConfiguration(5).HasConfig(ConfigType::AccelConfig) &&
           transformer->getConfiguration(6).HasConfig(ConfigType::StatusConfig);
  }));
  Settle();
  std::vector<wxString> messages;
  const auto previous = VelmoraStudio::SetStatusObserver(
      [&](int, const wxString& text) { messages.push_back(text); });

  window->TickByHand([] { return static_cast<int64_t>(std::time(nullptr)); });
  window->RestartFFT();
  constexpr uint32_t kSamples = 200;
  std::atomic<uint32_t> streamed{0};
  gateway->OnStreamSend([&](uint32_t node, uint32_t) {
    if (node == 5) ++streamed;
  });
  gateway->StreamSamples(5, 100, 1, kSamples);
  // Tick as the toolkit's timer would while the stream runs, and a few
  // times after its last message; at every plot run that brought data the
  // time plot ends at the newest sample. The watchdog only bounds a failing
  // run.
  mpWindow* plot = window->GetPlots()[0];
  for (mpWindow* each : window->GetPlots()) each->SetAutoScaleY(true);
  std::vector<size_t> sizes;
  bool followed = true;
  int after = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (after < 8 && std::chrono::steady_clock::now() < deadline) {
    if (streamed == kSamples) {
      ASSERT_TRUE(gateway->WaitIdle());
      ++after;
    }
    const double before = window->GetLastPlottedTime();
    window->RunTimerTick();
    Settle();
    mpFXYVector* layer = window->GetNodeLayer(0, 5);
    const size_t size = layer ? layer->GetSize() : 0;
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
    if (window->GetLastPlottedTime() != before) {
      const PlotView& view = plot->GetView();
      const double right = view.GetPosX() + plot->GetClientSize().GetWidth() / view.GetScaleX();
      followed = followed && std::abs(right - window->GetLastPlottedTime()) < 1e-6;
    }
  }
  ASSERT_EQ(after, 8);
  // Spectrum ticks turned the node's spectra into a curve of 33 points over
  // frequency.
  mpFXYVector* spectrum = window->GetNodeLayer(2, 5);
  ASSERT_NE(spectrum, nullptr);
  EXPECT_EQ(spectrum->GetSize(), 33u);
  mpFXYVector* layer = window->GetNodeLayer(0, 5);
  ASSERT_NE(layer, nullptr);
  // Pulls made before the node's samples were timed are dropped whole; the
  // rest of the stream is plotted in time order over many plot runs.
  const size_t plotted = layer->GetSize();
  EXPECT_GE(plotted, kSamples / 2);
  EXPECT_LE(plotted, kSamples);
  for (size_t i = 1; i < plotted; ++i) ASSERT_GE(layer->GetX(i), layer->GetX(i - 1) - 1e-9) << i;
  EXPECT_GT(sizes.size(), 10u);
  EXPECT_TRUE(followed);
  EXPECT_DOUBLE_EQ(layer->GetX(plotted - 1), window->GetLastPlottedTime());
  // A live node's low battery is told by its name. The simulated node's
  // status answers report a charger; this sample says it is gone.
  Sample low = Timed(1);
  low.SetStatusValue(9, StatusValue(1, 14, 14));
  low.SetStatusValue(4, StatusValue(0, 0, 0));
  window->HandleStatusSample(port, 6, low);
  EXPECT_NE(std::find(messages.begin(), messages.end(),
                      wxString("The battery level of Node 13 is below 15%.")),
            messages.end());
  Screenshot("live-data-100hz");
  VelmoraStudio::SetStatusObserver(previous);
  EXPECT_TRUE(ConnectionRemove(port));
  Settle();
}

}  // namespace velmora::plot_area_test
