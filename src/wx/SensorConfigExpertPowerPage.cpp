// SensorConfigExpertDialog: the "Power Management" page, one power item of
// the node (a unipolar or bipolar supply, or the charger) as the tree's
// selection names it, shown as its settings or its capabilities.
#include <wx/checkbox.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>

#include <memory>

#include "data/VelmoraConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisCapability.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/SensorSettingsExpertDialog.h"
#include "wx/expert/ExpertLayout.h"
#include "wx/expert/ExpertPowerRules.h"
#include "wx/expert/ExpertSystemPagesLayout.h"
#include "wx/sensor/SensorConfigFrame.h"

namespace expert_layout = sensor_config_expert_layout;
using velmora::AxisConfigDescriptorType;
using velmora::ConfigType;
using velmora::VelmoraConfig;

namespace {

// The power items are the other-axis records of sensor 0.
constexpr uint32_t kExpertPowerSensor = 0;
// Page positions in the outer power book, settings first and capabilities after it. A page
// inserted ahead of them in the layout shifts both numbers.
constexpr int kExpertPowerSettingsPage = 1;
constexpr int kExpertPowerCapabilitiesPage = 2;

// The settings page's thirteen fields.
struct ExpertPowerFields {
  // Borrowed pointers: the windows belong to the dialog, and this struct is built anew for each
  // call. The prefixes uni, bi and charge follow the three pages of the channels book.
  wxCheckBox* uniEnable = nullptr;
  wxCheckBox* uniOnDemand = nullptr;
  wxTextCtrl* uniDropout = nullptr;
  wxTextCtrl* uniOutput = nullptr;
  wxCheckBox* biEnable = nullptr;
  wxCheckBox* biOnDemand = nullptr;
  wxTextCtrl* biDropout = nullptr;
  wxTextCtrl* biOutputPos = nullptr;
  wxTextCtrl* biOutputNeg = nullptr;
  wxCheckBox* chargeEnable = nullptr;
  wxCheckBox* chargeTempComp = nullptr;
  wxTextCtrl* chargeCurrentLimit = nullptr;
  wxTextCtrl* chargeApplication = nullptr;

  // Looks up all the fields in one go and checks none of them. The caller has to ask
  // lookup.Complete() before using Texts, Show or Text, because these dereference or hand out the
  // pointers as they are.
  explicit ExpertPowerFields(ControlLookup& lookup) {
    uniEnable = lookup.Find<wxCheckBox>(expert_layout::kPowerUniEnableSupply);
    uniOnDemand = lookup.Find<wxCheckBox>(expert_layout::kPowerUniEnableOnDemand);
    uniDropout = lookup.Find<wxTextCtrl>(expert_layout::kPowerUniDropout);
    uniOutput = lookup.Find<wxTextCtrl>(expert_layout::kPowerUniOutput);
    biEnable = lookup.Find<wxCheckBox>(expert_layout::kPowerBiEnableSupply);
    biOnDemand = lookup.Find<wxCheckBox>(expert_layout::kPowerBiEnableOnDemand);
    biDropout = lookup.Find<wxTextCtrl>(expert_layout::kPowerBiDropout);
    biOutputPos = lookup.Find<wxTextCtrl>(expert_layout::kPowerBiOutputPos);
    biOutputNeg = lookup.Find<wxTextCtrl>(expert_layout::kPowerBiOutputNeg);
    chargeEnable = lookup.Find<wxCheckBox>(expert_layout::kPowerChargeEnable);
    chargeTempComp = lookup.Find<wxCheckBox>(expert_layout::kPowerChargeEnableTempComp);
    chargeCurrentLimit = lookup.Find<wxTextCtrl>(expert_layout::kPowerChargeCurrentLimit);
    chargeApplication = lookup.Find<wxTextCtrl>(expert_layout::kPowerChargeApplication);
  }

  // Takes a snapshot of every field, including those on channel pages that are not in view.
  // WritePowerItems gets the selection beside it and so can tell which of the values matter.
  PowerFieldTexts Texts() const {
    PowerFieldTexts texts;
    texts.uniEnable = uniEnable->GetValue();
    texts.uniOnDemand = uniOnDemand->GetValue();
    texts.uniDropout = uniDropout->GetValue();
    texts.uniOutput = uniOutput->GetValue();
    texts.biEnable = biEnable->GetValue();
    texts.biOnDemand = biOnDemand->GetValue();
    texts.biDropout = biDropout->GetValue();
    texts.biOutputPos = biOutputPos->GetValue();
    texts.biOutputNeg = biOutputNeg->GetValue();
    texts.chargeEnable = chargeEnable->GetValue();
    texts.chargeTemperatureCompensation = chargeTempComp->GetValue();
    texts.chargeCurrentLimit = chargeCurrentLimit->GetValue();
    texts.chargeApplication = chargeApplication->GetValue();
    return texts;
  }

