#include "wx/plot/PlotAutoYRange.h"
#include "wx/plot/PlotPaintCadence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace velmora::plot_paint_cadence_test {

// Drives the cadence as the window does: the owner's timer runs the paint
// step; every refresh it asks for is followed by one paint event, which in
// unthreaded mode may render. render() returns whether the render moved the
// kept y range.
struct PaintRun {
  int refreshes = 0;
  int updateRequests = 0;
  int resizes = 0;
  std::vector<int> renderedAtStep;  // paint steps whose paint event rendered
};

PaintRun RunSteps(PlotPaintCadence& cadence, int steps, const std::function<bool()>& render) {
  PaintRun run;
  for (int i = 1; i <= steps; ++i) {
    const PlotPaintCadence::Step step = cadence.Paint(static_cast<unsigned>(i), false);
    if (step.updateSizeAndView) {
      ++run.resizes;
      cadence.SetDirty();  // re-fitting the view marks the window dirty
    }
    if (!step.refresh) continue;
    ++run.refreshes;
    if (cadence.OnPaint()) {
      run.renderedAtStep.push_back(i);
      cadence.RenderDone(render());
    }
  }
  return run;
}

TEST(PlotPaintCadence, OneChangeGivesOneRenderAndOneRefresh) {
  PlotPaintCadence cadence;
  cadence.SetRenderInterval(25);  // a render due on every step
  cadence.SetDirty();
  const PaintRun run = RunSteps(cadence, 20, [] { return false; });
  EXPECT_EQ(run.refreshes, 1);
  EXPECT_EQ(run.renderedAtStep, std::vector<int>{1});
  EXPECT_FALSE(cadence.IsDirty());

  // Quiet afterwards, until the next change.
  EXPECT_EQ(RunSteps(cadence, 20, [] { return false; }).refreshes, 0);
  cadence.SetDirty();
  EXPECT_EQ(RunSteps(cadence, 20, [] { return false; }).refreshes, 1);
}

TEST(PlotPaintCadence, AnExposeShowsTheBitmapAndRendersOnlyWhatWasNeverDrawn) {
  PlotPaintCadence cadence;
  cadence.SetRenderInterval(200);
  cadence.SetDirty();
  // A paint event the step did not ask for (the window uncovered) shows the
  // bitmap it has; a window that has drawn nothing yet renders.
  EXPECT_FALSE(cadence.OnPaint(true));
  EXPECT_TRUE(cadence.OnPaint(false));
  // The step's turn makes a render due once.
  for (unsigned i = 1; i <= 8; ++i) cadence.Paint(i, false);
  EXPECT_TRUE(cadence.IsRenderDue());
  EXPECT_TRUE(cadence.OnPaint(true));
  EXPECT_FALSE(cadence.OnPaint(true));
}

TEST(PlotPaintCadence, ThreadedStepsRequestRendersAndRefreshWhenOneFinished) {
  PlotPaintCadence cadence;
  cadence.SetSizeChanged();
  cadence.SetDirty();
  PaintRun run;
  bool finished = false;
  for (unsigned i = 1; i <= 10; ++i) {
    const PlotPaintCadence::Step step = cadence.Paint(i, true, std::exchange(finished, false));
    EXPECT_FALSE(step.updateSizeAndView);  // the render thread re-fits
    run.refreshes += step.refresh;
    if (step.requestUpdate) {
      ++run.updateRequests;
      run.resizes += step.resize;
      cadence.RenderDone(false);  // the thread renders between two steps
      finished = true;
    }
  }
  EXPECT_EQ(run.updateRequests, 1);
  EXPECT_EQ(run.resizes, 1);
  EXPECT_EQ(run.refreshes, 1);
  EXPECT_FALSE(cadence.IsSizeChanged());
}

TEST(PlotPaintCadence, SizeChangeRefitsAndRendersAtOnceInUnthreadedMode) {
  PlotPaintCadence cadence;
  cadence.SetRenderInterval(200);
  cadence.SetSizeChanged();
  const PaintRun run = RunSteps(cadence, 10, [] { return false; });
  EXPECT_EQ(run.resizes, 1);
  EXPECT_EQ(run.refreshes, 1);
  EXPECT_EQ(run.renderedAtStep, std::vector<int>{1});
}

