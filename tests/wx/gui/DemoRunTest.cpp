// The program as scripts/run.sh starts it: the demo node program
// (velmora_demo_node) streaming on a pseudo-terminal, its stable link saved
// by the demo store (velmora_demo_store) as the open and selected port, and
// the program reopening it at start-up. The toolkit's own event loop runs
// the window (its GUI timer, the library's posted events); the test looks at
// screenshots of the main window as a user would: every plot cell of the
// default layout draws the motion node's curve, and in two screenshots taken
// 5 s of wall time apart the curves and the time axis have moved by 5 s; the
// tracker's 3D view shows the motion node whole and turning in every view;
// the map, offline, shows the node's GNSS walk with its label on top.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/choice.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dll/Velmora.h"
#include "io/FFTHandler.h"
#include "support/ConnectionKit.h"
#include "support/ManualClock.h"
#include "support/TempDir.h"
#include "wx/MapWindow.h"
#include "wx/OrientationScene.h"
#include "wx/TrackerWindow.h"
#include "wx/VelmoraStudio.h"
#include "wx/VelmoraStudioConfig.h"
#include "wx/controls/GlPane.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/mpFXYVector.h"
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

// A plot cell's rectangle in the main window's client area.
wxRect CellOf(VelmoraStudio& window, mpWindow& plot) {
  return wxRect(window.ScreenToClient(plot.GetScreenPosition()), plot.GetClientSize());
}

struct CurveInCell {
  size_t pixels = 0;            // of the curve's colour
  std::optional<int> leftmost;  // column of the first one, from the cell's left
  // The stream's start lies well inside the view (by half a second): the
  // curve's leftmost pixel is its start even in a frame painted a little
  // before the shot (a loaded machine paints late).
  bool startInView = false;
  double startLead = 0;  // seconds until the start leaves the view
  int firstPoint = 0;    // where the view puts the start now
  double pixelsPerSecond = 0;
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
    demo_.reset();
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

