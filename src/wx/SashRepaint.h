// A splitter of the main window that draws its sash only when the region to
// repaint reaches outside its two panes: the toolkit repaints every window
// under a plot each time the plot shows a new bitmap, and the splitter drew
// its sash through the theme on each of those repaints, twenty a second
// while the plots run (a tenth of the GUI thread with one node,
// scripts/measure-cpu.sh --perf). A repaint that touches the sash, a border
// or a pane's gap draws as the splitter always did.
#pragma once

class wxSplitterWindow;

void RepaintSashOnlyWhereDamaged(wxSplitterWindow* splitter);
