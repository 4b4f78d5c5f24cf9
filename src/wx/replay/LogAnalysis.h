// The checks of a log analysis, without a thread: every sample of every node
// is checked for reported losses (gaps), repeated timestamps (duplicates)
// and timestamps that go back (rollbacks); each finding the check boxes ask
// for becomes a line of pending text, and WriteFinalResult sums up the file
// and every node. With plots enabled every sample is kept for the plots.
//
// The library is reached only through the two look-ups handed in (the
// analysis thread binds them to GetDeviceInfo and GetSamplingFrequency of
// the replayed file): a node's identity is asked again at every sample while
// it has no node number, its configured rate at every sample while no rate
// is known. A rate comes from the configuration, else from the first
// positive time step; one that does not fit 32 bits (or rounds to 0) counts
// as not found, so such a node's samples are counted but not examined.
//
// Times print with 3 decimals for nodes at up to 1000 Hz, else 4.
//
// Window-free (wxBase only). One thread at a time; the flags alone may be
// changed by another thread meanwhile.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "dll/LogSettings.h"
#include "wx/replay/AnalysisFlags.h"

class LogAnalysis {
public:
  using DeviceLookup = std::function<velmora::DeviceInfo(uint32_t node)>;
  // The node's configured rate in Hz; not above 0 when there is none.
  using RateLookup = std::function<double(uint32_t node)>;

  struct NodeStatistics {
    uint32_t nodeId = 0;        // printed in every line; 0 until known
    uint32_t samplingRate = 0;  // Hz; 0 until known
    uint32_t detected = 0;
    uint32_t lost = 0;
    uint32_t duplicates = 0;
    uint32_t rollbacks = 0;
    uint32_t gaps = 0;
    double lastTime = 0.0;
    // Continuous stretches, a new one after every rollback of over a second.
    std::vector<std::pair<double, double>> ranges;
    velmora::DeviceInfo deviceInfo;
    std::vector<velmora::Sample> samples;  // only with plots enabled
  };
  using Nodes = std::map<uint32_t, NodeStatistics>;

  // The flags must outlive the analysis.
  LogAnalysis(DeviceLookup device, RateLookup rate, const AnalysisFlags& flags);

  void CheckSample(uint32_t node, const velmora::Sample& sample);
  // The finding lines since the last call.
  std::string TakePendingText();
  // Replaces the result with the summary of the file and the nodes so far.
  void WriteFinalResult(const velmora::LogWriterSourceInfo& sourceInfo);
  const wxString& GetResult() const { return result_; }

  const Nodes& GetNodes() const { return nodes_; }
  Nodes TakeNodes();

  // 3 for rates up to 1000 Hz, else 4.
  static int Precision(uint32_t samplingRate);

private:
  // Whether the node has a rate now (finding it when it has none).
  bool FindRate(NodeStatistics& node, uint32_t key, double t);

  DeviceLookup device_;
  RateLookup rate_;
  const AnalysisFlags& flags_;
  Nodes nodes_;
  std::string pending_;
  wxString result_;
};