  // The fields of the page's kind; the others keep what they show. Setting
  // a text raises its ordinary change event.
  void Show(int page, const PowerFieldTexts& texts) {
    switch (page) {
      case kPowerUniPolarPage:
        uniEnable->SetValue(texts.uniEnable);
        uniOnDemand->SetValue(texts.uniOnDemand);
        uniDropout->SetValue(texts.uniDropout);
        uniOutput->SetValue(texts.uniOutput);
        break;
      case kPowerBiPolarPage:
        biEnable->SetValue(texts.biEnable);
        biOnDemand->SetValue(texts.biOnDemand);
        biDropout->SetValue(texts.biDropout);
        biOutputPos->SetValue(texts.biOutputPos);
        biOutputNeg->SetValue(texts.biOutputNeg);
        break;
      case kPowerChargerPage:
        chargeEnable->SetValue(texts.chargeEnable);
        chargeTempComp->SetValue(texts.chargeTemperatureCompensation);
        chargeCurrentLimit->SetValue(texts.chargeCurrentLimit);
        chargeApplication->SetValue(texts.chargeApplication);
        break;
      default: break;
    }
  }

  // Maps a field name to its text control. Check boxes have no entry, as only typed values can be
  // refused and coloured. Callers dereference the result directly, so a new PowerField value needs
  // its case here, or they would get null.
  wxTextCtrl* Text(PowerField field) const {
    switch (field) {
      case PowerField::UniDropout: return uniDropout;
      case PowerField::UniOutput: return uniOutput;
      case PowerField::BiDropout: return biDropout;
      case PowerField::BiOutputPos: return biOutputPos;
      case PowerField::BiOutputNeg: return biOutputNeg;
      case PowerField::ChargeCurrentLimit: return chargeCurrentLimit;
    }
    return nullptr;
  }
};

// The node's power settings; null when the set has none or its record
// carries no items.
std::shared_ptr<velmora::PowerManagementSettings> ExpertPowerSettings(const VelmoraConfig& set) {
  if (!set.HasConfig(ConfigType::OtherAxisConfig, kExpertPowerSensor,
                     AxisConfigDescriptorType::Configuration))
    return nullptr;
  // The cast gives null when the record holds settings of some other sensor kind. Otherwise the
  // result shares ownership with the stored record and is no copy, so changes made through it
  // would show up in the store.
  return std::dynamic_pointer_cast<velmora::PowerManagementSettings>(
      set.GetOtherAxisConfig(kExpertPowerSensor).specificSensorSettings);
}

}  // namespace

// Fills the two power rows of the page table. Capabilities get a function to show them but none to
// read, since they are only displayed as text.
void SensorConfigExpertDialog::RegisterPowerPage() {
  PageOperations().powerSettings = {[this](const VelmoraConfig& set, int kind, int32_t instance) {
                                      return UsePowerManagementSettings(set, kind, instance);
                                    },
                                    [this](uint32_t node, int kind, int32_t instance) {
                                      return GetPowerManagementSettings(node, kind, instance);
                                    }};
  PageOperations().powerCapabilities = [this](const VelmoraConfig& set, int kind,
                                              int32_t instance) {
    return UsePowerManagementCapabilities(set, kind, instance);
  };
}

// Shows the settings of the item that kind and instance name. The inner book is blanked first and
// turned to a page only when a match is found, so a node without settings does not go on showing
// the item of the node before.
bool SensorConfigExpertDialog::UsePowerManagementSettings(const VelmoraConfig& config, int kind,
                                                          int32_t instance) {
  ControlLookup lookup = Lookup();
  auto* book = lookup.Find<wxSimplebook>(expert_layout::kPowerBook);
  auto* channels = lookup.Find<wxSimplebook>(expert_layout::kPowerChannelsBook);
  ExpertPowerFields fields(lookup);
  if (!lookup.Complete("UsePowerManagementSettings")) return false;

  channels->ChangeSelection(kPowerBlankPage);
  const PowerManagementSelection selection{kind, instance};
  const auto settings = ExpertPowerSettings(config);
  // An instance of -1 or a kind of 3 does not name a single supply or charger to edit. The outer
  // book keeps its page in these cases.
  if (instance == -1 || kind == 3 || !settings) return false;
  book->ChangeSelection(kExpertPowerSettingsPage);
  for (PowerField field :
       {PowerField::UniDropout, PowerField::UniOutput, PowerField::BiDropout,
        PowerField::BiOutputPos, PowerField::BiOutputNeg, PowerField::ChargeCurrentLimit})
    fields.Text(field)->SetBackgroundColour(wxNullColour);
  // With several matching items the last one stays on the page.
  for (const auto& item : settings->powerConfigs) {
    // The list may contain null entries, so the pointer is tested before the item is compared.
    if (!item || !PowerItemMatches(*item, selection)) continue;
    PowerFieldTexts texts;
    // ShowPowerItem fills the texts and returns the page for the item's kind; Show then writes
    // only that page's fields.
    const int page = ShowPowerItem(*item, texts);
    channels->ChangeSelection(page);
    fields.Show(page, texts);
  }
  // True even when no item matched: the settings page is up by then, with the inner book still
  // blank.
  return true;
}

