// The expert sensor dialog's pages as its handlers find them. Each struct
// holds one page's controls, the union of what the page's Use and Get (and
// its change handlers) need, found once per handler call through the
// handler's ControlLookup: a missing control makes the handler's Complete()
// post its one status line. Pointers are not kept between calls (the dialog
// puts the info bar in place of a placeholder at run time).
//
// Window code: GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/string.h>

#include "wx/expert/ExpertSamplingRules.h"

class ControlLookup;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxTextCtrl;

// A field's background for its mark: red refused, orange adjusted, else the
// default.
wxColour ExpertFieldColour(FieldMark mark);

// The sampling block of a sensor page by prefix (ExpertLayout.h,
// kSamplingBlocks); the sampler form's controls only with `sampler`, of
// which the word size and the value mask are optional on a page.
struct ExpertSamplingBlock {
  ExpertSamplingBlock(ControlLookup& find, const wxString& prefix, bool sampler);

  wxCheckBox* sampling = nullptr;
  wxCheckBox* transmit = nullptr;
  wxCheckBox* logging = nullptr;
  wxComboBox* rate = nullptr;
  wxPanel* extPanel = nullptr;
  wxComboBox* mask = nullptr;
  wxComboBox* channel = nullptr;
  wxComboBox* wordSize = nullptr;
  wxComboBox* valueMask = nullptr;
  wxStaticText* valueMaskText = nullptr;
};

// "Global": the node's global sampling record.
struct ExpertGlobalPage {
  explicit ExpertGlobalPage(ControlLookup& find);

  wxCheckBox* sampling;
  wxCheckBox* transmit;
  wxCheckBox* zeroPackets;
  wxComboBox* rate;
  wxComboBox* frameSize;
  wxChoice* transmitType;
  wxChoice* trigger;
  wxChoice* timer;
  wxStaticText* timerText;
};

// "IMA": interval, values per message and the two channels with their labels
// (the page's sampling block is an ExpertSamplingBlock of its own).
struct ExpertImaPage {
  explicit ExpertImaPage(ControlLookup& find);

  wxTextCtrl* interval;
  wxTextCtrl* values;
  wxTextCtrl* channel;
  wxStaticText* channelText;
  wxTextCtrl* subscribed;
  wxStaticText* subscribedText;
};

// "Correlation": four spin controls, one byte each.
struct ExpertCorrelationPage {
  explicit ExpertCorrelationPage(ControlLookup& find);

  wxSpinCtrl* windowSize;
  wxSpinCtrl* overlap;
  wxSpinCtrl* history;
  wxSpinCtrl* minimum;
};

// "Flash Logging".
struct ExpertLoggingPage {
  explicit ExpertLoggingPage(ControlLookup& find);

  wxCheckBox* autostart;
  wxChoice* type;
  wxComboBox* frameSize;
};

// "RTC": the boxes, the rate in hertz or seconds and the channel (second
// record version) with its label.
struct ExpertRtcPage {
  explicit ExpertRtcPage(ControlLookup& find);

  wxCheckBox* enable;
  wxCheckBox* trigger;
  wxCheckBox* transmit;
  wxCheckBox* logging;
  wxChoice* rateType;
  wxComboBox* rate;
  wxComboBox* channel;
  wxStaticText* channelText;
};

// "Scheduler".
struct ExpertSchedulerPage {
  explicit ExpertSchedulerPage(ControlLookup& find);

  wxCheckBox* enable;
  wxChoice* recurrence;
  wxTextCtrl* interval;
  wxTextCtrl* duration;
  wxTextCtrl* reboot;
};
