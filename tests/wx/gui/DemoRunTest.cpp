// The program as scripts/run.sh starts it: the demo node program
// (velmora_demo_node) streaming on a pseudo-terminal, its stable link saved
// by the demo store (velmora_demo_store) as the open and selected port, and
// the program reopening it at start-up. The toolkit's own event loop runs
// the window (its GUI timer, the library's posted events); the test looks at
// screenshots of the main window as a user would: every plot cell of the
// default layout draws the motion node's curve, and in two screenshots taken
// 5 s of wall time apart the curves and the time axis have moved by 5 s.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dll/Velmora.h"
#include "io/FFTHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/mpFXYVector.h"
#include "wx/controls/mpWindow.h"
#include "wx/gui/GuiShellFixture.h"

extern char** environ;

namespace velmora::demo_run_test {

using gui_shell_fixture::GuiShell;
using Clock = std::chrono::steady_clock;

// The demo's motion node: the first of its set (tests/support/LiveNodeModel).
constexpr uint32_t kMotionNode = 5;
constexpr size_t kDefaultPlots = 9;

// The demo node program, started with a link path; its first line of
// output is the link once its nodes stream.
class DemoNode {
public:
  explicit DemoNode(const std::filesystem::path& link) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::string program = VELMORA_DEMO_NODE;
    std::string path = link.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    started_ = posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
  }
  ~DemoNode() {
    if (started_) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) ::close(output_);
  }
  DemoNode(const DemoNode&) = delete;
  DemoNode& operator=(const DemoNode&) = delete;

  // The first line it printed; empty when it ended or the watchdog fired.
  std::string FirstLine() {
    std::string line;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (started_ && Clock::now() < deadline) {
      pollfd ready{output_, POLLIN, 0};
      if (::poll(&ready, 1, 1000) <= 0) continue;
      char c = 0;
      if (::read(output_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return {};
  }

private:
  pid_t pid_ = 0;
  bool started_ = false;
  int output_ = -1;
};

// What the main window shows: its client area, children and all. (Read
// through the window: a screen context's copy of it lags behind.)
wxImage CaptureMainWindow(VelmoraStudio& window) {
  window.Update();
  const wxSize size = window.GetClientSize();
  wxBitmap shot(size);
  {
    wxClientDC screen(&window);
    wxMemoryDC memory(shot);
    memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
  }
  return shot.ConvertToImage();
}

// A plot cell's rectangle in the main window's client area.
wxRect CellOf(VelmoraStudio& window, mpWindow& plot) {
  return wxRect(window.ScreenToClient(plot.GetScreenPosition()), plot.GetClientSize());
}

struct CurveInCell {
  size_t pixels = 0;            // of the curve's colour
  std::optional<int> leftmost;  // column of the first one, from the cell's left
  int firstPoint = 0;           // where the plot puts the curve's first point
};

CurveInCell CurvePixels(const wxImage& shot, const wxRect& cell, const wxColour& colour) {
  CurveInCell found;
  for (int x = cell.GetLeft(); x <= cell.GetRight() && x < shot.GetWidth(); ++x) {
    for (int y = cell.GetTop(); y <= cell.GetBottom() && y < shot.GetHeight(); ++y) {
      if (shot.GetRed(x, y) == colour.Red() && shot.GetGreen(x, y) == colour.Green() &&
          shot.GetBlue(x, y) == colour.Blue()) {
        ++found.pixels;
        if (!found.leftmost) found.leftmost = x - cell.GetLeft();
      }
    }
  }
  return found;
}

class DemoRun : public GuiShell {
protected:
  void TearDown() override {
    GuiShell::TearDown();
    // The spectrum handlers the window started keep timers on the library's
    // "FFT" loop: they go before the guard ends the I/O threads.
    FFTStop();
  }

  // Runs the toolkit's main loop, as the program does, until `done` holds
  // (true) or the watchdog fires; `done` is asked on a timer of the loop.
  static bool ServeUntil(const std::function<bool()>& done,
                         std::chrono::seconds watchdog = std::chrono::seconds(90)) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = Clock::now() + watchdog;
    bool held = false;
    wxTimer ask;
    ask.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      held = done();
      if (held || Clock::now() >= deadline) loop.Exit();
    });
    ask.Start(20);
    loop.Run();
    ask.Stop();
    return held;
  }

  // The shown plots of the default layout.
  std::vector<unsigned> ShownPlots(VelmoraStudio& window) const {
    std::vector<unsigned> shown;
    const auto& hidden = window.GetSettings().plotHidden;
    for (unsigned i = 0; i < window.GetPlots().size() && i < hidden.size(); ++i) {
      if (!hidden[i]) shown.push_back(i);
    }
    return shown;
  }

  test::IoThreadsGuard threads;
  test::TempDir dir;
  test::RegistryGuard registry;
};

