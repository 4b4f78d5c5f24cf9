/*
 * Runs the plot windows inside a started program and checks them through the live window objects.
 * The fixture records status messages from before the start, so a resource that could not be
 * loaded shows up at the end of a test. The dialog tests change settings or series data, send the
 * dialog real window events and read back the view; because handlers run synchronously while
 * posted work waits for RunQueuedCalls, they can tell an immediate fit from a repeated one. The
 * last test renders a bare plot on screen, counts its pixels and exports it.
 */
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

#include "wx/DipScaling.h"
#include "wx/GraphDialog.h"
#include "wx/MinMaxPopup.h"
#include "wx/Prompter.h"
#include "wx/VelmoraStudio.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpLayer.h"
#include "wx/controls/mpScaleX.h"
#include "wx/controls/mpScaleY.h"
#include "wx/gui/GuiShellFixture.h"

namespace velmora::plot_windows_shell_test {

using gui_shell_fixture::GuiShell;
using gui_shell_fixture::ScreenshotFolder;
using gui_shell_fixture::StagedResources;

// The program started from the build's resources; every status message is
// recorded.
class PlotWindowsInShell : public GuiShell {
protected:
  void SetUp() override {
    GuiShell::SetUp();
    // The observer goes in before Start, so messages of the start-up itself are recorded too. It
    // captures this fixture, which is why TearDown has to take it out again.
    VelmoraStudio::SetStatusObserver([this](int level, const wxString& text) {
      // Guards status_ against a message arriving from another thread while Unavailable reads the
      // list.
      std::lock_guard lock(mutex_);
      status_.push_back(wxString::Format("%d %s", level, text));
    });
    const auto resources = StagedResources();
    MakeResources(&resources, nullptr);
    ASSERT_TRUE(Start({L"-n"}));
  }
  void TearDown() override {
    VelmoraStudio::SetStatusObserver({});
    // The export test's path script refers to locals of its body, which are gone by now, so it is
    // dropped before the shell shuts down.
    Prompter::SetPathScript({});
    GuiShell::TearDown();
  }
  std::vector<wxString> Unavailable() {
    // The matches are copied out under the lock, so the caller compares a list that no longer
    // changes.
    std::lock_guard lock(mutex_);
    std::vector<wxString> lines;
    for (const wxString& s : status_)
      if (s.Contains(" resource unavailable")) lines.push_back(s);
    return lines;
  }
  static std::vector<double> Line(double from, double step, int n) {
    std::vector<double> v;
    // Gives n evenly spaced values ending at from + step * (n - 1): Line(0, 0.5, 41) ends at 20,
    // and a step of 0 gives a constant line.
    for (int i = 0; i < n; ++i) v.push_back(from + step * i);
    return v;
  }

