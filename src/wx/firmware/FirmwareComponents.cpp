/*
 * Turns the library's component text into rows with default choices, merges them with the choices
 * recorded for a device, and picks the targets to send. ParseFirmwareComponents has to run first;
 * ApplyFirmwareComponentChoices then both reads and extends the choices map.
 * FirmwareSelectedTargets wants the box and the map to agree, so a row that was never recorded is
 * left out even when its box is checked.
 */
#include "wx/firmware/FirmwareComponents.h"

#include <wx/tokenzr.h>

#include <cwchar>

namespace {

// Sign and digits after leading blanks, as far as they go; 0 when the text
// does not start with a number, and clamped where it does not fit.
int FirmwareComponentIndex(const wxString& field) {
  const std::wstring text = field.ToStdWstring();
  const long value = std::wcstol(text.c_str(), nullptr, 10);
  // long is wider than int on some platforms, so the value is clamped before the cast.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int>(value);
}

}  // namespace

FirmwareComponentTable ParseFirmwareComponents(const wxString& text) {
  FirmwareComponentTable table;
  using Row = FirmwareComponentRow;
  // The '\0' turns off wxSplit's escape character; with the default backslash, a field ending in
  // one would be joined to the next.
  const wxArrayString lines = wxSplit(text, '\n', '\0');
  size_t lineCount = 0;
  // Counted ahead because the name rule below needs to know whether the table has a single line.
  for (const wxString& line : lines) lineCount += !line.empty();
  for (const wxString& line : lines) {
    if (line.empty()) continue;
    const wxArrayString fields = wxSplit(line, '\t', '\0');
    // Extra fields are ignored, but a short line ends the parsing; the rows before it are kept.
    if (fields.size() < Row::kFields) {
      table.complete = false;
      break;
    }
    Row row;
    for (size_t f = 0; f < Row::kFields; ++f) row.fields[f] = fields[f];
    const auto& field = row.fields;
    row.hasIndex = !field[Row::kIndex].empty();
    row.index = row.hasIndex ? FirmwareComponentIndex(field[Row::kIndex]) : -1;
    const bool versions = !field[Row::kDeviceVersion].empty() && !field[Row::kFileVersion].empty();
    const bool names = field[Row::kDeviceName] == field[Row::kFileName] || lineCount == 1;
    const bool pcas = field[Row::kDevicePca].empty() || field[Row::kFilePca].empty() ||
                      field[Row::kDevicePca] == field[Row::kFilePca];
    // With an index, both versions known, equal names and one PCA empty, the row is checked. If
    // the names differ in a table of two lines it is not, unless it has a data name, which is
    // enough by itself.
    row.byDefault = row.hasIndex && (!field[Row::kDataName].empty() || (versions && names && pcas));
    row.checked = row.byDefault;
    table.anyDataName = table.anyDataName || !field[Row::kDataName].empty();
    table.rows.push_back(row);
  }
  return table;
}

void ApplyFirmwareComponentChoices(FirmwareComponentTable& table,
                                   std::map<int, FirmwareComponentChoice>& choices) {
  using Row = FirmwareComponentRow;
  for (Row& row : table.rows) {
    const auto known = choices.find(row.index);
    // A recorded choice wins over the default. Rows without an index share the key -1, which
    // FirmwareSelectedTargets skips.
    row.checked = known != choices.end() ? known->second.checked : row.byDefault;
    const auto& field = row.fields;
    if (!field[Row::kDeviceName].empty() || !field[Row::kDevicePca].empty() ||
        !field[Row::kDeviceVersion].empty() || !field[Row::kDataName].empty())
      choices[row.index] = FirmwareComponentChoice{row.hasIndex, row.checked};
  }
}

wxString FirmwarePcaText(const wxString& field) {
  if (field.empty()) return {};
  const std::wstring text = field.ToStdWstring();
  const unsigned long value = std::wcstoul(text.c_str(), nullptr, 10);
  // "1193046" shows as 0x123456; text that does not start with a number shows as 0x000000.
  return wxString::Format("0x%06lx", value);
}

std::vector<uint32_t> FirmwareSelectedTargets(
    const std::vector<FirmwareListedComponent>& rows,
    const std::map<int, FirmwareComponentChoice>& choices) {
  std::vector<uint32_t> targets;
  for (const FirmwareListedComponent& row : rows) {
    // The index is a long here, so its range is tested before the cast to the map's int key.
    if (!row.checked || row.index < 0 || row.index > INT32_MAX) continue;
    const auto choice = choices.find(static_cast<int>(row.index));
    if (choice != choices.end() && choice->second.checked)
      targets.push_back(static_cast<uint32_t>(row.index));
  }
  return targets;
}
