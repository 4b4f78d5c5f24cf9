// The progress reporter of a fill job: per piece and node the share of the
// missing frames recovered so far, per node and overall the share still
// missing ("TotalLoss"), and on the final call what stayed missing.
//
// The pieces are read under jobMutex; the reports are made after it is
// released, so a listener never runs under a lock the request threads wait
// for.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"

namespace velmora {

namespace {

constexpr int64_t kSleepMs = 100;
constexpr int64_t kReportEveryMs = 501;
constexpr int kPieces = 100;

struct PendingReport {
  uint32_t node;
  int value;
  std::wstring text;
};

std::wstring totalLoss(uint64_t remaining, uint64_t of) {
  double pct = of == 0 ? 0.0 : static_cast<double>(remaining) * 100.0 / static_cast<double>(of);
  // A single lost frame among very many still shows.
  if (pct <= 0.01 && remaining > 0) pct = 0.01;
  wchar_t text[64];
  std::swprintf(text, 64, L"TotalLoss %f", pct);
  return text;
}

}  // namespace

void BinaryFiller::ReportProgress(bool final) {
  int64_t lastReport = NowMs();
  bool done = false;
  while (!done && !requestsFinished.load()) {
    if (!final) {
      SleepFor(kSleepMs);
      if (requestsFinished.load()) break;
      if (NowMs() - lastReport < kReportEveryMs) continue;
    }
    struct Totals {
      uint64_t count = 0;
      uint64_t remaining = 0;
    };
    std::map<uint32_t, Totals> totals;
    uint64_t overallRemaining = 0;
    uint64_t overallMissing = 0;
    bool anyRemaining = false;
    bool cutShort = false;
    std::vector<PendingReport> reports;
    {
      std::lock_guard<std::mutex> lock(jobMutex);
      for (int i = 1; i <= kPieces; ++i) {
        if (requestsFinished.load()) {
          cutShort = true;
          break;
        }
        const auto it = pieces.find(static_cast<uint32_t>(i));
        if (it == pieces.end()) continue;
        PieceProgress& piece = it->second;
        const std::vector<uint32_t> nodes = piece.nodes;
        for (const uint32_t n : nodes) {
          if (piece.UpdatePercent(n)) {
            const auto pct = piece.percent.find(n);
            reports.push_back(
                {n, i, std::to_wstring(pct == piece.percent.end() ? 0 : pct->second)});
          }
          const auto count = piece.count.find(n);
          const auto remaining = piece.remaining.find(n);
          const auto missing = piece.missingAtAnalysis.find(n);
          const uint64_t left = remaining == piece.remaining.end() ? 0 : remaining->second.size();
          Totals& t = totals[n];
          t.count += count == piece.count.end() ? 0 : count->second;
          t.remaining += left;
          overallRemaining += left;
          overallMissing += missing == piece.missingAtAnalysis.end() ? 0 : missing->second.size();
          if (left > 0) {
            anyRemaining = true;
            if (final) reports.push_back({n, i, L"Error"});
          }
        }
      }
    }
    // Totals of the pieces visited before the requests finished would
    // understate the loss: the final call reports the full ones.
    if (!cutShort) {
      for (const auto& [n, t] : totals) {
        reports.push_back({n, 0, totalLoss(t.remaining, t.count)});
        if (final && t.remaining > 0) {
          uint32_t number = n;
          if (transformer) {
            const uint32_t id = transformer->getDeviceInfo(n).GetNodeID();
            if (id != 0) number = id;
          }
          reports.push_back({n, 0,
                             L"Error: Node " + std::to_wstring(number) + L" missed " +
                                 std::to_wstring(t.remaining) +
                                 (t.remaining > 1 ? L" samples." : L" sample.")});
        }
      }
      reports.push_back({0, 0, totalLoss(overallRemaining, overallMissing)});
    }
    for (const PendingReport& r : reports) {
      access->ProgressUpdate(fileName, r.node, ProgressUpdateType::FillLossRequests, r.value,
                             r.text);
    }
    done = final || !anyRemaining;
    lastReport = NowMs();
  }
}

}  // namespace velmora
