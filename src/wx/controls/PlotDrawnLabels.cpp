/*
 * Labels are found by mode, decimals and value bits, and each caches a pointer into the window's
 * texts, used only while the window's generation matches.
 */
#include "wx/controls/PlotDrawnLabels.h"

#include "wx/controls/MathPlot.h"

#include <algorithm>
#include <bit>

void PlotDrawnLabels::Begin() {
  // A few renders' labels: the list is searched one by one.
  constexpr std::size_t kMostLabels = 64;
  // At 65 labels even the lasting ones go; at 64 they stay.
  if (labels_.size() > kMostLabels) {
    labels_.clear();
    return;
  }
  std::erase_if(labels_, [](const Label& label) { return !label.lasting; });
}

PlotDrawnLabels::Label* PlotDrawnLabels::Find(int mode, double value, int decimals) {
  // Bits, not ==: a NaN finds its own label, while 0.0 and -0.0 get one each.
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (Label& label : labels_)
    if (label.bits == bits && label.mode == mode && label.decimals == decimals) return &label;
  return nullptr;
}

PlotDrawnLabels::Label& PlotDrawnLabels::Add(int mode, double value, int decimals,
                                             const wxString& text, bool lasting) {
  Label& label = labels_.emplace_back();
  label.mode = mode;
  label.decimals = decimals;
  label.bits = std::bit_cast<uint64_t>(value);
  label.lasting = lasting;
  label.text = text;
  return label;
}

PlotKeptTexts::Text& PlotDrawnLabels::Kept(Label& label, mpWindow& w, wxDC& dc) {
  // After a new generation the old pointer may dangle, so it is replaced without being read.
  if (!label.kept || label.generation != w.GetTextsGeneration()) {
    label.kept = &w.KeptTextOf(dc, label.text);
    // Taken after: finding a new text may have emptied the window's texts.
    label.generation = w.GetTextsGeneration();
  }
  return *label.kept;
}
