// The data-acquisition channel items on the expert sensor dialog's zuvoDAQ
// page without a window: the list row of each item kind, the fields every
// kind's controls edit (the kind's page of the item book holds them), how a
// control shows a field and how its state reads back, and the text of a
// channel's capabilities.
//
// Where the default-mode page differs (ZuvoChannelRules.h): it shows a
// channel as one chosen front end and writes a few items; this page edits
// every field of every item in place, one set of controls per kind shared by
// all items of that kind. Shared with it: the item list (ZuvoChannelItems)
// and the channels' sensor ID.
//
// Reading is all or nothing: a text that does not start with a number, an
// integer outside its field or a decimal no 32-bit float holds is refused,
// and a read with a refusal writes no item. A choice without a selection
// leaves its field as it is.
//
// Window-free (wxBase only); texts use the C locale.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/config/ZuvoDAQDescriptorID.h"
#include "wx/sensor/ZuvoChannelRules.h"

// The kinds 0 to 13 have a row label and a page of the item book; the book's
// page after them (kZuvoItemKinds) is blank.
inline constexpr int kZuvoItemKinds = 14;
// The row label of a kind ("Input Stage" ... "ADC"); none for a number that
// names no kind.
std::optional<wxString> ZuvoItemLabel(velmora::ZuvoDAQDescriptorID kind);

// How a field's control shows it.
enum class ZuvoFieldForm {
  Check,          // a check box, checked for true
  InvertedCheck,  // a check box, checked for false
  Choice,         // a choice whose item index is the value
  Integer,        // a text, "%u"
  Decimal,        // a text, "%g"
};

struct ZuvoItemField {
  velmora::ZuvoDAQDescriptorID kind;
  const char* control;  // the control's layout name
  ZuvoFieldForm form;
  // A choice: its highest item, the largest value the wire field holds (3
  // for two bits, 15 for four); an integer: the field's largest value.
  uint32_t highest = 0;
  // The field of an item of the kind; none (and nothing set) for an item of
  // another class.
  std::optional<double> (*get)(const velmora::ZuvoDAQChannelConfig& item) = nullptr;
  bool (*set)(velmora::ZuvoDAQChannelConfig& item, double value) = nullptr;
};
// Every field the page edits, kind by kind in the order of their controls.
std::span<const ZuvoItemField> ZuvoItemFields();

// What a control holds: a box's check, a choice's selected item (-1 none),
// a text.
struct ZuvoControlState {
  bool checked = false;
  int selection = -1;
  wxString text;
};
// How the field's control shows the item's value; a value a choice has no
// item for shows no selection.
ZuvoControlState ZuvoFieldShown(const ZuvoItemField& field,
                                const velmora::ZuvoDAQChannelConfig& item);

// A field read from its control: the value to write, none to leave the
// field alone; `refused` when the control's content is no value of the field.
struct ZuvoFieldReading {
  std::optional<double> value;
  bool refused = false;
};
ZuvoFieldReading ReadZuvoField(const ZuvoItemField& field, const ZuvoControlState& state);

// The number a text starts with: leading blanks skipped, an optional sign,
// the digits up to the first other character (an integer beyond 64 bits
// reads as the nearest 64-bit value), or further a decimal point, digits and
// an exponent; none when the text starts with no number.
std::optional<int64_t> LeadingDecimalInteger(const wxString& text);
std::optional<double> LeadingDecimalNumber(const wxString& text);

// The list's rows: one per item of a known kind, in record order.
struct ZuvoItemRow {
  wxString label;
  int kind = 0;
};
std::vector<ZuvoItemRow> ZuvoItemRows(const ZuvoChannelItems& items);
// The row a refill selects: the first whose label is `kept` (the label of
// the row selected before), else row 0; none for an empty list.
std::optional<size_t> ZuvoKeptRow(const std::vector<ZuvoItemRow>& rows, const wxString& kept);

// Reads the fields of every kind the items hold, each from its control
// (`control` is asked once per field), and writes them into every item of
// the kind, unless a field was refused: then no item changes.
struct ZuvoItemsReading {
  std::vector<const ZuvoItemField*> accepted;
  std::vector<const ZuvoItemField*> refused;
};
ZuvoItemsReading WriteZuvoItems(
    const ZuvoChannelItems& items,
    const std::function<ZuvoControlState(const ZuvoItemField& field)>& control);
// The line a read with a refused field adds to the page's messages.
inline constexpr const char* kZuvoInvalidValue = "Invalid zuvoDAQ channel value!\n";

// A channel's capabilities as text: the record's own text with each
// capability item on a line of its own under the class name.
wxString ZuvoCapabilityText(const std::wstring& capabilities);
