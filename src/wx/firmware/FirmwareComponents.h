// The firmware package's component table as the dialog lists it: the text
// the library reports (one line per component, eight tab-separated fields:
// index, device name, device PCA, device version, package name, package PCA,
// package version, data name), each row's default choice, and which rows are
// sent as targets.
//
// A row is offered (its box usable) only when it has an index; it is checked
// by default when it has a data name, or when both versions are known, the
// names agree (or the table has a single line) and the PCA numbers agree (or
// one is unknown). A row that carries only the package's fields is not
// recorded among the device's choices, so it is never sent.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "wx/FirmwareDevice.h"

struct FirmwareComponentRow {
  enum Field : size_t {
    kIndex = 0,
    kDeviceName = 1,
    kDevicePca = 2,
    kDeviceVersion = 3,
    kFileName = 4,
    kFilePca = 5,
    kFileVersion = 6,
    kDataName = 7,
    kFields = 8,
  };
  std::array<wxString, kFields> fields;
  // The index field's number; -1 when the field is empty.
  int index = -1;
  bool hasIndex = false;
  bool byDefault = false;
  // The choice shown: the device's recorded one over the default.
  bool checked = false;
};

struct FirmwareComponentTable {
  // The rows up to the first malformed line (fewer than eight fields).
  std::vector<FirmwareComponentRow> rows;
  // No line was malformed: the list is sized and sorted after filling.
  bool complete = true;
  bool anyDataName = false;
};

// The rows of a table text, with their default choices.
FirmwareComponentTable ParseFirmwareComponents(const wxString& text);

// Each row's shown choice from the device's recorded ones, and the device's
// record of every row with a device side or a data name.
void ApplyFirmwareComponentChoices(FirmwareComponentTable& table,
                                   std::map<int, FirmwareComponentChoice>& choices);

// A PCA field as the list shows it: "0x%06x" of its decimal number; empty
// for an empty field.
wxString FirmwarePcaText(const wxString& field);

// One row of the list as shown: its index (the item data) and its box.
struct FirmwareListedComponent {
  long index = -1;
  bool checked = false;
};
// The targets of a validation or update: the indexes, in list order, of the
// rows whose box is checked, whose index is 0 or more and which the device's
// choices hold as checked.
std::vector<uint32_t> FirmwareSelectedTargets(
    const std::vector<FirmwareListedComponent>& rows,
    const std::map<int, FirmwareComponentChoice>& choices);
