// The expert sensor dialog's page-operation table: one row per page kind,
// each with the page's Use operation (a node's current set into the page's
// controls; whether the page shows data) and its Get operation (the page's
// controls into a new record for a node; empty when a value is refused, the
// page having shown its error in the info bar).
//
// A page registers itself by filling its row, from the dialog's
// construction (SensorConfigExpertDialog::PageOperations()). Until then the
// row is empty: its tree item shows the empty page, and applying it builds
// no record, so the dialog reports "Unable to create the <name>
// configuration.". Which row a tree item reaches, with which arguments, is
// the dialog's (ExpertPageRules.h for Use, ExpertSendRules.h for Get).
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace velmora {
class AbstractConfig;
class VelmoraConfig;
}  // namespace velmora

// A record a Get operation built; empty when the page refused its values.
using ExpertRecord = std::shared_ptr<velmora::AbstractConfig>;

template <class UseSignature, class GetSignature>
struct ExpertPageRow {
  std::function<UseSignature> use;
  std::function<GetSignature> get;
};

struct ExpertPageOperations {
  using WholeUse = bool(const velmora::VelmoraConfig& set);
  using NodeGet = ExpertRecord(uint32_t node);
  // Pages of one whole record; the Get reads the page for the node.
  ExpertPageRow<WholeUse, NodeGet> global, radio, rtc, accel, compass, gyro, adc, ima, gps, status,
      scheduler;
  // Pages whose record does not depend on the node.
  ExpertPageRow<WholeUse, ExpertRecord()> logging, correlation;
  // The accelerometer page's Get for a node that reports the extended record
  // (its Use is accel's, which shows both records).
  std::function<NodeGet> accelExt;
  ExpertPageRow<bool(const velmora::VelmoraConfig& set, uint32_t sensorID),
                ExpertRecord(uint32_t node, uint32_t sensorID)>
      tripleAxis;
  // Instance -1: the sensor's first entry; n: the entry of instance n (the
  // data-acquisition channels; 0 for their group item).
  ExpertPageRow<bool(const velmora::VelmoraConfig& set, uint32_t sensorID, int32_t instance),
                ExpertRecord(uint32_t node, uint32_t sensorID, int32_t instance)>
      singleAxis;
  // The data-acquisition page's capabilities (shown, never sent).
  std::function<bool(const velmora::VelmoraConfig& set, int32_t channel)> singleAxisCapability;
  // Input 0 stands for all inputs, -1 for the IEPE supply. The Gets append
  // their refusals to `errors` and their corrections to `warnings`; the
  // dialog shows both.
  using AnalogGet = ExpertRecord(uint32_t node, int32_t input, wxString& errors,
                                 wxString& warnings);
  ExpertPageRow<bool(const velmora::VelmoraConfig& set, int32_t input), AnalogGet> krynBoard, adc2;
  ExpertPageRow<bool(const velmora::VelmoraConfig& set, int kind, int32_t instance),
                ExpertRecord(uint32_t node, int kind, int32_t instance)>
      powerSettings;
  std::function<bool(const velmora::VelmoraConfig& set, int kind, int32_t instance)>
      powerCapabilities;
  // Custom channels are never sent: the Get registers the node's channel
  // (-1 for the group item) and tells whether it could.
  ExpertPageRow<bool(int32_t channel), bool(uint32_t node, int32_t channel)> customChannel;
};
