// The questions other windows ask about the nodes' configurations on a port
// (the plot layout, logging and graph windows), declared once: the store
// answers them from its configurations, and the sensor dialog they are asked
// of answers them from its store.
//
// Window-free (wxBase only); GUI thread only, as the store.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

#include "data/ConfigType.h"

class SensorConfigStore;

class SensorConfigQueries {
public:
  std::vector<bool> GetAvailableGraphTypes(const wxString& port) const;
  // Sets (never clears) the port's graph-type flags from its nodes' received
  // configurations; gateways contribute nothing.
  void UpdateAvailableGraphTypes(const wxString& port);
  unsigned GetMaxInputCount(const wxString& port) const;
  // The sensors the node samples and logs as one sentence ("Accelerometer,
  // Gyroscope."); empty when none or the node is unknown.
  wxString GetActiveSensorsText(const wxString& port, uint32_t node) const;
  unsigned GetMaxSamplingRate(const wxString& port) const;
  // 1 when the port, node or global sampling record is missing.
  unsigned GetSamplingRate(const wxString& port, uint32_t node) const;
  std::map<uint32_t, bool> GetTransmittingNodes(const wxString& port) const;
  std::map<uint32_t, bool> GetSynchronousNodes(const wxString& port) const;
  // Whether the node's received configuration on the selected port has the
  // type (and, for an axis type and a sensor ID other than -1, that sensor's
  // configuration descriptor).
  bool HasConfig(uint32_t node, velmora::ConfigType type, int32_t sensorID) const;

protected:
  SensorConfigQueries() = default;
  SensorConfigQueries(const SensorConfigQueries&) = default;
  SensorConfigQueries& operator=(const SensorConfigQueries&) = default;
  virtual ~SensorConfigQueries() = default;

private:
  // The store whose configurations answer.
  virtual const SensorConfigStore& AnsweringStore() const = 0;
  virtual SensorConfigStore& AnsweringStore() = 0;
};