// Lists the capabilities of the selected kind and instance as text. Clearing comes before the
// checks, so that text of an earlier selection is gone even when this node has none to show.
bool SensorConfigExpertDialog::UsePowerManagementCapabilities(const VelmoraConfig& config, int kind,
                                                              int32_t instance) {
  ControlLookup lookup = Lookup();
  auto* text = lookup.Find<wxTextCtrl>(expert_layout::kPowerCapabilitiesText);
  auto* book = lookup.Find<wxSimplebook>(expert_layout::kPowerBook);
  if (!lookup.Complete("UsePowerManagementCapabilities")) return false;

  text->Clear();
  if (!config.HasConfig(ConfigType::OtherAxisConfig, kExpertPowerSensor,
                        AxisConfigDescriptorType::Capability))
    return false;
  const auto capabilities = std::dynamic_pointer_cast<velmora::PowerManagementCapabilities>(
      config.GetOtherAxisCapability(kExpertPowerSensor).specificSensorSettings);
  // A capability record of another sensor kind fails the cast and leaves the book on the page it
  // had.
  if (!capabilities) return false;
  book->ChangeSelection(kExpertPowerCapabilitiesPage);
  wxString shown;
  for (const auto& item : capabilities->powerCapabilities) {
    // Both kind and instance have to match. An item of the right kind with instance 1 is skipped
    // when instance 0 is selected.
    if (item && static_cast<int>(item->GetDescrID()) == kind &&
        static_cast<int32_t>(item->instance) == instance)
      shown += wxString(item->ToString()) + "\n";
  }
  text->SetValue(shown);
  // With no match the text is empty and the result false, which tells the caller that nothing was
  // shown.
  return !shown.empty();
}

// Writes the page into the selected item and returns the node's power settings as a block that can
// be sent. The fields are looked up and checked first, and the result is empty when the node is
// unknown, has no power items or a value is refused.
ExpertRecord SensorConfigExpertDialog::GetPowerManagementSettings(uint32_t node, int kind,
                                                                  int32_t instance) {
  ControlLookup lookup = Lookup();
  ExpertPowerFields fields(lookup);
  if (!lookup.Complete("GetPowerManagementSettings")) return {};

  auto& current = Store().Current(Frame().GetSelectedPort());
  const auto found = current.find(node);
  if (found == current.end()) return {};
  const VelmoraConfig& set = found->second;
  const auto settings = ExpertPowerSettings(set);
  // A power record that carries no items has nothing to send.
  if (!settings) return {};

  // The copied list holds the node's current items: an accepted read edits
  // them where the dialog keeps the node's configuration.
  auto edited = std::make_shared<velmora::PowerManagementSettings>(*settings);
  // The selection tells WritePowerItems which item the texts belong to; the result lists the
  // fields it checked, those it refused and the lines for the user.
  const PowerItemsRead read =
      WritePowerItems(fields.Texts(), PowerManagementSelection{kind, instance}, *edited);
  // Only checked fields are recoloured, so those of other kinds keep their look. A field in both
  // sets is marked as refused, and one that was only checked loses its mark.
  for (PowerField field : read.checked)
    fields.Text(field)->SetBackgroundColour(read.refused.count(field) ? kRejectedField
                                                                      : wxNullColour);
  Refresh();
  ShowPageLines(read.lines, !read.valid);
  if (!read.valid) return {};
  // Starts from a copy of the node's own record, so that everything in it apart from the specific
  // settings goes back as it was.
  auto record =
      std::make_shared<velmora::OtherAxisConfig>(set.GetOtherAxisConfig(kExpertPowerSensor));
  record->specificSensorSettings = edited;
  auto block = std::make_shared<velmora::GenericSensorConfig>(ConfigType::OtherAxisConfig);
  // The block is new, so the revision is taken over from the node's block. It holds just the one
  // axis record, that of the power sensor, and not the node's other axis records.
  block->configRevision = set.GetGenericSensorConfig(ConfigType::OtherAxisConfig).configRevision;
  block->axisConfigs.push_back(record);
  return block;
}
