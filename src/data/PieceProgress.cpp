#include <cmath>

#include "data/BinaryFiller.h"

namespace velmora {

PieceProgress::PieceProgress(uint32_t firstSn, std::vector<uint32_t> nodes_)
    : first(firstSn), last(firstSn), nodes(std::move(nodes_)) {
  for (const uint32_t node : nodes) {
    percent[node] = 100;
    count[node] = 0;
  }
}

bool PieceProgress::Contains(uint32_t sn) const { return first <= sn && sn <= last; }

void PieceProgress::AddEntry(uint32_t node, uint32_t sn, bool missing) {
  ++count[node];
  last = sn;
  if (missing) {
    remaining[node].insert(sn);
    missingAtAnalysis[node].insert(sn);
  }
}

bool PieceProgress::UpdatePercent(uint32_t node) {
  const auto counted = count.find(node);
  if (counted == count.end()) return false;
  int value = 100;  // counted but never seen: nothing of it can be missing
  if (counted->second != 0) {
    const auto left = remaining.find(node);
    const double missing = left == remaining.end() ? 0.0 : static_cast<double>(left->second.size());
    value = static_cast<int>(
        std::floor(100.0 - missing * 100.0 / static_cast<double>(counted->second)));
  }
  int& stored = percent[node];
  const bool changed = stored != value;
  stored = value;
  return changed;
}

int PieceProgress::GetPercent(uint32_t node) const {
  const auto it = percent.find(node);
  return it == percent.end() ? 0 : it->second;
}

uint32_t PieceProgress::GetCount(uint32_t node) const {
  const auto it = count.find(node);
  return it == count.end() ? 0 : it->second;
}

const std::set<uint32_t>* PieceProgress::RemainingOf(uint32_t node) const {
  const auto it = remaining.find(node);
  return it == remaining.end() ? nullptr : &it->second;
}

const std::set<uint32_t>* PieceProgress::MissingAtAnalysisOf(uint32_t node) const {
  const auto it = missingAtAnalysis.find(node);
  return it == missingAtAnalysis.end() ? nullptr : &it->second;
}

void PieceProgress::EraseRemaining(uint32_t node, uint32_t sn) {
  const auto it = remaining.find(node);
  if (it != remaining.end()) it->second.erase(sn);
}

}  // namespace velmora
