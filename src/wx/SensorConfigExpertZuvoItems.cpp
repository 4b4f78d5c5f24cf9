// SensorConfigExpertDialog: the items of a data-acquisition channel on the
// zuvoDAQ page, between the channel's settings and the item list, the item
// book and the text of the whole record.
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>

#include <vector>

#include "data/config/ZuvoDAQSettings.h"
#include "wx/ControlLookup.h"
#include "wx/LayoutLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertAxisLayout.h"
#include "wx/expert/ExpertZuvoItemRules.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;

namespace {

// The controls of every item field, in the fields' order; a control that is
// missing or of another class is null.
class ExpertZuvoControls {
public:
  // Stores one pointer per field, null ones included. Skipping a missing control would shift the
  // positions that Of() computes.
  explicit ExpertZuvoControls(const wxWindow* top) {
    for (const ZuvoItemField& field : ZuvoItemFields()) {
      wxWindow* control = nullptr;
      switch (field.form) {
        case ZuvoFieldForm::Check:
        case ZuvoFieldForm::InvertedCheck:
          control = NamedControl<wxCheckBox>(top, field.control);
          break;
        case ZuvoFieldForm::Choice: control = NamedControl<wxChoice>(top, field.control); break;
        case ZuvoFieldForm::Integer:
        case ZuvoFieldForm::Decimal: control = NamedControl<wxTextCtrl>(top, field.control); break;
      }
      // Once false it stays false, so a single missing control makes the whole page incomplete.
      complete_ = complete_ && control;
      controls_.push_back(control);
    }
  }

  bool Complete() const { return complete_; }

  // Fills the one member that fits the control's class; the others keep their defaults. A null
  // control would give a wholly default state, hence the check of Complete() before reading.
  ZuvoControlState State(const ZuvoItemField& field) const {
    ZuvoControlState state;
    wxWindow* control = Of(field);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) state.checked = box->GetValue();
    if (auto* choice = dynamic_cast<wxChoice*>(control)) state.selection = choice->GetSelection();
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) state.text = text->GetValue();
    return state;
  }

  void Show(const ZuvoItemField& field, const ZuvoControlState& state) const {
    wxWindow* control = Of(field);
    if (auto* box = dynamic_cast<wxCheckBox*>(control)) box->SetValue(state.checked);
    if (auto* choice = dynamic_cast<wxChoice*>(control)) {
      // The layout gives a choice an item per code of its wire field.
      const bool listed =
          state.selection >= 0 && static_cast<unsigned>(state.selection) < choice->GetCount();
      // With four items a selection of 3 is taken, while 4 or -1 leaves the choice without a
      // selection.
      choice->SetSelection(listed ? state.selection : wxNOT_FOUND);
    }
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) {
      // Showing is no edit.
      text->ChangeValue(state.text);
    }
    // Removes the colour that an earlier refused reading may have left. The control is used
    // unchecked here and in Mark(), so Complete() must have been true.
    control->SetBackgroundColour(wxNullColour);
  }

  void Mark(const ZuvoItemField& field, bool refused) const {
    Of(field)->SetBackgroundColour(refused ? kRejectedField : wxNullColour);
  }

private:
  wxWindow* Of(const ZuvoItemField& field) const {
    // The position is the distance from the start of the field table: a reference to the third
    // field gives 2. The field must therefore be an element of ZuvoItemFields() itself; a copy of
    // one would give a meaningless index.
    return controls_[static_cast<size_t>(&field - ZuvoItemFields().data())];
  }

  std::vector<wxWindow*> controls_;
  bool complete_ = true;
};

}  // namespace

