// The default-mode sensor dialog's tree without a window: which items a
// node's configuration gives (labels, order, bold marks), which item and
// groups a rebuild restores from what the tree showed before, and what a
// label stands for: the book page, the page title, the Use call that fills
// the page, the request entries the Request button sends and the
// configuration types the item shows. Labels are fixed texts compared
// exactly; everything follows from the label alone.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "data/ConfigType.h"

namespace velmora {
class VelmoraConfig;
}

// One item below the tree's root, with its children.
struct NoviceTreeItem {
  wxString label;
  bool bold = false;
  std::vector<NoviceTreeItem> children;
};

// What the tree showed before a rebuild.
struct NoviceTreeMemory {
  // The selected item's label; empty when none.
  wxString selected;
  // The label of the selected item's highest ancestor below the root; empty
  // when the selected item is a child of the root (or none is selected).
  wxString selectedTop;
  // Per group (a child of the root with children): whether it was expanded.
  std::map<wxString, bool> expanded;
};

// Where a rebuilt tree stands: the item to select as child indexes from the
// root (empty: none), and the groups to expand, by label.
struct NoviceTreePlacement {
  std::vector<size_t> selection;
  std::set<wxString> expanded;
};

// The Use function that fills an item's page, with its sensor, input or
// channel argument.
enum class NovicePageFill {
  None,             // no page to fill: a failed fill
  Global,           // UseGlobalConfig
  TripleAxis,       // UseTripleAxisConfig (sensor)
  AccelLegacy,      // UseAccelConfig
  CompassLegacy,    // UseCompassConfig
  GyroLegacy,       // UseGyroConfig
  SingleAxis,       // UseSingleAxisConfig (sensor)
  AnalogInput,      // UseKrynBoardConfig, then UseADC2Config (input; 0 for all)
  IEPE,             // UseKrynBoardConfig (input -1)
  ZuvoChannel,      // UsePowerManagementSettings, then UseZuvoDAQSettings (channel; 0 for all)
  PowerManagement,  // UsePowerManagementSettings
  IMA,              // UseIMAConfig
  RTC,              // UseRTCConfig
  GNSS,             // UseGPSConfig
  Status,           // UseStatusConfig
  Channels,         // UseChannels
};

struct NovicePageCall {
  NovicePageFill fill = NovicePageFill::None;
  int32_t argument = 0;
};

// One request entry: (type, sensor ID), -1 for any sensor.
using NoviceRequestEntry = std::pair<velmora::ConfigType, int32_t>;

namespace novice_tree {

// Page indexes of the book, in its fixed order.
enum Page : int {
  kEmptyPage = 0,
  kGlobalPage,
  kAccelPage,
  kCompassPage,
  kGyroPage,
  kPressurePage,
  kTemperaturePage,
  kAnalogPage,
  kIEPEPage,
  kIMAPage,
  kRTCPage,
  kGNSSPage,
  kStatusPage,
  kChannelsPage,
  kZuvoPage,
  kPowerManagementPage,
  kPageCount
};

inline constexpr const char* kRootLabel = "Root";
inline constexpr const char* kSensorsLabel = "Sensors";
inline constexpr const char* kSamplingChannelsLabel = "Sampling Channels";
inline constexpr const char* kSensorExcitationLabel = "Sensor Excitation";

// The items of the configuration below the root, in table order; items whose
// label is in `modified` are bold ("Sensors" and "Sampling Channels" never).
std::vector<NoviceTreeItem> Build(const velmora::VelmoraConfig& config,
                                  const std::set<wxString>& modified);

// The analog input numbers of the configuration's board record: for stack
// positions 1 to 31, the first board at a position gives its four inputs;
// a board at position 0 or at a position already taken gives none.
std::vector<unsigned> AnalogInputs(const velmora::VelmoraConfig& config);

// The selection and expansion of a rebuilt tree: the last item whose label is
// the remembered one (channel items and "Sensor Excitation" only below a
// remembered "zuvoDAQ"), else the first item, or the first child of
// "Sensors" when that comes first. A group is expanded unless it was
// remembered collapsed.
NoviceTreePlacement Place(const std::vector<NoviceTreeItem>& items, const NoviceTreeMemory& memory);

// The book page of a label; 0 without a selected node.
int PageIndexForLabel(const wxString& label, bool nodeSelected);
// The page title: the label and " Settings", with the exceptions of the
// analog, input, channel and sampling-channel items.
wxString Title(const wxString& label);
// The Use call of the label's page for this configuration.
NovicePageCall PageCall(const wxString& label, const velmora::VelmoraConfig& config);
// The entries the Request button asks for, in order; none for a label
// outside the table.
std::vector<NoviceRequestEntry> Requests(const wxString& label);
// Whether the item of the label shows records of the type.
bool Matches(const wxString& label, velmora::ConfigType type);

}  // namespace novice_tree
