// Display texts of configuration identifiers: the label of a sampling
// channel, the name of a sensor chip, the labels of a power-management
// descriptor and its instances, and which descriptor and instance a selected
// tree item stands for. They read nothing but their arguments, so every
// sensor dialog shares them.
//
// Window-free (wxBase only): the tree is read through SelectedTreeItem, which
// TreeSelection.h fills from a tree control.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "data/ConfigType.h"

namespace velmora {
class VelmoraConfig;
struct Channel;
}  // namespace velmora

// The label of a descriptor kind and of each of its instances, in instance
// order.
struct PowerManagementLabels {
  wxString label;
  std::vector<wxString> instanceLabels;
};

// Descriptor kind (0 unipolar, 1 bipolar, 2 charging, 3 none) and instance
// (-1 for an item that groups instances).
struct PowerManagementSelection {
  int kind = 3;
  int32_t instance = 0;
};

// What the power-management selection needs of a tree's selected item.
struct SelectedTreeItem {
  wxString text;
  // The parent's text; none when the parent is the tree's root.
  std::optional<wxString> parentText;
  bool hasChildren = false;
};

// The label of sampling channel `channelNumber` with the layout `channel`;
// an analog-input channel (ADC2Config) names the ADC inputs of the
// configuration's ADC2Config that feed it, so the configuration must hold one.
wxString GetSensorLabel(const velmora::VelmoraConfig& config, uint32_t channelNumber,
                        const velmora::Channel& channel);

// The chip of a sensor without its kind prefix ("ACCEL_MPU9250" -> "MPU9250");
// empty when the combination has no chip.
wxString GetChipName(velmora::ConfigType type, int sensorID, int subtype);

PowerManagementLabels GetPowerManagementLabels(int kind, const std::set<uint8_t>& instances);

// The descriptor kind and instance of a selected item; kind 3 and instance 0
// without a selection.
PowerManagementSelection GetPowerManagementSelection(
    const std::optional<SelectedTreeItem>& selected);
