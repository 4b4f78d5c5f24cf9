// The status dialog as the main window reaches it: the operations the window
// calls, through the dialog registry's getter. The dialog's window implements
// them. Times are calendar seconds.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "data/SensorInfo.h"

class StatusDialog {
public:
  virtual ~StatusDialog() = default;
  // Every status value of the sample into the node's series.
  virtual void AddSample(uint32_t node, int64_t time, const velmora::Sample& sample) = 0;
  virtual void AddSamples(const std::map<uint32_t, std::vector<velmora::Sample>>& samples) = 0;
  // The second's mean signal strength (NaN: none came).
  virtual void AddAverageValue(uint32_t node, int64_t time, double value) = 0;
  // The second's lost samples and loss percentage; a percentage that is a
  // number makes `time` the node's last update.
  virtual void AddLinkStatistics(uint32_t node, int64_t time, uint32_t lost, double percent) = 0;
  virtual void AddGap(uint32_t node, int64_t time) = 0;
  // 0 when the node has had no update.
  virtual int64_t GetLastUpdate(uint32_t node) = 0;
  virtual void AddNode(int seriesIndex, uint32_t node) = 0;
  virtual void Clear() = 0;
  virtual void UpdatePlots() = 0;
  virtual void StoreAxisSettings() = 0;
  // Recolours every series with its node's colour (and hides those of nodes
  // not shown).
  virtual void UpdateColours() = 0;
  // The plot settings changed: the plots take their labels, integer ticks
  // and axis locks again.
  virtual void UpdateAxisLabels() = 0;
};