TEST_F(DemoRun, EveryPlotDrawsTheDemoAndScrollsWithTheWallClock) {
  DemoNode demo(dir.Path() / "velmora-demo-node");
  const std::string link = demo.FirstLine();
  ASSERT_FALSE(link.empty()) << "the demo node did not start";

  const wxString store = VelmoraStudioConfig::UserStorePath();
  ASSERT_TRUE(wxFileName::Mkdir(wxFileName(store).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
  const wxString tool = VELMORA_DEMO_STORE;
  const wxString linkText = wxString::FromUTF8(link);
  const wchar_t* const argv[] = {tool.wc_str(), store.wc_str(), linkText.wc_str(), nullptr};
  ASSERT_EQ(wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS), 0);

  const auto resources = gui_shell_fixture::StagedResources();
  MakeResources(&resources, nullptr);
  ASSERT_TRUE(Start({L"-n"}));
  VelmoraStudio* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetSelectedPort(), linkText);
  const std::vector<unsigned> plots = ShownPlots(*window);
  ASSERT_EQ(plots.size(), kDefaultPlots);

  // Every cell of the plot grid shows the motion node's curve: first its
  // points (at least two seconds of them), then its pixels on the screen.
  const auto curves = [&](const wxImage& shot) {
    std::vector<CurveInCell> found;
    for (unsigned i : plots) {
      mpFXYVector* layer = window->GetNodeLayer(i, kMotionNode);
      if (!layer) return std::vector<CurveInCell>{};
      mpWindow& plot = *window->GetPlots()[i];
      found.push_back(CurvePixels(shot, CellOf(*window, plot), layer->GetPen().GetColour()));
      mpFXYLocker lock(layer);
      if (layer->GetSize() > 0) found.back().firstPoint = plot.GetView().XToScreen(layer->GetX(0));
    }
    return found;
  };
  const auto allDrawn = [](const std::vector<CurveInCell>& found) {
    return found.size() == kDefaultPlots &&
           std::all_of(found.begin(), found.end(),
                       [](const CurveInCell& c) { return c.pixels >= 50; });
  };
  const auto twoSeconds = [&] {
    for (unsigned i : plots) {
      mpFXYVector* layer = window->GetNodeLayer(i, kMotionNode);
      if (!layer) return false;
      mpFXYLocker lock(layer);
      if (layer->GetSize() < 2 || layer->GetX(layer->GetSize() - 1) - layer->GetX(0) < 2.0)
        return false;
    }
    return true;
  };
  wxImage first;
  std::vector<CurveInCell> firstCurves;
  ASSERT_TRUE(ServeUntil([&] {
    if (!twoSeconds()) return false;
    first = CaptureMainWindow(*window);
    firstCurves = curves(first);
    return allDrawn(firstCurves);
  })) << "not every plot drew the demo's curve";
  const auto firstAt = Clock::now();
  const auto rightEdge = [&](unsigned i) {
    mpWindow* plot = window->GetPlots()[i];
    const PlotView& view = plot->GetView();
    return view.GetPosX() + plot->GetClientSize().GetWidth() / view.GetScaleX();
  };
  std::vector<double> firstEdges;
  for (unsigned i : plots) firstEdges.push_back(rightEdge(i));
  first.SaveFile(gui_shell_fixture::ScreenshotFolder() + "/screenshot-demo-run-first.png",
                 wxBITMAP_TYPE_PNG);

  // Some seconds of wall time later (the clock is what is measured; the
  // window runs meanwhile): five, or less where the stream's start would
  // scroll out of a cell first (a loaded machine draws the first shot late).
  double lead = 5.0;
  for (size_t k = 0; k < plots.size(); ++k) {
    const CurveInCell& c = firstCurves[k];
    if (!c.leftmost || std::abs(*c.leftmost - c.firstPoint) > 3) continue;
    lead = std::min(lead, 0.8 * *c.leftmost / window->GetPlots()[plots[k]]->GetView().GetScaleX());
  }
  const auto wait = std::chrono::duration<double>(std::max(lead, 1.0));
  ASSERT_TRUE(ServeUntil([&] { return Clock::now() - firstAt >= wait; }));
  const wxImage second = CaptureMainWindow(*window);
  const double apart = std::chrono::duration<double>(Clock::now() - firstAt).count();
  second.SaveFile(gui_shell_fixture::ScreenshotFolder() + "/screenshot-demo-run-second.png",
                  wxBITMAP_TYPE_PNG);
  const std::vector<CurveInCell> secondCurves = curves(second);
  EXPECT_TRUE(allDrawn(secondCurves));
  ASSERT_EQ(secondCurves.size(), kDefaultPlots);

  size_t measured = 0;
  for (size_t k = 0; k < plots.size(); ++k) {
    SCOPED_TRACE(plots[k]);
    // The time axis of every plot moved with the clock...
    EXPECT_NEAR(rightEdge(plots[k]) - firstEdges[k], apart, 0.5);
    // ...and so did the curve on the screen: where its first point (the
    // stream's start) shows in both, it drew that far further left.
    const CurveInCell& a = firstCurves[k];
    const CurveInCell& b = secondCurves[k];
    const auto startShown = [](const CurveInCell& c) {
      return c.leftmost && std::abs(*c.leftmost - c.firstPoint) <= 3;
    };
    if (!startShown(a) || !startShown(b)) continue;
    const double pixelsPerSecond = window->GetPlots()[plots[k]]->GetView().GetScaleX();
    const double moved = (*a.leftmost - *b.leftmost) / pixelsPerSecond;
    EXPECT_NEAR(moved, apart, 0.5);
    ++measured;
  }
  // The stream started a few seconds before the first screenshot: its start
  // is in view in both of them.
  EXPECT_GT(measured, 0u);
}

}  // namespace velmora::demo_run_test
