/*
 * Each text is measured once, and every emptying takes a new generation number.
 */
#include "wx/controls/PlotKeptTexts.h"

#include <wx/dc.h>

#include <atomic>

namespace {

uint64_t NextPlotTextsGeneration() {
  // Shared by all instances; the first number is 1, so a label's initial 0 matches none.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

PlotKeptTexts::PlotKeptTexts() : generation_(NextPlotTextsGeneration()) {}

PlotKeptTexts::Text& PlotKeptTexts::Of(wxDC& dc, const wxString& text) {
  // Labels change with the view; a long life of zooming must not grow this.
  constexpr std::size_t kMostTexts = 512;
  const auto kept = texts_.find(text);
  if (kept != texts_.end()) return kept->second;
  wxCoord width = 0, height = 0;
  dc.GetTextExtent(text, &width, &height);
  // Emptied before the insert, so the new entry survives; rehashing later leaves references to it
  // valid.
  if (texts_.size() >= kMostTexts) clear();
  Text& made = texts_[text];
  made.extent = wxSize(width, height);
  return made;
}

void PlotKeptTexts::clear() {
  texts_.clear();
  generation_ = NextPlotTextsGeneration();
}
