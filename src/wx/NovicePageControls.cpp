/*
 * Collects the controls of the sensor dialog's pages into structs of plain pointers. Each
 * constructor sends its lookups through the caller's ControlLookup and tests none of the results,
 * so the caller has to ask the lookup whether all were found before using a member or calling Show
 * or Read. The structs own nothing; the windows belong to the dialog.
 */
#include "wx/NovicePageControls.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include "wx/ControlLookup.h"
#include "wx/novice/NoviceLayout.h"

namespace novice_page_layout = sensor_config_novice_layout;

NoviceAnalogBoardPage::NoviceAnalogBoardPage(ControlLookup& find)
    : mode(find.Find<wxChoice>(novice_page_layout::kAnalogMode)),
      coupling(find.Find<wxChoice>(novice_page_layout::kAnalogCoupling)),
      gain(find.Find<wxComboBox>(novice_page_layout::kAnalogGain)),
      capacity(find.Find<wxComboBox>(novice_page_layout::kAnalogSensorCapacity)),
      chargeGain(find.Find<wxChoice>(novice_page_layout::kAnalogChargeGain)),
      corner(find.Find<wxChoice>(novice_page_layout::kAnalogCornerFreq)),
      current(find.Find<wxComboBox>(novice_page_layout::kAnalogCurrentInject)),
      lowPass(find.Find<wxComboBox>(novice_page_layout::kAnalogLpf)),
      iepeEnabled(find.Find<wxCheckBox>(novice_page_layout::kIepeEnabled)),
      iepeVoltage(find.Find<wxComboBox>(novice_page_layout::kIepeVoltage)) {}

AnalogChannelControls NoviceAnalogBoardPage::Channel() const {
  // The order is that of AnalogChannelControls, not of this struct: lowPass comes before current
  // here. Both are combo boxes, so a swap would compile unnoticed.
  return {coupling, gain, capacity, chargeGain, corner, lowPass, current};
}

NoviceAnalogAdcBlock::NoviceAnalogAdcBlock(ControlLookup& find)
    : sampling(find.Find<wxCheckBox>(novice_page_layout::kAnalogAdcEnableSampling)),
      transmit(find.Find<wxCheckBox>(novice_page_layout::kAnalogAdcTransmit)),
      log(find.Find<wxCheckBox>(novice_page_layout::kAnalogAdcLog)),
      rate(find.Find<wxComboBox>(novice_page_layout::kAnalogAdcSamplingRate)),
      inputMode(find.Find<wxChoice>(novice_page_layout::kAnalogAdcInputMode)),
      adjustScaling(find.Find<wxCheckBox>(novice_page_layout::kAnalogAdcAdjustScaling)),
      adjustOffset(find.Find<wxCheckBox>(novice_page_layout::kAnalogAdcAdjustOffset)),
      scaling(find.Find<wxComboBox>(novice_page_layout::kAnalogAdcScaling)),
      offset(find.Find<wxComboBox>(novice_page_layout::kAnalogAdcOffset)) {}

ADC2InputFields NoviceAnalogAdcBlock::ScaleOffset() const {
  // Each check box is followed by the field it belongs to. The two pairs have the same types, so
  // the compiler would not notice them exchanged.
  return {adjustScaling, scaling, adjustOffset, offset};
}

// The four rows share one type, so only their order tells them apart: sampling, transmit, log,
// rate.
NoviceBlockSampling::NoviceBlockSampling(ControlLookup& find, const XrcControl& samplingBox,
                                         const XrcControl& transmitBox, const XrcControl& logBox,
                                         const XrcControl& rateBox)
    : sampling(find.Find<wxCheckBox>(samplingBox)),
      transmit(find.Find<wxCheckBox>(transmitBox)),
      log(find.Find<wxCheckBox>(logBox)),
      rate(find.Find<wxComboBox>(rateBox)) {}

// Uses the pointers untested. SetValue raises no checkbox event, so filling the page does not run
// the handlers for user changes.
void NoviceBlockSampling::Show(bool enableSampling, bool enableTransmit, bool enableLogging) const {
  sampling->SetValue(enableSampling);
  transmit->SetValue(enableTransmit);
  log->SetValue(enableLogging);
}

// Defined here because the header only forward-declares wxCheckBox; the Read template can thus
// stay in the header without the full type.
bool NoviceBlockSampling::IsOn(const wxCheckBox* box) { return box->GetValue(); }

NoviceImaPage::NoviceImaPage(ControlLookup& find)
    : block(find, novice_page_layout::kImaEnableSampling, novice_page_layout::kImaTransmit,
            novice_page_layout::kImaLog, novice_page_layout::kImaSamplingRate),
      interval(find.Find<wxComboBox>(novice_page_layout::kImaInterval)),
      values(find.Find<wxComboBox>(novice_page_layout::kImaValues)) {}

NoviceRtcPage::NoviceRtcPage(ControlLookup& find)
    : block(find, novice_page_layout::kRtcEnableSampling, novice_page_layout::kRtcTransmit,
            novice_page_layout::kRtcLog, novice_page_layout::kRtcSamplingRate),
      trigger(find.Find<wxCheckBox>(novice_page_layout::kRtcExternalTrigger)),
      type(find.Find<wxChoice>(novice_page_layout::kRtcSamplingRateType)) {}

NoviceGnssPage::NoviceGnssPage(ControlLookup& find)
    : block(find, novice_page_layout::kGpsEnableSampling, novice_page_layout::kGpsTransmit,
            novice_page_layout::kGpsLog, novice_page_layout::kGpsSamplingRate),
      constellation(find.Find<wxChoice>(novice_page_layout::kGpsConstellation)) {
  namespace l = novice_page_layout;
  // Position i fills outputs[i], so the order must stay that of the record: 1 is UTC and 12 is
  // EHVE.
  const XrcControl* const rows[] = {
      &l::kGpsStaticNav,    &l::kGpsEnableUtc,  &l::kGpsEnableLatlon, &l::kGpsEnableAltElps,
      &l::kGpsEnableAltMsl, &l::kGpsEnableSog,  &l::kGpsEnableCog,    &l::kGpsEnableSvif,
      &l::kGpsEnableHdop,   &l::kGpsEnableEhpe, &l::kGpsEnableEvpe,   &l::kGpsEnableEte,
      &l::kGpsEnableEhve};
  // A row added without enlarging the array, or the reverse, stops the build. A wrong order is not
  // caught.
  static_assert(std::size(rows) == std::tuple_size_v<decltype(outputs)>);
  for (size_t i = 0; i < outputs.size(); ++i) outputs[i] = find.Find<wxCheckBox>(*rows[i]);
}

// This page has no sampling block, only one switch and an interval.
NoviceStatusPage::NoviceStatusPage(ControlLookup& find)
    : enable(find.Find<wxCheckBox>(novice_page_layout::kStatusEnable)),
      interval(find.Find<wxComboBox>(novice_page_layout::kStatusInterval)) {}