TEST(PlotPaintCadence, RendersOnEveryIntervalOverTwentyFiveMillisecondsStep) {
  const struct {
    int interval;
    std::vector<unsigned> renders;  // among the first 16 steps, all dirty
  } cases[] = {
      {200, {8, 16}},
      {50, {2, 4, 6, 8, 10, 12, 14, 16}},
      {75, {3, 6, 9, 12, 15}},
      {25, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},  // at least every step
  };
  for (const auto& c : cases) {
    PlotPaintCadence cadence;
    cadence.SetRenderInterval(c.interval);
    std::vector<unsigned> renders;
    for (unsigned step = 1; step <= 16; ++step) {
      cadence.SetDirty();
      if (cadence.Paint(step, false).refresh && cadence.OnPaint()) renders.push_back(step);
    }
    EXPECT_EQ(renders, c.renders) << c.interval;
  }
  // A step whose turn comes while nothing changed refreshes nothing.
  PlotPaintCadence clean;
  for (unsigned step = 1; step <= 16; ++step)
    EXPECT_FALSE(clean.Paint(step, false).refresh) << step;
}

// Windows of one render interval render on the same steps, whenever each
// was made and whatever they drew before: one redraw of the frame shows
// them all. Windows of other intervals keep their own turns.
TEST(PlotPaintCadence, WindowsOfOneIntervalRenderOnTheSameSteps) {
  std::vector<PlotPaintCadence> windows(6);
  const int intervals[] = {50, 50, 50, 200, 200, 25};
  std::vector<std::vector<unsigned>> renders(windows.size());
  for (unsigned step = 1; step <= 16; ++step) {
    for (std::size_t i = 0; i < windows.size(); ++i) {
      windows[i].SetRenderInterval(intervals[i]);
      // Some become dirty only now and then.
      if (i % 2 == 0 || step % 3 == 0) windows[i].SetDirty();
      if (windows[i].Paint(step, false).refresh && windows[i].OnPaint()) {
        renders[i].push_back(step);
        windows[i].RenderDone(false);
      }
    }
  }
  EXPECT_EQ(renders[0], (std::vector<unsigned>{2, 4, 6, 8, 10, 12, 14, 16}));
  EXPECT_EQ(renders[1], (std::vector<unsigned>{4, 6, 10, 12, 16}));  // dirty at 3, 6, ...
  EXPECT_EQ(renders[2], renders[0]);
  EXPECT_EQ(renders[3], (std::vector<unsigned>{8, 16}));
  EXPECT_EQ(renders[4], (std::vector<unsigned>{8, 16}));
  EXPECT_EQ(renders[5], (std::vector<unsigned>{3, 6, 9, 12, 15}));  // every step a turn
}

// A window postponed by a step that had no time left has its turn on the
// next step, whatever its interval; the refresh that step gives ends it, a
// size change or a threaded step as well, and a clean window postponed asks
// nothing.
TEST(PlotPaintCadence, APostponedWindowHasItsTurnOnTheNextStep) {
  const struct {
    int interval;
    unsigned step;  // the next step, not a turn of the interval
  } cases[] = {{200, 3}, {50, 5}, {75, 7}};
  for (const auto& c : cases) {
    PlotPaintCadence cadence;
    cadence.SetRenderInterval(c.interval);
    cadence.SetDirty();
    EXPECT_FALSE(cadence.HasWork(c.step, false)) << c.interval;
    cadence.Postpone(c.step - 2);
    cadence.Postpone(c.step - 1);  // again: it waits from the first
    EXPECT_EQ(cadence.PostponedAt(), c.step - 2);
    EXPECT_TRUE(cadence.HasWork(c.step, false)) << c.interval;
    EXPECT_TRUE(cadence.Paint(c.step, false).refresh) << c.interval;
    EXPECT_FALSE(cadence.IsPostponed());
    EXPECT_TRUE(cadence.OnPaint());
    cadence.RenderDone(false);
    EXPECT_FALSE(cadence.HasWork(c.step + 1, false)) << c.interval;
  }
  PlotPaintCadence clean;
  clean.Postpone(2);
  EXPECT_FALSE(clean.HasWork(3, false));
  EXPECT_FALSE(clean.Paint(3, false).refresh);
  for (const bool threaded : {false, true}) {
    PlotPaintCadence cadence;
    cadence.SetDirty();
    cadence.Postpone(2);
    if (!threaded) cadence.SetSizeChanged();
    cadence.Paint(3, threaded);
    EXPECT_FALSE(cadence.IsPostponed()) << threaded;
  }
}

// A render as the window makes it: the kept y range moves to what the series
// showed when automatic y scaling is on.
struct AutoYPlot {
  bool autoScale = true;
  double keptMin = 0, keptMax = 0;
  int renders = 0;

