// Per node of the selected port, the link statistics the GUI timer works out
// once a second: the library's lost and sent totals (sent = lost + received),
// the totals of the previous second and those at the previous statistics
// boundary; and the signal-strength values gathered during the second.
// Window-free; GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

class LinkStatistics {
public:
  struct Loss {
    uint32_t lost = 0;   // samples lost in the span
    double percent = 0;  // of those sent; NaN when nothing was sent
  };

  // The node's totals as the library gives them now; the previous ones
  // become the previous second's (a new node starts from 0).
  void Update(uint32_t node, uint32_t lost, uint32_t received);
  // Loss since the previous second (the whole totals when nothing had been
  // sent before): 100 % when nothing was sent and the node is timed out,
  // else NaN when nothing was sent.
  Loss SecondLoss(uint32_t node, bool timedOut) const;
  // Loss since the previous boundary, 0 instead of NaN; the boundary moves
  // to the current totals.
  double TakePeriodLoss(uint32_t node, bool timedOut);
  bool Has(uint32_t node) const { return records_.count(node) != 0; }
  // Forgets every node's totals.
  void Clear() { records_.clear(); }

  // Signal strength of one sample of the node during the current second.
  void AddSignalStrength(uint32_t node, double value);
  // The mean of the second's values (none when none came); the sum and count
  // start again.
  std::optional<double> TakeSignalMean(uint32_t node);
  void ClearSignalStrength() { signal_.clear(); }

  // A node expected to send every `interval` seconds (0: no expectation)
  // that was last heard of at `last` is timed out at `now`.
  static bool IsTimedOut(double interval, int64_t now, int64_t last) {
    return interval > 0 && static_cast<double>(now - last) > interval;
  }
  // Whether `now` is a boundary of the statistics period (below 1: 1 s).
  static bool IsBoundary(int64_t now, int32_t statsPeriod);

private:
  struct Record {
    uint32_t lost = 0;
    uint32_t sent = 0;
    uint32_t secondLost = 0;
    uint32_t secondSent = 0;
    uint32_t boundaryLost = 0;
    uint32_t boundarySent = 0;
  };
  struct Signal {
    double sum = 0;
    uint32_t count = 0;
  };
  static Loss Between(uint32_t lost, uint32_t sent, uint32_t fromLost, uint32_t fromSent,
                      bool timedOut);
  std::map<uint32_t, Record> records_;
  std::map<uint32_t, Signal> signal_;
};
