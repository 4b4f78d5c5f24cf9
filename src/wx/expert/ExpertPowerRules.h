// The expert sensor dialog's power-management page without a window: which
// of a node's power items the tree's selection shows and edits, how the
// settings page shows an item (unipolar supply, bipolar supply, charger) and
// how its fields are read back into the items.
//
// An item matches the selection when its kind and instance are the
// selection's; the selection of a kind with several instances (-1) or of no
// kind (3) matches none. The charger's application data shows as upper-case
// hexadecimal, a blank after every fourth byte, and reads back at the
// length the item had: the page never changes that length.
//
// Every field that a matching item takes is checked before any item is
// written: a text that is no number, a dropout code beyond the two bits the
// wire carries, a current limit beyond 16 bits or a voltage beyond a float
// is refused, and then no item is written at all.
//
// Window-free (wxBase only); numbers use the C locale.
#pragma once

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "wx/sensor/SensorLabels.h"

namespace velmora {
struct PowerManagementConfig;
struct PowerManagementSettings;
}  // namespace velmora

bool PowerItemMatches(const velmora::PowerManagementConfig& item,
                      const PowerManagementSelection& selection);

// The settings page's controls, as shown and as read.
struct PowerFieldTexts {
  bool uniEnable = false;
  bool uniOnDemand = false;
  wxString uniDropout;
  wxString uniOutput;
  bool biEnable = false;
  bool biOnDemand = false;
  wxString biDropout;
  wxString biOutputPos;
  wxString biOutputNeg;
  bool chargeEnable = false;
  bool chargeTemperatureCompensation = false;
  wxString chargeCurrentLimit;
  wxString chargeApplication;
};

// The page of the settings' channels book for each kind, and the blank one.
inline constexpr int kPowerUniPolarPage = 0;
inline constexpr int kPowerBiPolarPage = 1;
inline constexpr int kPowerChargerPage = 2;
inline constexpr int kPowerBlankPage = 3;

// Puts the item into the fields of its kind (the other kinds' fields keep
// what they hold); returns the channels book's page of the kind, the blank
// page for an item of no known kind.
int ShowPowerItem(const velmora::PowerManagementConfig& item, PowerFieldTexts& fields);

// The application data as the field shows it: two digits a byte, a blank
// after every fourth byte.
wxString PowerApplicationText(const std::vector<uint8_t>& bytes);
// The field's hexadecimal bytes (pairs holding other characters skipped),
// cut or padded with zero bytes to `length`.
std::vector<uint8_t> ReadPowerApplicationData(const wxString& text, size_t length);

// The text fields a read checks, for the marks.
enum class PowerField {
  UniDropout,
  UniOutput,
  BiDropout,
  BiOutputPos,
  BiOutputNeg,
  ChargeCurrentLimit,
};

struct PowerItemsRead {
  bool valid = true;
  // The fields of the kinds that matching items have: refused ones turn red,
  // the others get the default background; fields of other kinds keep
  // theirs.
  std::set<PowerField> checked;
  std::set<PowerField> refused;
  // "Invalid power management value!\n" once per refused field.
  wxString lines;
  // Items written (none when a field was refused).
  size_t written = 0;
};

// Writes the fields into every item of `settings` that matches the
// selection, once all the fields those items take are accepted.
PowerItemsRead WritePowerItems(const PowerFieldTexts& fields,
                               const PowerManagementSelection& selection,
                               velmora::PowerManagementSettings& settings);
