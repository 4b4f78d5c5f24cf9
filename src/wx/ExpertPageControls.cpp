/*
 * Finds the controls of the expert sensor dialog's pages and gathers them in one struct per page.
 * Each constructor takes the calling handler's ControlLookup and asks it for the controls, by
 * fixed layout constants or, for the sampling block, by a name built from the page's prefix. No
 * constructor checks its results: the lookup notes what was missing, so the handler must ask it
 * whether all was found before it uses a pointer. The colour function stands apart and turns a
 * field's mark into a background.
 */
#include "wx/ExpertPageControls.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx/ControlLookup.h"
#include "wx/SensorPageControls.h"
#include "wx/expert/ExpertNodePagesLayout.h"
#include "wx/expert/ExpertSystemPagesLayout.h"

namespace expert_layout = sensor_config_expert_layout;

// The switch has no default label, so a compiler that warns about unhandled enumerators points out
// a new mark. wxNullColour is the invalid colour, which wxWidgets takes as a background to mean
// the control's normal one, so a field loses its red or orange once its mark is Default again.
wxColour ExpertFieldColour(FieldMark mark) {
  switch (mark) {
    case FieldMark::Adjusted: return kAdjustedField;
    case FieldMark::Rejected: return kRejectedField;
    case FieldMark::Default: break;
  }
  return wxNullColour;
}

ExpertSamplingBlock::ExpertSamplingBlock(ControlLookup& find, const wxString& prefix, bool sampler)
    : sampling(find.Named<wxCheckBox>(prefix, "enable_sampling")),
      transmit(find.Named<wxCheckBox>(prefix, "enable_transmit")),
      logging(find.Named<wxCheckBox>(prefix, "enable_logging")),
      rate(find.Named<wxComboBox>(prefix, "sampling_rate")) {
  // Without the sampler form the remaining pointers keep their null initialisers, and the lookup
  // is not asked for them, so they cannot count as missing.
  if (!sampler) return;
  extPanel = find.Named<wxPanel>(prefix, "ext_panel");
  mask = find.Named<wxComboBox>(prefix, "ext_instance_mask");
  channel = find.Named<wxComboBox>(prefix, "ext_channel");
  // These three may stay null even when the lookup reports success; code that uses them has to
  // test each one.
  wordSize = find.NamedIfAny<wxComboBox>(prefix, "ext_word_size");
  valueMask = find.NamedIfAny<wxComboBox>(prefix, "ext_value_mask");
  valueMaskText = find.NamedIfAny<wxStaticText>(prefix, "ext_value_mask_text");
}

// Unlike the sampling block, this struct and the page structs below have no null initialisers in
// the header. A control added to one of them must also be added to its constructor's list, or its
// pointer is left indeterminate.
ExpertGlobalPage::ExpertGlobalPage(ControlLookup& find)
    : sampling(find.Find<wxCheckBox>(expert_layout::kGlobalEnableSampling)),
      transmit(find.Find<wxCheckBox>(expert_layout::kGlobalEnableTransmit)),
      zeroPackets(find.Find<wxCheckBox>(expert_layout::kGlobalEnableZeroPackets)),
      rate(find.Find<wxComboBox>(expert_layout::kGlobalSamplingRate)),
      frameSize(find.Find<wxComboBox>(expert_layout::kGlobalFrameSize)),
      transmitType(find.Find<wxChoice>(expert_layout::kGlobalTransmitType)),
      trigger(find.Find<wxChoice>(expert_layout::kGlobalTriggerSource)),
      timer(find.Find<wxChoice>(expert_layout::kGlobalTimerSource)),
      timerText(find.Find<wxStaticText>(expert_layout::kGlobalTimerSourceText)) {}

// A handler that also needs this page's sampling block can build both with one lookup, so that a
// single check covers them.
ExpertImaPage::ExpertImaPage(ControlLookup& find)
    : interval(find.Find<wxTextCtrl>(expert_layout::kImaInterval)),
      values(find.Find<wxTextCtrl>(expert_layout::kImaValues)),
      channel(find.Find<wxTextCtrl>(expert_layout::kImaSamplingChannel)),
      channelText(find.Find<wxStaticText>(expert_layout::kImaSamplingChannelText)),
      subscribed(find.Find<wxTextCtrl>(expert_layout::kImaSubscribedChannel)),
      subscribedText(find.Find<wxStaticText>(expert_layout::kImaSubscribedChannelText)) {}

ExpertCorrelationPage::ExpertCorrelationPage(ControlLookup& find)
    : windowSize(find.Find<wxSpinCtrl>(expert_layout::kCorrWindowSize)),
      overlap(find.Find<wxSpinCtrl>(expert_layout::kCorrWindowOverlap)),
      history(find.Find<wxSpinCtrl>(expert_layout::kCorrHistory)),
      minimum(find.Find<wxSpinCtrl>(expert_layout::kCorrMinHistory)) {}

ExpertLoggingPage::ExpertLoggingPage(ControlLookup& find)
    : autostart(find.Find<wxCheckBox>(expert_layout::kLoggingAutostart)),
      type(find.Find<wxChoice>(expert_layout::kLoggingLogType)),
      frameSize(find.Find<wxComboBox>(expert_layout::kLoggingFrameSize)) {}

ExpertRtcPage::ExpertRtcPage(ControlLookup& find)
    : enable(find.Find<wxCheckBox>(expert_layout::kRtcEnable)),
      trigger(find.Find<wxCheckBox>(expert_layout::kRtcExternalTrigger)),
      transmit(find.Find<wxCheckBox>(expert_layout::kRtcTransmit)),
      logging(find.Find<wxCheckBox>(expert_layout::kRtcLogging)),
      rateType(find.Find<wxChoice>(expert_layout::kRtcSamplingRateType)),
      rate(find.Find<wxComboBox>(expert_layout::kRtcSamplingRate)),
      channel(find.Find<wxComboBox>(expert_layout::kRtcSamplingChannel)),
      channelText(find.Find<wxStaticText>(expert_layout::kRtcSamplingChannelText)) {}

ExpertSchedulerPage::ExpertSchedulerPage(ControlLookup& find)
    : enable(find.Find<wxCheckBox>(expert_layout::kSchedulerEnable)),
      recurrence(find.Find<wxChoice>(expert_layout::kSchedulerRecurrence)),
      interval(find.Find<wxTextCtrl>(expert_layout::kSchedulerInterval)),
      duration(find.Find<wxTextCtrl>(expert_layout::kSchedulerDuration)),
      reboot(find.Find<wxTextCtrl>(expert_layout::kSchedulerRebootChannel)) {}