  // Starts the program as scripts/run.sh does: the demo node streaming, its
  // link saved by the demo store as the open and selected port, the build's
  // resources (or those given) and node models in the resource folder.
  void StartAsRunShDoes(
      const std::map<wxString, std::string>& resources = gui_shell_fixture::StagedResources()) {
    demo_ = std::make_unique<DemoNode>(dir.Path() / "velmora-demo-node");
    const std::string link = demo_->FirstLine();
    ASSERT_FALSE(link.empty()) << "the demo node did not start";

    const wxString store = VelmoraStudioConfig::UserStorePath();
    ASSERT_TRUE(wxFileName::Mkdir(wxFileName(store).GetPath(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    const wxString tool = VELMORA_DEMO_STORE;
    const wxString linkText = wxString::FromUTF8(link);
    const wchar_t* const argv[] = {tool.wc_str(), store.wc_str(), linkText.wc_str(), nullptr};
    ASSERT_EQ(wxExecute(argv, wxEXEC_SYNC | wxEXEC_NOEVENTS), 0);

    const auto models = gui_shell_fixture::BuiltModels();
    MakeResources(&resources, nullptr, &models);
    ASSERT_TRUE(Start({L"-n"}));
    ASSERT_NE(Window(), nullptr);
    EXPECT_EQ(Window()->GetSelectedPort(), linkText);
  }

  // As the user chooses a menu item of the main window.
  void ChooseMenuItem(const char* item) {
    wxCommandEvent choose(wxEVT_MENU, XRCID(item));
    Window()->GetEventHandler()->ProcessEvent(choose);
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
  std::unique_ptr<DemoNode> demo_;
};

TEST_F(DemoRun, EveryPlotDrawsTheDemoAndScrollsWithTheWallClock) {
  ASSERT_NO_FATAL_FAILURE(StartAsRunShDoes());
  VelmoraStudio* window = Window();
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
      if (layer->GetSize() > 0) {
        const PlotView& view = plot.GetView();
        found.back().startLead = layer->GetX(0) - view.GetPosX();
        found.back().firstPoint = view.XToScreen(layer->GetX(0));
        found.back().pixelsPerSecond = view.GetScaleX();
        found.back().startInView = found.back().startLead > 0.5;
      }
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
  const auto startShown = [](const CurveInCell& c) { return c.leftmost && c.startInView; };
  wxImage first;
  std::vector<CurveInCell> firstCurves;
  const auto takeFirst = [&] {
    return ServeUntil([&] {
      if (!twoSeconds()) return false;
      first = gui_shell_fixture::ClientImage(*window);
      firstCurves = curves(first);
      return allDrawn(firstCurves);
    });
  };
  ASSERT_TRUE(takeFirst()) << "not every plot drew the demo's curve";
  // A loaded machine may draw every cell only once the stream's start has
  // scrolled out of them; cleared as the user clears the view, the curves
  // start again at the right edge, in view.
  if (std::none_of(firstCurves.begin(), firstCurves.end(), startShown)) {
    ChooseMenuItem("menu_view_clear");
    ASSERT_TRUE(takeFirst()) << "not every plot drew the demo's curve after clearing";
  }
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
    if (!startShown(c)) continue;
    // Half a second of it stays in view at the second shot.
    lead = std::min(lead, 0.8 * (c.startLead - 0.5));
  }
  const auto wait = std::chrono::duration<double>(std::max(lead, 1.0));
  ASSERT_TRUE(ServeUntil([&] { return Clock::now() - firstAt >= wait; }));
  const wxImage second = gui_shell_fixture::ClientImage(*window);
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

// What the 3D view drew in one frame: the pixels that are not its
// background.
struct DrawnScene {
  size_t pixels = 0;
  wxRect box;  // around them
  double centreX = 0, centreY = 0;
  // Luminance of the brightest tenth of the pixels inside the drawing (all
  // eight neighbours drawn too: the edges blend into the background).
  double brightest = 0;
};

double Luminance(unsigned char r, unsigned char g, unsigned char b) {
  return 0.299 * r + 0.587 * g + 0.114 * b;
}

bool Drawn(const wxImage& frame, int x, int y, const wxColour& background) {
  return frame.GetRed(x, y) != background.Red() || frame.GetGreen(x, y) != background.Green() ||
         frame.GetBlue(x, y) != background.Blue();
}

DrawnScene Analyse(const wxImage& frame, const wxColour& background) {
  DrawnScene scene;
  std::vector<double> inside;
  for (int y = 0; y < frame.GetHeight(); ++y) {
    for (int x = 0; x < frame.GetWidth(); ++x) {
      if (!Drawn(frame, x, y, background)) continue;
      scene.box = scene.pixels == 0 ? wxRect(x, y, 1, 1) : scene.box.Union(wxRect(x, y, 1, 1));
      ++scene.pixels;
      scene.centreX += x;
      scene.centreY += y;
      bool interior = x > 0 && y > 0 && x + 1 < frame.GetWidth() && y + 1 < frame.GetHeight();
      for (int dy = -1; interior && dy <= 1; ++dy)
        for (int dx = -1; interior && dx <= 1; ++dx)
          interior = Drawn(frame, x + dx, y + dy, background);
      if (interior)
        inside.push_back(Luminance(frame.GetRed(x, y), frame.GetGreen(x, y), frame.GetBlue(x, y)));
    }
  }
  if (scene.pixels > 0) {
    scene.centreX /= static_cast<double>(scene.pixels);
    scene.centreY /= static_cast<double>(scene.pixels);
  }
  if (!inside.empty()) {
    const auto tenth = inside.begin() + static_cast<std::ptrdiff_t>(inside.size() * 9 / 10);
    std::nth_element(inside.begin(), tenth, inside.end());
    scene.brightest = *tenth;
  }
  return scene;
}

// Pixels drawn in one frame and not in the other.
size_t Moved(const wxImage& a, const wxImage& b, const wxColour& background) {
  size_t moved = 0;
  for (int y = 0; y < a.GetHeight() && y < b.GetHeight(); ++y)
    for (int x = 0; x < a.GetWidth() && x < b.GetWidth(); ++x)
      moved += Drawn(a, x, y, background) != Drawn(b, x, y, background);
  return moved;
}

// The 3D view as a user meets it: opened while the demo streams, every view
// of the View choice shows the motion node whole, inside the view and, where
// it stands alone, in its middle; it turns with the node; the model is lit,
// its brightest faces well above the node's own (dark) colour. A node without
// an orientation (the data-acquisition node) takes no place: it pushed the
// motion node to the top of a circle of two, out of the view.
class DemoRunTracker : public DemoRun {};

TEST_F(DemoRunTracker, EveryViewShowsTheMotionNodeWholeLitAndTurning) {
  ASSERT_NO_FATAL_FAILURE(StartAsRunShDoes());
  VelmoraStudio* window = Window();
  // As the toolbar's Tracker button and View > Tracker open it.
  ChooseMenuItem("menu_view_tracker");
  auto* tracker = dynamic_cast<TrackerWindow*>(window->GetTrackerDialog().get());
  ASSERT_NE(tracker, nullptr);
  ASSERT_TRUE(tracker->IsShown());
  BasicGLPane* pane = tracker->GetPane();
  ASSERT_NE(pane, nullptr) << "no OpenGL format on the display";
  pane->CaptureFrames(true);
  auto* views = dynamic_cast<wxChoice*>(tracker->FindWindow(XRCID("tracker_view")));
  auto* nodes = dynamic_cast<wxChoice*>(tracker->FindWindow(XRCID("tracker_node")));
  ASSERT_TRUE(views && nodes);
  const auto& rgb = pane->Scene().Background();
  const wxColour background(rgb[0], rgb[1], rgb[2]);
  ASSERT_TRUE(ServeUntil([&] { return tracker->GetNodeIDs().size() == 2; }))
      << "the tracker did not list the demo's two nodes";
  const wxColour colour = window->GetNodeColour(kMotionNode);
  const double nodeLuminance = Luminance(colour.Red(), colour.Green(), colour.Blue());
  const auto choose = [](wxChoice* choice, unsigned item) {
    choice->SetSelection(static_cast<int>(item));
    wxCommandEvent change(wxEVT_CHOICE, choice->GetId());
    change.SetString(choice->GetString(item));
    change.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(change);
  };
  // The next frame painted after this call that `take` accepts.
  const auto nextFrame = [&](const std::function<bool(const wxImage&)>& take) {
    // Each frame is judged once: judging the last one again at every turn of
    // the loop kept a sanitizer build's loop too busy to paint the next.
    int seen = pane->PaintCount();
    wxImage frame;
    const bool taken = ServeUntil(
        [&] {
          if (pane->PaintCount() == seen) return false;
          seen = pane->PaintCount();
          if (!take(pane->LastFrame())) return false;
          frame = pane->LastFrame().Copy();
          return true;
        },
        std::chrono::seconds(30));
    return taken ? frame : wxImage();
  };

  ASSERT_EQ(tracker->GetNodeID(), 0u) << "all nodes shown";
  for (unsigned v = 0; v < views->GetCount(); ++v) {
    const wxString name = views->GetString(v);
    SCOPED_TRACE(name.ToStdString());
    choose(views, v);
    const wxImage first =
        nextFrame([&](const wxImage& frame) { return Analyse(frame, background).pixels > 500; });
    ASSERT_TRUE(first.IsOk()) << "the view drew no node";
    // The node turns: a later frame draws it elsewhere.
    const DrawnScene before = Analyse(first, background);
    const wxImage later = nextFrame(
        [&](const wxImage& frame) { return Moved(first, frame, background) > before.pixels / 10; });
    EXPECT_TRUE(later.IsOk()) << "the node did not turn";
    first.SaveFile(gui_shell_fixture::ScreenshotFolder() + "/screenshot-demo-tracker-" +
                       name.ToStdString() + ".png",
                   wxBITMAP_TYPE_PNG);
    for (const wxImage* frame : {&first, &later}) {
      if (!frame->IsOk()) continue;
      const DrawnScene drawn = Analyse(*frame, background);
      const wxSize size = frame->GetSize();
      // Whole: off every edge of the view.
      EXPECT_GE(drawn.box.GetLeft(), 2);
      EXPECT_GE(drawn.box.GetTop(), 2);
      EXPECT_LE(drawn.box.GetRight(), size.x - 3);
      EXPECT_LE(drawn.box.GetBottom(), size.y - 3);
      // Alone in the middle of the view (an arm of one stick hangs from it).
      if (name != "Arm") {
        EXPECT_NEAR(drawn.centreX, size.x / 2.0, size.x / 10.0);
        EXPECT_NEAR(drawn.centreY, size.y / 2.0, size.y / 10.0);
      }
    }
    // The model is all the node's colour, lit: as it turns, its faces come
    // towards the light and show well brighter than that colour. (How much
    // brighter one frame shows depends on how the node stands in it.)
    if (name == "Model") {
      const wxImage lit = nextFrame([&](const wxImage& frame) {
        return Analyse(frame, background).brightest >= nodeLuminance + 25;
      });
      EXPECT_TRUE(lit.IsOk()) << "no face of the model came towards the light";
    }
  }

  // The data-acquisition node alone: nothing to turn, the view stays empty.
  const auto& listed = tracker->GetNodeIDs();
  const auto daq =
      std::find_if(listed.begin(), listed.end(), [](uint32_t key) { return key != kMotionNode; });
  ASSERT_NE(daq, listed.end());
  choose(nodes, static_cast<unsigned>(daq - listed.begin()));
  EXPECT_EQ(tracker->GetNodeID(), *daq);
  const wxImage empty = nextFrame([](const wxImage&) { return true; });
  ASSERT_TRUE(empty.IsOk());
  EXPECT_EQ(Analyse(empty, background).pixels, 0u);
}

// Pixels of this colour, give or take the blending of a shape's edges.
size_t PixelsNear(const wxImage& shot, const wxColour& colour, int within) {
  size_t found = 0;
  for (int y = 0; y < shot.GetHeight(); ++y)
    for (int x = 0; x < shot.GetWidth(); ++x)
      found += std::abs(shot.GetRed(x, y) - colour.Red()) <= within &&
               std::abs(shot.GetGreen(x, y) - colour.Green()) <= within &&
               std::abs(shot.GetBlue(x, y) - colour.Blue()) <= within;
  return found;
}

// The map as a user meets it while the demo streams and no tiles can load:
// the shipped page draws the motion node's GNSS walk on the empty map in the
// node's colour, its newest point labelled with the node's number, the label
// above the marks of the track. (The page stacks marks by their height on the
// screen: the marks of the points just walked, lower down, covered the label.)
class DemoRunMap : public DemoRun {
protected:
  void SetUp() override {
    DemoRun::SetUp();
    // The web engine then paints into the window, where a screenshot sees it.
    wxSetEnv("WEBKIT_DISABLE_COMPOSITING_MODE", "1");
  }
};

TEST_F(DemoRunMap, TheEmptyMapShowsTheWalkLabelledOnTop) {
  ASSERT_NO_FATAL_FAILURE(StartAsRunShDoes(
      gui_shell_fixture::WithOfflineMapPage(gui_shell_fixture::StagedResources())));
  VelmoraStudio* window = Window();
  ChooseMenuItem("menu_view_map");
  auto* map = dynamic_cast<MapWindow*>(window->GetMapDialog().get());
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(map->IsShown());
  ASSERT_NE(map->GetWebView(), nullptr);
  const auto evaluate = [&](const wxString& script) {
    wxString out;
    return map->GetWebView()->RunScript(script, &out) ? out : wxString("<failed>");
  };
  // The drawn track with a label: its colour, label, marks and whether the
  // label stands above every mark.
  const wxString track = R"((function () {
  if (typeof vm === 'undefined' || !vm.map) return 'no map';
  for (var key in vm.nodes) {
    var n = vm.nodes[key];
    var label = n.fixMarker && n.fixMarker.getElement();
    if (!n.gps || !label) continue;
    if (n.marks.gps.length < 10) return 'walking';
    var highest = -Infinity;
    n.marks.gps.forEach(function (mark) {
      var e = mark.getElement();
      if (e && e.style.zIndex !== '') highest = Math.max(highest, Number(e.style.zIndex));
    });
    return [n.colour, label.textContent, Number(label.style.zIndex) > highest ? 'on top' : 'under'].join(' ');
  }
  return 'no track';
})())";
  wxString drawn;
  ASSERT_TRUE(ServeUntil([&] {
    drawn = evaluate(track);
    return drawn.StartsWith("#");
  })) << drawn;
  const wxColour colour = window->GetNodeColour(kMotionNode);
  const wxString label = wxString::Format(
      "%u", window->GetDeviceInfo(window->GetSelectedPort(), kMotionNode).GetNodeID());
  EXPECT_EQ(
      drawn.Lower().ToStdString(),
      (colour.GetAsString(wxC2S_HTML_SYNTAX) + " " + label + " on top").Lower().ToStdString());

  // On the screen: the track in the node's colour and the label's green.
  const wxColour labelGreen(0x2e, 0x7d, 0x32);
  wxImage shot;
  const bool shown = ServeUntil([&] {
    shot = gui_shell_fixture::ClientImage(*map);
    // The walk is a few metres long: drawn at the zoom that fits it, it covers
    // some dozens of pixels.
    return PixelsNear(shot, colour, 32) > 40 && PixelsNear(shot, labelGreen, 0) > 50;
  });
  shot.SaveFile(gui_shell_fixture::ScreenshotFolder() + "/screenshot-demo-map.png",
                wxBITMAP_TYPE_PNG);
  EXPECT_TRUE(shown) << "track pixels " << PixelsNear(shot, colour, 32) << ", label pixels "
                     << PixelsNear(shot, labelGreen, 0);
}

}  // namespace velmora::demo_run_test
