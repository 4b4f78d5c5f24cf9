// The tooltips of the expert sensor dialog: the node list's own, a fixed
// list of rows (one per control, by page), then rows generated for the
// sampling, sampler and scale and offset controls of nine sensor pages (each
// prefix joined with the suffixes it takes). The dialog sets them once, at
// the end of its construction, in the order of Rows(). The texts are shown
// to users as they stand.
//
// Every row names the page panel its control lies on. A page whose controls
// the layout does not hold yet is marked not laid out in kPages: its rows
// are left out of Rows(), so the dialog asks for no control that cannot be
// there. The layout contract test holds the marks to the layout: a page
// marked laid out must hold each of its rows' controls, one marked not must
// hold none of them.
//
// Window-free (no wx at all): plain constant tables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace expert_tooltips {

struct Tooltip {
  std::string_view name;
  std::string_view panel;
  std::string_view text;
};

struct TooltipPage {
  std::string_view panel;
  bool laidOut = false;
};

// The dialog itself holds the tree, the buttons and the broadcast box.
inline constexpr std::string_view kDialogPanel = "SensorSettingsExpert";

inline constexpr std::array<TooltipPage, 18> kPages{{
    {kDialogPanel, true},
    {"GlobalPanel", true},
    {"RadioPanel", true},
    {"AccelPanel", true},
    {"CompassPanel", true},
    {"GyroPanel", true},
    {"AnalogPanel", true},
    {"IEPEPanel", true},
    {"LoggingPanel", true},
    {"RTCPanel", true},
    {"IMAPanel", true},
    {"CorrelationPanel", true},
    {"ADCPanel", true},
    {"StatusPanel", true},
    {"PressurePanel", true},
    {"TemperaturePanel", true},
    {"GNSSPanel", true},
    {"SchedulerPanel", true},
}};

// The node list has no layout name: the dialog sets this on it directly.
inline constexpr std::string_view kNodeList =
    "Select a node to show its available configurations.\nCheck the nodes that should receive the "
    "configuration.\nRight-click for more options.";

// The fixed rows, by page, in the order they are set.
extern const std::array<Tooltip, 114> kFixedRows;

// The sensor pages whose sampler controls are generated, in order.
struct TooltipPrefix {
  std::string_view prefix;
  std::string_view panel;
};
extern const std::array<TooltipPrefix, 9> kPrefixes;

// A generated control's suffix and text, with the prefixes (bit i for
// kPrefixes[i]) that take it; `alternative` replaces the text for the
// prefixes of `alternativeMask` (the one-value sensors' scale and offset).
struct TooltipSuffix {
  std::string_view suffix;
  std::string_view text;
  uint16_t prefixMask;
  uint16_t alternativeMask = 0;
  std::string_view alternative = {};
};
extern const std::array<TooltipSuffix, 20> kSuffixes;

struct TooltipRow {
  std::string name;
  std::string panel;
  std::string_view text;
};

// Every row, laid out or not: the fixed rows, then for each prefix its
// suffixes in table order.
std::vector<TooltipRow> AllRows();
// The rows of the pages kPages marks laid out, in the same order.
std::vector<TooltipRow> Rows();

}  // namespace expert_tooltips
