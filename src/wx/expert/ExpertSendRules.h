// The expert sensor dialog's rules for requesting and sending, without a
// window: the request entries of a tree item, the node a request or an
// apply addresses, the page Get a tree item runs for one node (with the
// extra condition an apply to the checked nodes puts on it, the name its
// messages use, and the analog inputs' two records), and the texts of the
// questions and refusals.
//
// A tree item is known by its label and group label (ExpertPageRules.h).
// Conditions on what a node reports ask `received` about the node's received
// set: whether it holds the type, or for an axis type that sensor's entry.
//
// Window-free (wxBase only); labels compare exactly.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "data/ConfigType.h"
#include "wx/expert/ExpertPageRules.h"
#include "wx/expert/ExpertPageTable.h"
#include "wx/sensor/SensorLabels.h"

using ExpertRequestEntry = std::pair<velmora::ConfigType, int32_t>;

// The entries that the request, default-request and reset messages of the
// item carry (sensor id -1: the whole type), in order; none for an item
// outside the table (the custom channels, "Sensors").
std::vector<ExpertRequestEntry> ExpertRequestEntries(const ExpertTreeLabels& item);
// The configuration a reset question names: "zuvoDAQ", "Analog" and
// "Power Management" for their groups, else the item's label.
wxString ExpertResetName(const ExpertTreeLabels& item);

// Who a request is sent to: every node (0xffff) from the "Broadcast
// options" popup, with the broadcast box checked or from the button that
// always asks every node; else the selected node; none without one.
std::optional<uint32_t> ExpertRequestTarget(bool broadcastPopup, bool broadcastBox, bool everyNode,
                                            std::optional<uint32_t> selected);
// Who an apply to the checked nodes is sent to: 0xffff alone with the
// broadcast box checked, else the checked nodes as listed.
std::vector<uint32_t> ExpertApplyTargets(bool broadcastBox, const std::vector<uint32_t>& checked);

// What the analog inputs' rows need beside the node.
struct ExpertAnalogContext {
  // The node is in the selected port's current sets, and holds the inputs'
  // (ADC2) or the sensor board's record there.
  bool found = false;
  bool adc2 = false;
  bool board = false;
  // The node shown holds a sensor board record; else an input item stands
  // for the input whose ADC index `shownIndices` keeps for its number.
  bool shownBoard = false;
  std::map<int, int> shownIndices;
};

// One page Get for one node.
struct ExpertGetRequest {
  ExpertTreeLabels item;
  uint32_t node = 0;
  // An apply to the checked nodes: a row's extra condition may skip the node.
  bool applyAll = false;
  std::function<bool(velmora::ConfigType type, int32_t sensorID)> received;
  // The power-management item's kind and instance.
  PowerManagementSelection power;
  ExpertAnalogContext analog;
};

struct ExpertGetOutcome {
  // The row's extra condition failed: the node is not sent to.
  bool skipped = false;
  // The records the message carries; no first record: nothing to send.
  ExpertRecord first;
  ExpertRecord second;
  // The configuration's name in questions and refusals.
  wxString name;
  // A custom-channel row: nothing is sent, `applied` tells whether the
  // channel was registered.
  bool customChannel = false;
  bool applied = false;
  // An analog row: what its two Gets refused and corrected.
  bool analog = false;
  wxString errors;
  wxString warnings;
};

// Runs the Get of the item's page row (the first matching row) for the node.
// A page that has not registered its Get builds no record.
ExpertGetOutcome RunExpertGet(const ExpertGetRequest& request,
                              const ExpertPageOperations& operations);

// The texts.
wxString ExpertResetQuestion(const wxString& name, const wxString& nodeName, bool broadcast);
wxString ExpertSendQuestion(const wxString& name, const wxString& nodeName, bool broadcast);
wxString ExpertSendCheckedQuestion(const wxString& name, bool broadcast);
wxString ExpertUnableLine(const wxString& name);
