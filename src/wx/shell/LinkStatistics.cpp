/*
 * Works out losses as differences between running totals and saved earlier totals. Update shifts
 * the current totals into the previous second's before taking new ones, so it has to run once a
 * second and ahead of SecondLoss. The statistics boundary has its own saved totals, which only
 * TakePeriodLoss moves.
 */
#include "wx/shell/LinkStatistics.h"

#include <cmath>
#include <limits>

void LinkStatistics::Update(uint32_t node, uint32_t lost, uint32_t received) {
  Record& r = records_[node];
  r.secondLost = r.lost;
  r.secondSent = r.sent;
  r.lost = lost;
  r.sent = lost + received;
}

LinkStatistics::Loss LinkStatistics::Between(uint32_t lost, uint32_t sent, uint32_t fromLost,
                                             uint32_t fromSent, bool timedOut) {
  Loss loss;
  // Counters the library restarted since are taken whole.
  const bool whole = fromSent == 0;
  loss.lost = whole ? lost : lost - fromLost;
  const uint32_t sentNow = whole ? sent : sent - fromSent;
  if (sentNow != 0) {
    // With lost going from 10 to 12 and sent from 100 to 200, 2 of 100 samples are missing, which
    // gives 2 %.
    loss.percent = loss.lost * 100.0 / sentNow;
  } else {
    loss.percent = timedOut ? 100.0 : std::numeric_limits<double>::quiet_NaN();
  }
  return loss;
}

LinkStatistics::Loss LinkStatistics::SecondLoss(uint32_t node, bool timedOut) const {
  const auto it = records_.find(node);
  // A node without a record counts as having sent nothing: 100 % if timed out, otherwise NaN.
  if (it == records_.end()) return Between(0, 0, 0, 0, timedOut);
  const Record& r = it->second;
  return Between(r.lost, r.sent, r.secondLost, r.secondSent, timedOut);
}

double LinkStatistics::TakePeriodLoss(uint32_t node, bool timedOut) {
  // Creates the record if there is none, so Has is true for the node afterwards.
  Record& r = records_[node];
  const Loss loss = Between(r.lost, r.sent, r.boundaryLost, r.boundarySent, timedOut);
  r.boundaryLost = r.lost;
  r.boundarySent = r.sent;
  return std::isnan(loss.percent) ? 0.0 : loss.percent;
}

void LinkStatistics::AddSignalStrength(uint32_t node, double value) {
  Signal& s = signal_[node];
  s.sum += value;
  ++s.count;
}

std::optional<double> LinkStatistics::TakeSignalMean(uint32_t node) {
  const auto it = signal_.find(node);
  if (it == signal_.end()) return std::nullopt;
  const Signal s = it->second;
  // The entry is reset, not erased, so a second take without new values finds a count of 0 and
  // returns none.
  it->second = Signal{};
  if (s.count == 0) return std::nullopt;
  return s.sum / s.count;
}

bool LinkStatistics::IsBoundary(int64_t now, int32_t statsPeriod) {
  const int64_t period = statsPeriod < 1 ? 1 : statsPeriod;
  // With a period of 60, 120 is a boundary and 130 is not; boundaries follow the calendar, not the
  // program start.
  return now % period == 0;
}
