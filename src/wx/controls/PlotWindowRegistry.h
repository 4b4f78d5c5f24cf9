// The live plot windows, process-wide: a plot window adds itself when
// constructed and removes itself when destroyed; the whole-program plot
// operations walk it. Empty at start and at program end; GUI thread only (so
// it is not locked).
#pragma once

#include <vector>

class mpWindow;

std::vector<mpWindow*>& PlotWindows();
