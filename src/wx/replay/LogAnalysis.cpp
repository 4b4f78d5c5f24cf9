/*
 * Checks a log's samples one at a time, node by node, and sums the findings up at the end.
 * CheckSample creates a node's statistics at its first sample, settles the sampling rate through
 * FindRate, then compares each timestamp with the previous one, counting what it finds and adding
 * lines to the pending text. TakePendingText hands those lines out while the analysis runs.
 * WriteFinalResult closes the time ranges and formats the counters, so it has to run before
 * TakeNodes, which empties the map it reads.
 */
#include "wx/replay/LogAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "data/Utils.h"

namespace {

// printf-style text appended to `out`; the lines are short, a finding's
// longest is well under the buffer.
[[gnu::format(printf, 2, 3)]] void AppendFormat(std::string& out, const char* format, ...) {
  // vsnprintf returns the length the whole text would have had, so the append is capped at 255
  // characters; a negative return (a format error) appends nothing.
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  if (length > 0)
    out.append(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

}  // namespace

LogAnalysis::LogAnalysis(DeviceLookup device, RateLookup rate, const AnalysisFlags& flags)
    : device_(std::move(device)), rate_(std::move(rate)), flags_(flags) {}

int LogAnalysis::Precision(uint32_t samplingRate) { return samplingRate <= 1000 ? 3 : 4; }

// Tries the configured rate, then the step since the previous sample: times 0.00 and 0.01 give 1 /
// 0.01 = 100 Hz. CheckSample has already counted the current sample, so a count above 1 means that
// lastTime is a real earlier time. The negated comparison also treats a NaN from the look-up as no
// rate.
bool LogAnalysis::FindRate(NodeStatistics& node, uint32_t key, double t) {
  if (node.samplingRate != 0) return true;
  double f = rate_(key);
  if (!(f > 0) && node.detected > 1 && t - node.lastTime > 0) f = 1.0 / (t - node.lastTime);
  // A rate beyond 32 bits (a tiny time step, a wild configuration) has no
  // defined conversion: it counts as none.
  if (f > 0 && f < static_cast<double>(std::numeric_limits<uint32_t>::max()) - 0.5) {
    // A rate below 0.5 Hz rounds to 0, which still means unknown, so the next sample tries again.
    node.samplingRate = static_cast<uint32_t>(std::lround(f));
  }
  return node.samplingRate != 0;
}

void LogAnalysis::CheckSample(uint32_t key, const velmora::Sample& sample) {
  NodeStatistics& node = nodes_[key];
  const double t = sample.timestamp;
  // The first range starts and ends at the first sample; its real end is filled in by a long
  // rollback or by WriteFinalResult.
  if (node.detected == 0) node.ranges.emplace_back(t, t);
  ++node.detected;
  if (flags_.enablePlots.load(std::memory_order_relaxed)) node.samples.push_back(sample);
  if (node.nodeId == 0) {
    node.deviceInfo = device_(key);
    node.nodeId = node.deviceInfo.GetNodeID();
  }
  if (!FindRate(node, key, t)) {
    // The time is kept even without a rate, because FindRate may need it for the step to the next
    // sample.
    node.lastTime = t;
    return;
  }
  const double period = 1.0 / node.samplingRate;
  const int p = Precision(node.samplingRate);

  const uint32_t count = sample.lostSamples;
  node.lost += count;
  if (count != 0) {
    ++node.gaps;
    if (flags_.showGaps.load(std::memory_order_relaxed)) {
      // lastTime is still the previous sample's time here. At 100 Hz, 3 lost samples between 1.000
      // and 1.040 print as 0.030s.
      AppendFormat(pending_, "node %u: gap from %.*f to %.*f: %.*fs (%u samples)\n", node.nodeId, p,
                   node.lastTime, p, t, p, count * period, count);
    }
  }
  if (node.detected > 1) {
    // Positive when time went back. Less than half a period either way is a duplicate: at 100 Hz,
    // 1.004 after 1.000 counts as one, while 1.010 is normal progress.
    const double d = node.lastTime - t;
    if (std::fabs(d) < 0.5 * period) {
      ++node.duplicates;
      if (flags_.showDuplicates.load(std::memory_order_relaxed)) {
        AppendFormat(pending_, "node %u: duplicate at %.*f\n", node.nodeId, p, node.lastTime);
      }
    } else if (d > 0) {
      char suffix[48] = "";
      if (d > 1.0) {
        // Closing the range at the last time before the jump keeps the jump itself out of the
        // summed duration.
        node.ranges.back().second = node.lastTime;
        node.ranges.emplace_back(t, t);
      } else {
        // Both ends are counted: going back 0.05 s at 100 Hz gives 5 + 1 = 6 samples.
        std::snprintf(suffix, sizeof suffix, " (%d samples)",
                      static_cast<int>(std::lround(node.samplingRate * d)) + 1);
      }
      // The counters rise whatever the check boxes say; the flags only decide whether a line is
      // written.
      ++node.rollbacks;
      if (flags_.showRollbacks.load(std::memory_order_relaxed)) {
        AppendFormat(pending_, "node %u: rollback from %.*f to %.*f%s\n", node.nodeId, p,
                     node.lastTime, p, t, suffix);
      }
    }
  }
  node.lastTime = t;
}

std::string LogAnalysis::TakePendingText() {
  std::string text;
  text.swap(pending_);
  return text;
}

void LogAnalysis::WriteFinalResult(const velmora::LogWriterSourceInfo& sourceInfo) {
  std::string text = "\nFinal result:\nFile info:\n";
  wxString result = text;
  result << "\tcreateDate: "
         << wxString(velmora::utils::timeToString(sourceInfo.createDate, L"%F %T", true)) << "\n"
         << "\tversionInfo: " << wxString(sourceInfo.versionInfo) << "\n"
         << "\toriginalFilename: " << wxString(sourceInfo.originalFilename) << "\n"
         << "\tdescription: " << wxString(sourceInfo.description) << "\n";
  text.clear();
  for (auto& [key, node] : nodes_) {
    // The last range is still open here, as only a long rollback closes one earlier.
    if (!node.ranges.empty()) node.ranges.back().second = node.lastTime;
    if (node.detected == 0) continue;
    const int p = Precision(node.samplingRate);
    AppendFormat(text, "node %u:", node.nodeId);
    // The share of lost samples in all expected ones: 5 lost and 95 detected give 5.000%. Doubles
    // keep the sum from wrapping at 32 bits.
    AppendFormat(
        text, "\t%.*f%%\n", p,
        static_cast<double>(node.lost) / (static_cast<double>(node.lost) + node.detected) * 100);
    AppendFormat(text, "\tlost:\t\t%u\n", node.lost);
    AppendFormat(text, "\tdetected:\t%u\n", node.detected);
    AppendFormat(text, "\trollbacks:\t%u\n", node.rollbacks);
    AppendFormat(text, "\tduplicates:\t%u\n", node.duplicates);
    AppendFormat(text, "\tgaps:\t\t%u\n", node.gaps);
    double duration = 0;
    for (const auto& [begin, end] : node.ranges) {
      AppendFormat(text, "\trange:\t\t%.*f - %.*f\n", p, begin, p, end);
      duration += end - begin;
    }
    AppendFormat(text, "\tconfig rate:\t%uHz\n", node.samplingRate);
    // A node with a single sample has no duration, and the rate would divide by zero. Otherwise
    // intervals are counted, not samples: 1001 clean samples over 1 s give 1000.00Hz.
    if (duration > 0) {
      // The counters' own (32-bit) arithmetic, as the counts are kept.
      const uint32_t expected = node.lost + node.detected - node.duplicates - node.rollbacks - 1;
      AppendFormat(text, "\tdetected rate:\t%.2fHz\n", expected / duration);
    }
    AppendFormat(text, "\tlog duration:\t%.*fs (%dm%ds)\n", p, duration,
                 static_cast<int>(duration / 60), static_cast<int>(duration) % 60);
  }
  result << text;
  result_ = result;
}

LogAnalysis::Nodes LogAnalysis::TakeNodes() {
  Nodes nodes;
  nodes.swap(nodes_);
  return nodes;
}
