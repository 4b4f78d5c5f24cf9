// The sensor configuration dialogs' knowledge of the nodes, without a window:
// per port and node the received configuration (what the node last reported,
// merged over time) and the current one (received plus the user's unsent
// edits), the plot groups each port can deliver, the remembered check marks
// and shown node per port, and the nodes whose I/O capability is to be asked
// for. On top of it: merging a received set, the one exit for sending
// configurations and requests, and the questions other windows ask
// (SensorConfigQueries).
//
// Every map makes an empty entry for a port (or node) on first access; port
// names compare exactly, and one that begins with "log:" is a replay.
//
// GUI thread only, no locks. The frame (SensorConfigFrame) must outlive the
// store.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

#include "data/ConfigType.h"
#include "data/VelmoraConfig.h"
#include "dll/CalibrationSettings.h"
#include "wx/sensor/SensorConfigQueries.h"

class SensorConfigFrame;
namespace velmora {
struct IOConfiguration;
}

// What merging one received set found (SensorConfigStore::Merge).
struct ConfigChange {
  // No record of the set differs from the node's received record of its type.
  bool unchanged = true;
  // The node's sampling started or its rate, radio slots or a transmitting
  // triple-axis sensor's sampling changed.
  bool changed = false;
  // Some type of the set was already known for the node.
  bool overlap = false;
  // A global sampling record that newly arrived has sampling or transmission off.
  bool transmitOff = false;
  // The change concerns the node's orientation sensors.
  bool orientationRelevant = false;
};

// The record of a node's configuration that receives a calibration, and the
// sensor tree's label of that sensor.
struct CalibrationRecord {
  velmora::ConfigType type;
  uint32_t sensorID;
  const wchar_t* treeLabel;
};

class SensorConfigStore : public SensorConfigQueries {
public:
  using NodeConfigs = std::map<uint32_t, velmora::VelmoraConfig>;
  // Plot groups by index: acceleration, high-g acceleration, compass,
  // gyroscope, pressure, temperature, ADC, IMA, orientation, status, GNSS,
  // FFT, norm, custom.
  static constexpr size_t kGraphTypeCount = 14;
  // Node 0xffff addresses every node of a port.
  static constexpr uint32_t kAllNodes = 0xffff;
  // The sampling rate assumed while no node of a port reports one.
  static constexpr unsigned kDefaultMaxSamplingRate = 10240;

  explicit SensorConfigStore(SensorConfigFrame& frame);

  NodeConfigs& Current(const wxString& port) { return current_[port]; }
  NodeConfigs& Received(const wxString& port) { return received_[port]; }
  std::map<uint32_t, bool>& CheckStates(const wxString& port) { return checkStates_[port]; }
  // The node whose configuration the sensor tree shows; 0 for none.
  uint32_t& ShownNode(const wxString& port) { return shownNode_[port]; }
  const std::vector<uint32_t>& PendingIOCapability() const { return pendingIO_; }

  // Merges the set received from `node` into the node's received and current
  // configurations (nothing for node 0) and tells what it changed. The
  // received configuration keeps an independent copy, so later merges never
  // reach `received`. A record that cannot be read or copied ends the merge:
  // "Invalid configuration received, error=" is logged (at `where`) and the
  // flags stay as far as they were computed.
  ConfigChange Merge(const wxString& port, uint32_t node, const velmora::VelmoraConfig& received,
                     std::source_location where = std::source_location::current());
  // A port was selected, opened or closed: makes its graph-type flags; a
  // closed port loses its configurations, flags, check marks and shown node
  // ("removing configs for closed port=" logged at `where`).
  void PortUpdate(const wxString& port, bool open,
                  std::source_location where = std::source_location::current());
  // The node left the port: it is no longer shown and loses its
  // configurations and its pending I/O-capability request.
  void RemoveNode(const wxString& port, uint32_t node);

  // Sending. Every configuration and request leaves through SendConfig: a
  // replay port refuses silently, an empty or unstarted port with a status
  // row; a reset or configuration is announced, and after a successful one
  // the node's store countdown starts when the settings ask for automatic
  // storing. True when the library took the set.
  bool SendConfig(const wxString& port, const velmora::VelmoraConfig& config, uint32_t node);
  // The node's received I/O record with these settings; false when the node
  // has no I/O record or nothing is given.
  bool SendIOConfiguration(const wxString& port, uint32_t node,
                           std::shared_ptr<velmora::IOConfiguration> settings);
  // Asks the node (node 0: every node) for its I/O capability.
  void RequestIOCapability(const wxString& port, uint32_t node);
  // Asks for the node's I/O capability once its I/O configuration arrives.
  void MarkIOCapabilityPending(uint32_t node);
  // True, and forgotten, when the node was marked.
  bool TakeIOCapabilityPending(uint32_t node);

  // The first record of the configuration that takes the sensor's calibration.
  static std::optional<CalibrationRecord> FindCalibrationRecord(
      velmora::CalibrationSensor sensor, const velmora::VelmoraConfig& config);

private:
  friend class SensorConfigQueries;
  const SensorConfigStore& AnsweringStore() const override { return *this; }
  SensorConfigStore& AnsweringStore() override { return *this; }
  const NodeConfigs* Find(const std::map<wxString, NodeConfigs>& configs,
                          const wxString& port) const;
  const velmora::VelmoraConfig* Find(const std::map<wxString, NodeConfigs>& configs,
                                     const wxString& port, uint32_t node) const;
  void MergeInto(velmora::VelmoraConfig& stored, const velmora::VelmoraConfig& received,
                 ConfigChange& change, const std::source_location& where);

  SensorConfigFrame& frame_;
  std::map<wxString, NodeConfigs> current_;
  std::map<wxString, NodeConfigs> received_;
  std::map<wxString, std::vector<bool>> graphTypes_;
  std::map<wxString, std::map<uint32_t, bool>> checkStates_;
  std::map<wxString, uint32_t> shownNode_;
  std::vector<uint32_t> pendingIO_;
};