  std::mutex mutex_;
  std::vector<wxString> status_;
};

TEST_F(PlotWindowsInShell, GraphDialogTakesItsLookFromTheSettings) {
  const struct {
    bool white;
    bool xGrid, yGrid;
    int renderer;
    int interval;
    wxColour background, foreground, grid;
  } cases[] = {
      {false, false, true, 1, 50, {0, 0, 0}, {255, 255, 255}, {80, 80, 80}},
      {true, true, false, 0, 100, {255, 255, 255}, {0, 0, 0}, {235, 235, 235}},
  };
  for (const auto& c : cases) {
    // The settings are written before the dialog is constructed, and both cases differ in each
    // field, so a value left over from the first round would fail the second.
    VelmoraStudioConfig& settings = Window()->GetSettings();
    settings.plotBackgroundWhite = c.white;
    settings.xAxisGrid = c.xGrid;
    settings.yAxisGrid = c.yGrid;
    settings.graphicsRenderer = c.renderer;
    settings.plotUpdateInterval = c.interval;
    auto* dialog = new GraphDialog(Window(), Window(), "Calibration Plot",
                                   wxString::FromUTF8("Gyroscope X (°/s)"));
    mpWindow* plot = dialog->GetPlot();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->GetName(), "Calibration Plot");
    EXPECT_EQ(plot->GetBackgroundColourTheme(), c.background) << c.white;
    EXPECT_EQ(plot->GetForegroundColourTheme(), c.foreground) << c.white;
    EXPECT_EQ(plot->GetGridColour(), c.grid) << c.white;
    ASSERT_NE(plot->GetScaleX(), nullptr);
    EXPECT_EQ(plot->GetScaleX()->GetName(), "Time (h:m:s)");
    EXPECT_EQ(plot->GetScaleX()->GetLabelMode(), 4);
    EXPECT_EQ(plot->GetScaleX()->GetGrid(), c.xGrid);
    ASSERT_NE(plot->GetScaleY(), nullptr);
    EXPECT_EQ(plot->GetScaleY()->GetName(), wxString::FromUTF8("Gyroscope X (°/s)"));
    EXPECT_EQ(plot->GetScaleY()->GetGrid(), c.yGrid);
    // Only the presence of a renderer is compared: setting 0 must leave none, setting 1 must
    // create one.
    EXPECT_EQ(plot->GetRenderer() != nullptr, c.renderer != 0);
    EXPECT_EQ(plot->GetRenderInterval(), c.interval);
    EXPECT_FALSE(plot->IsThreaded());  // this toolkit never renders off the GUI thread
    // The legend is expected as the last layer, at index CountLayers() - 1.
    const mpLayer* legend = plot->GetLayer(plot->CountLayers() - 1);
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->GetName(), "Legend");
    // The expected size is given in device-independent pixels and scaled for the dialog's display,
    // so the check holds at any scaling factor.
    EXPECT_EQ(dialog->GetSize(), ScaleSizeFromDIP(dialog, wxSize(500, 359)));
    dialog->Destroy();
    // Destroying a top-level window is deferred by wxWidgets, so the queued work runs before the
    // next round builds another dialog.
    RunQueuedCalls();
  }
  EXPECT_EQ(Unavailable(), std::vector<wxString>{});
}

TEST_F(PlotWindowsInShell, GraphDialogListsThreeSeriesLastFirstAndFitsThem) {
  auto* dialog = new GraphDialog(Window(), Window(), "Calibration Plot", "Acceleration X");
  dialog->Show();
  const std::vector<double> xs = Line(0, 0.5, 41);  // 0 to 20 s
  // The three series span y from -1 to 1, from 0 to 4 and constantly 5. The lower limit comes from
  // the first and the upper from the last, so a fit that left out either one would fail below.
  dialog->AddGraph("acc Normalized", xs, Line(-1, 0.05, 41), wxPen(*wxRED, 2, wxPENSTYLE_SOLID));
  dialog->AddGraph("acc Normalized & Calibrated", xs, Line(0, 0.1, 41),
                   wxPen(*wxGREEN, 2, wxPENSTYLE_SOLID));
  dialog->AddGraph("acc Target", xs, Line(5, 0.0, 41), wxPen(*wxBLUE, 2, wxPENSTYLE_SHORT_DASH));
  mpWindow* plot = dialog->GetPlot();
  const auto& series = dialog->GetSeries();
  ASSERT_EQ(series.size(), 3u);
  // The legend lists the series in the reverse order of their adding.
  EXPECT_EQ(mpInfoLegend::ListedLayers(*plot),
            (std::vector<mpLayer*>{series[2], series[1], series[0]}));
  EXPECT_EQ(series[2]->GetPen().GetStyle(), wxPENSTYLE_SHORT_DASH);
  // Fitted to all three: x from 0 to 20 s, y from -1 to 5.
  const PlotView& view = plot->GetView();
  // The x limits must match the data, while the y limits below may also lie outside them.
  EXPECT_NEAR(view.GetKeptXMin(), 0, 1e-6);
  EXPECT_NEAR(view.GetKeptXMax(), 20, 1e-6);
  EXPECT_LE(view.GetKeptYMin(), -1);
  EXPECT_GE(view.GetKeptYMax(), 5);

  // Closing hides the window; the series stay until it is destroyed.
  EXPECT_FALSE(dialog->IsClosed());
  dialog->Close();
  RunQueuedCalls();
  EXPECT_TRUE(dialog->IsClosed());
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(mpInfoLegend::ListedLayers(*plot).size(), 3u);
  dialog->Destroy();
  RunQueuedCalls();
}

