// The expert sensor dialog's page rules without a window: which page of the
// configuration book a tree item shows, whether the selected item concerns a
// configuration type, and which page operation fills the page of an item,
// with the titles set before it runs.
//
// A tree item is known by its label and its group label (the label of its
// top-level ancestor, empty for a top-level item); children of the groups
// carry their number after the last blank ("Input 3", "Channel 2").
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "data/ConfigType.h"
#include "wx/expert/ExpertPageTable.h"
#include "wx/sensor/SensorLabels.h"

namespace velmora {
class VelmoraConfig;
}

struct ExpertTreeLabels {
  wxString label;
  wxString group;
};

// The page of the configuration book for a tree item: 1 to 20 by the item,
// 0 for anything else and for every item while no node is selected.
unsigned ExpertPageIndex(const ExpertTreeLabels& item, bool nodeSelected);

// Whether the selected item's page shows a record of the type; false without
// a selection and for the custom channels.
bool ExpertConfigSelected(const std::optional<ExpertTreeLabels>& selected,
                          velmora::ConfigType type);

// The number after the last blank of a label; 0 when there is none.
int TreeLabelNumber(const wxString& label);

// What the page controls say when an item is dispatched.
struct ExpertPageState {
  bool zuvoSettings = true;   // the zuvoDAQ page shows settings, not capabilities
  bool powerSettings = true;  // likewise the power-management page
  PowerManagementSelection power;
  // Analog input number -> ADC index of the input, for the shown node.
  std::map<int, int> analogInputs;
};

enum class ExpertTitle { Zuvo, Analog, Power, Custom };
// The book whose first (empty) page shows when the item's page shows nothing.
enum class ExpertEmptyBook { Sensors, Zuvo, Power };

struct ExpertDispatch {
  bool shown = false;
  ExpertEmptyBook emptyBook = ExpertEmptyBook::Sensors;
};

// Runs the Use operation of the item's page (the first matching row) on the
// set, setting the page's title first. Not shown when no row matches, the
// page has not registered its Use or it returns false.
ExpertDispatch DispatchExpertPage(const velmora::VelmoraConfig& config,
                                  const ExpertTreeLabels& item, const ExpertPageState& state,
                                  const ExpertPageOperations& operations,
                                  const std::function<void(ExpertTitle, const wxString&)>& title);