// Rebuilds the list, the record text and the item controls from the settings. All controls are
// checked before the first change, so an incomplete page stays as it was.
bool SensorConfigExpertDialog::UseZuvoDAQSettings(const velmora::ZuvoDAQSettings& settings) {
  auto* list = FindLayoutControl<wxListCtrl>(this, expert_layout::kZuvoChannelsList);
  auto* book = FindLayoutControl<wxSimplebook>(this, expert_layout::kZuvoChannelsBook);
  auto* text = FindLayoutControl<wxTextCtrl>(this, expert_layout::kZuvoChannelText);
  const ExpertZuvoControls controls(this);
  if (!list || !book || !text || !controls.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "UseZuvoDAQSettings"));
    return false;
  }
  // The blank page stays until a row is focused.
  if (book->GetPageCount() > 0) book->ChangeSelection(book->GetPageCount() - 1);
  // The label is remembered before the list is emptied, because row numbers may differ afterwards;
  // ZuvoKeptRow looks for the label among the new rows.
  const long selected = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  const wxString kept = selected == -1 ? wxString() : list->GetItemText(selected);
  list->DeleteAllItems();
  text->ChangeValue(settings.ToString());
  const std::vector<ZuvoItemRow> rows = ZuvoItemRows(settings.channelConfigs);
  for (const ZuvoItemRow& row : rows) {
    const long added = list->InsertItem(list->GetItemCount(), row.label);
    // The kind travels with the row as its item data, and OnZuvoListClicked uses it as the page
    // number in the book.
    list->SetItemData(added, row.kind);
  }
  // Items of one kind share the controls: the last one's values stand.
  for (const auto& item : settings.channelConfigs) {
    // The list of items may hold null pointers; they have no values to show.
    if (!item) continue;
    for (const ZuvoItemField& field : ZuvoItemFields()) {
      if (field.kind == item->GetDescrID()) controls.Show(field, ZuvoFieldShown(field, *item));
    }
  }
  if (const auto row = ZuvoKeptRow(rows, kept)) {
    const long index = static_cast<long>(*row);
    // The list reports the focus it takes: OnZuvoListClicked turns the book.
    list->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    list->EnsureVisible(index);
  }
  return true;
}

// Writes the controls into the settings' items and returns false if a field was refused. One
// message per refused field is appended to errors, and the field is coloured.
bool SensorConfigExpertDialog::GetZuvoDAQSettings(velmora::ZuvoDAQSettings& settings,
                                                  wxString& errors) {
  const ExpertZuvoControls controls(this);
  if (!controls.Complete()) {
    Frame().AddStatusMessage(4, MissingControlText("SensorConfig", "GetZuvoDAQSettings"));
    return false;
  }
  const ZuvoItemsReading reading = WriteZuvoItems(
      settings.channelConfigs, [&](const ZuvoItemField& field) { return controls.State(field); });
  // Accepted fields are repainted too, so that one corrected since the last attempt loses its
  // mark.
  for (const ZuvoItemField* field : reading.accepted) controls.Mark(*field, false);
  for (const ZuvoItemField* field : reading.refused) {
    controls.Mark(*field, true);
    errors += kZuvoInvalidValue;
  }
  Refresh();
  return reading.refused.empty();
}

// Turns the book to the page of the row concerned, whether the user or UseZuvoDAQSettings caused
// the event.
void SensorConfigExpertDialog::OnZuvoListClicked(wxListEvent& event) {
  ControlLookup look = Lookup();
  auto* book = look.Find<wxSimplebook>(expert_layout::kZuvoChannelsBook);
  auto* list = look.Find<wxListCtrl>(expert_layout::kZuvoChannelsList);
  if (!look.Complete("OnZuvoListClicked")) return;
  const long row = event.GetIndex();
  // An event without a row carries -1, and asking the list for that row's data would be invalid.
  if (row < 0 || row >= list->GetItemCount()) return;
  const auto page = static_cast<size_t>(list->GetItemData(row));
  // A kind without a page leaves the book where it is. Unlike ChangeSelection, SetSelection also
  // sends the book's page events.
  if (page < book->GetPageCount()) book->SetSelection(page);
}