TEST_F(PlotWindowsInShell, GraphDialogFitsOnMaximizeAtOnceAndAgainAfterwards) {
  auto* dialog = new GraphDialog(Window(), Window(), "Calibration Plot", "Compass X");
  dialog->Show();
  // Eleven points from 0 to 10. Each later swap extends the data by ten, so the upper x limit
  // tells which data the latest fit saw.
  dialog->AddGraph("a", Line(0, 1, 11), Line(0, 1, 11), *wxRED_PEN);
  mpFXYVector* series = dialog->GetSeries().front();
  const PlotView& view = dialog->GetPlot()->GetView();
  // The data grow behind the plot's back; a maximize fits them at once.
  {
    // The lock is held only while the data are swapped and is released before an event is
    // processed.
    mpFXYLocker lock(series);
    series->SetData(Line(0, 1, 21), Line(0, 1, 21));
  }
  // Set by hand so that the check after the event proves that the event cleared it.
  dialog->GetPlot()->SetMinimized(true);
  wxMaximizeEvent maximize(dialog->GetId());
  maximize.SetEventObject(dialog);
  // ProcessWindowEvent runs the handlers before it returns. No queued call runs before the check,
  // so an upper limit of 20 can only come from a fit made at once.
  dialog->ProcessWindowEvent(maximize);
  EXPECT_NEAR(view.GetKeptXMax(), 20, 1e-6);
  EXPECT_FALSE(dialog->GetPlot()->IsMinimized());  // a size event ends the iconized state

  // Going full screen counts as maximized (and, unlike a maximize, needs no
  // window manager): the size event fits at once and posts a repeat that
  // fits what the settled window holds.
  dialog->ShowFullScreen(true);
  {
    mpFXYLocker lock(series);
    series->SetData(Line(0, 1, 31), Line(0, 1, 31));
  }
  wxSizeEvent size(dialog->GetSize(), dialog->GetId());
  size.SetEventObject(dialog);
  dialog->ProcessWindowEvent(size);
  EXPECT_NEAR(view.GetKeptXMax(), 30, 1e-6);
  {
    // Swapped after the size event but before the queue runs, so 40 can only be reached by the
    // posted repeat.
    mpFXYLocker lock(series);
    series->SetData(Line(0, 1, 41), Line(0, 1, 41));
  }
  RunQueuedCalls();
  EXPECT_NEAR(view.GetKeptXMax(), 40, 1e-6);
  // Leaving full screen posts the repeat again.
  dialog->ShowFullScreen(false);
  // The same event object is sent again; the data up to 50 are set after it, so again only the
  // posted fit can see them.
  dialog->ProcessWindowEvent(size);
  {
    mpFXYLocker lock(series);
    series->SetData(Line(0, 1, 51), Line(0, 1, 51));
  }
  RunQueuedCalls();
  EXPECT_NEAR(view.GetKeptXMax(), 50, 1e-6);
  dialog->Destroy();
  RunQueuedCalls();
}