  bool Render(double visibleMin, double visibleMax) {
    ++renders;
    PlotAutoYRange range(keptMin, keptMax);
    if (autoScale) range.Add(visibleMin, visibleMax, 0.1, false);
    const bool moved = range.Differs(keptMin, keptMax);
    keptMin = range.Min();
    keptMax = range.Max();
    return moved;
  }
};

TEST(PlotPaintCadence, MovingDataKeepsAnAutoScaledPlotRenderingEveryInterval) {
  for (const bool autoScale : {true, false}) {
    PlotPaintCadence cadence;  // 200 ms: every 8th step
    cadence.SetDirty();
    AutoYPlot plot;
    plot.autoScale = autoScale;
    const PaintRun run =
        RunSteps(cadence, 40, [&] { return plot.Render(plot.renders, plot.renders + 5.0); });
    if (autoScale) {
      EXPECT_EQ(run.renderedAtStep, (std::vector<int>{8, 16, 24, 32, 40}));
      EXPECT_EQ(run.refreshes, 5);
      EXPECT_TRUE(cadence.IsDirty());
      EXPECT_EQ(plot.keptMax, 9.0);
    } else {
      // One render clears dirty, and its one refresh shows it: then quiet.
      EXPECT_EQ(run.renderedAtStep, std::vector<int>{8});
      EXPECT_EQ(run.refreshes, 1);
      EXPECT_FALSE(cadence.IsDirty());
    }
  }
}

// The paint step leaves a window before asking the toolkit anything when
// the cadence has no work for it: over every state and step, HasWork says
// whether Paint asks for anything, and a step without work changes nothing.
TEST(PlotPaintCadence, HasWorkSaysWhetherTheStepAsksAnything) {
  for (const int interval : {10, 25, 50, 200}) {
    for (const bool threaded : {false, true}) {
      for (int state = 0; state < 8; ++state) {
        const bool dirty = state & 1, sizeChanged = state & 2, rendered = state & 4;
        for (unsigned step = 1; step <= 9; ++step) {
          PlotPaintCadence cadence;
          cadence.SetRenderInterval(interval);
          if (dirty) cadence.SetDirty();
          if (sizeChanged) cadence.SetSizeChanged();
          const bool work = cadence.HasWork(step, threaded, rendered);
          const PlotPaintCadence::Step asked = cadence.Paint(step, threaded, rendered);
          const bool any =
              asked.requestUpdate || asked.resize || asked.updateSizeAndView || asked.refresh;
          EXPECT_EQ(work, any) << interval << " " << threaded << " " << state << " " << step;
          if (work) continue;
          EXPECT_EQ(cadence.IsDirty(), dirty);
          EXPECT_EQ(cadence.IsSizeChanged(), sizeChanged);
          EXPECT_FALSE(cadence.IsRenderDue());
        }
      }
    }
  }
}

TEST(PlotAutoYRange, GathersTheUnionAndTheSmallestSpan) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Series {
    double min, max, minYRange;
  };
  const struct {
    const char* what;
    std::vector<Series> series;
    bool fitted;
    double min, max, span;
  } cases[] = {
      {"none: the kept range stands", {}, false, -1, 1, 0.1},
      {"one series", {{2, 3, 0.5}}, false, 2, 3, 0.5},
      {"fitted counts the minimum range three times", {{2, 3, 0.5}}, true, 2, 3, 1.5},
      {"union, smaller span wins", {{2, 3, 0.5}, {-4, 2.5, 0.2}, {0, 1, 0.4}}, false, -4, 3, 0.2},
      {"a span of nothing is floored", {{2, 3, 0}}, false, 2, 3, 1e-5},
      {"a later larger span does not replace", {{2, 3, 0.2}, {2, 3, 5}}, false, 2, 3, 0.2},
  };
  for (const auto& c : cases) {
    PlotAutoYRange range(-1, 1);
    for (const Series& s : c.series) range.Add(s.min, s.max, s.minYRange, c.fitted);
    EXPECT_EQ(range.Min(), c.min) << c.what;
    EXPECT_EQ(range.Max(), c.max) << c.what;
    EXPECT_DOUBLE_EQ(range.MinSpan(), c.span) << c.what;
  }

  PlotAutoYRange same(-1, 1);
  EXPECT_FALSE(same.Differs(-1, 1));
  EXPECT_TRUE(same.Differs(-1, 2));
  EXPECT_TRUE(same.Differs(nan, 1));
  PlotAutoYRange fromNan(nan, 1);
  EXPECT_TRUE(fromNan.Differs(nan, 1));  // NaN never equals itself: render again
}

}  // namespace velmora::plot_paint_cadence_test