// Counts the pixels of one colour in a window as the screen shows it.
int CountOnScreen(wxWindow* window, const wxColour& colour, const std::string& screenshot) {
  // Paints what is still invalid first, as the copy below takes the pixels as they are.
  window->Update();
  const wxSize size = window->GetClientSize();
  wxBitmap shot(size);
  {
    // The block ends the memory DC before the bitmap is converted, since a bitmap should not be
    // read while it is still selected into a DC.
    wxClientDC screen(window);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  const wxImage image = shot.ConvertToImage();
  // Saved before counting, so the picture is there to look at when the caller's check fails.
  image.SaveFile(ScreenshotFolder() + "/screenshot-" + screenshot + ".png", wxBITMAP_TYPE_PNG);
  int count = 0;
  // Only exact matches count, so blended pixels at the edges of a line are left out.
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      count += image.GetRed(x, y) == colour.Red() && image.GetGreen(x, y) == colour.Green() &&
               image.GetBlue(x, y) == colour.Blue();
  return count;
}

TEST_F(PlotWindowsInShell, APlotDrawsOpensItsAxisDialogAndExports) {
  auto* frame = new wxFrame(Window(), wxID_ANY, "plot", wxDefaultPosition, wxSize(480, 320));
  auto* plot = new mpWindow(frame, "synthetic");
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(plot, 1, wxEXPAND);
  frame->SetSizer(sizer);
  frame->Show();
  // Gives the plot its size from the sizer before the first paint.
  frame->Layout();
  plot->AddLayer(new mpScaleX("Time (s)", false));
  plot->AddLayer(new mpScaleY("Acceleration/g", true));
  for (int k = 0; k < 3; ++k) {
    auto* series = new mpFXYVector(wxString::Format("node %d", k));
    series->SetPen(wxPen(k == 0 ? *wxRED : k == 1 ? *wxGREEN : *wxBLUE, 2, wxPENSTYLE_SOLID));
    std::vector<double> xs, ys;
    for (int i = 0; i < 2000; ++i) {
      xs.push_back(i * 0.001);
      // The curves differ in phase and amplitude: series k swings between about -(k + 1) and k +
      // 1, over x from 0 to 1.999.
      ys.push_back(std::sin(i * 0.01 + k) * (k + 1));
    }
    {
      mpFXYLocker lock(series);
      series->SetData(xs, ys);
    }
    plot->AddLayer(series);
  }
  plot->AddLayer(new mpInfoLegend(wxRect(80, 10, -1, -1)));
  plot->SetRenderInterval(25);  // a render on every paint
  plot->Fit();
  // The owner's timer: the paint step on every live plot, then the screen's
  // own events (mapping, exposure, the paint).
  for (int tick = 0; tick < 10 && !plot->GetRenderBitmap().IsOk(); ++tick) {
    mpWindow::PaintAll();
    RunQueuedCalls();
    wxYield();
  }
  EXPECT_TRUE(plot->GetRenderBitmap().IsOk());
  EXPECT_GT(CountOnScreen(plot, *wxRED, "plot-synthetic"), 100);

  // A left press shows the zoom cursor, drawn from the resource image; a new
  // theme drops it until the next use.
  wxMouseEvent press(wxEVT_LEFT_DOWN);
  press.SetPosition({200, 100});
  press.m_leftDown = true;
  plot->ProcessWindowEvent(press);
  EXPECT_EQ(plot->GetCursorKind(), wxCURSOR_MAGNIFIER);
  EXPECT_TRUE(plot->GetZoomCursor().IsOk());
  wxMouseEvent release(wxEVT_LEFT_UP);
  release.SetPosition({200, 100});
  plot->ProcessWindowEvent(release);
  plot->SetColourTheme(*wxBLACK, *wxWHITE, wxColour(80, 80, 80));
  EXPECT_FALSE(plot->GetZoomCursor().IsOk());

  // The menu command is sent by its ID, without opening the context menu.
  wxCommandEvent lockY(wxEVT_MENU, plot->GetLockYMenuId());
  plot->ProcessWindowEvent(lockY);
  MinMaxPopup* popup = plot->GetMinMaxPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(popup->IsShown());
  EXPECT_EQ(popup->GetTitle(), "Y-Axis Range");

  const wxString svg = wxGetCwd() + "/exported.svg";
  const wxString png = wxGetCwd() + "/exported.png";
  std::vector<wxString> proposed;
  wxString answer = svg;
  // The script takes the place of the file prompt. It reads answer by reference, so changing that
  // variable between the two saves sends the second one to the PNG path.
  Prompter::SetPathScript([&](const wxString&, const wxString& file, const wxString&) {
    proposed.push_back(file);
    return answer;
  });
  wxCommandEvent save(wxEVT_MENU, plot->GetSaveAsMenuId());
  plot->ProcessWindowEvent(save);
  answer = png;
  plot->ProcessWindowEvent(save);
  // The proposed name comes from the y axis name "Acceleration/g", with the slash replaced because
  // it would separate directories in a path.
  EXPECT_EQ(proposed, (std::vector<wxString>{"Acceleration_g", "Acceleration_g"}));
  wxFFile file(svg, "rb");
  wxString text;
  ASSERT_TRUE(file.IsOpened());
  file.ReadAll(&text);
  EXPECT_TRUE(text.Contains("<svg"));
  EXPECT_TRUE(text.Contains("width=\"25")) << text.Left(400);
  wxImage image;
  EXPECT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG));
  // The exported picture has the pixel size of the plot's client area.
  EXPECT_EQ(image.GetSize(), plot->GetClientSize());

  frame->Destroy();
  RunQueuedCalls();
  EXPECT_EQ(Unavailable(), std::vector<wxString>{});
  // The diagnostics lines are searched as well, a second place besides the observed status
  // messages where a failed resource would be reported.
  for (const std::string& line : DiagnosticsLines())
    EXPECT_EQ(line.find(" resource unavailable"), std::string::npos) << line;
}

}  // namespace velmora::plot_windows_shell_test
