// The default-mode sensor dialog's pages as its handlers use them: each
// page's controls, looked up once per handler call through the handler's
// ControlLookup (which reports a missing one under the handler's name).
// A struct lives for one call: the dialog may replace a window meanwhile
// (the info bar takes its placeholder's place), and a kept pointer would
// dangle.
#pragma once

#include <array>

#include "wx/AnalogChannelControls.h"

class ControlLookup;
class wxCheckBox;
class wxChoice;
class wxComboBox;
struct XrcControl;

// The analog board page (one input's front end or all of them) and the
// IEPE supply's page, which share one record.
struct NoviceAnalogBoardPage {
  explicit NoviceAnalogBoardPage(ControlLookup& find);
  // The front end's controls as both sensor dialogs read and enable them.
  AnalogChannelControls Channel() const;

  wxChoice* mode;
  wxChoice* coupling;
  wxComboBox* gain;
  wxComboBox* capacity;
  wxChoice* chargeGain;
  wxChoice* corner;
  wxComboBox* current;
  wxComboBox* lowPass;
  wxCheckBox* iepeEnabled;
  wxComboBox* iepeVoltage;
};

// The analog page's ADC block (the analog inputs' record).
struct NoviceAnalogAdcBlock {
  explicit NoviceAnalogAdcBlock(ControlLookup& find);
  ADC2InputFields ScaleOffset() const;

  wxCheckBox* sampling;
  wxCheckBox* transmit;
  wxCheckBox* log;
  wxComboBox* rate;
  wxChoice* inputMode;
  wxCheckBox* adjustScaling;
  wxCheckBox* adjustOffset;
  wxComboBox* scaling;
  wxComboBox* offset;
};

// The sampling part every block page has: enabled, transmit, log and the
// rate box.
struct NoviceBlockSampling {
  NoviceBlockSampling(ControlLookup& find, const XrcControl& samplingBox,
                      const XrcControl& transmitBox, const XrcControl& logBox,
                      const XrcControl& rateBox);
  // Shows a record's three switches.
  void Show(bool enableSampling, bool enableTransmit, bool enableLogging) const;
  // Reads the three switches into a record of any block.
  template <class Record>
  void Read(Record& record) const {
    record.enableSampling = IsOn(sampling);
    record.enableTransmit = IsOn(transmit);
    record.enableLogging = IsOn(log);
  }

  wxCheckBox* sampling;
  wxCheckBox* transmit;
  wxCheckBox* log;
  wxComboBox* rate;

private:
  static bool IsOn(const wxCheckBox* box);
};

struct NoviceImaPage {
  explicit NoviceImaPage(ControlLookup& find);
  NoviceBlockSampling block;
  wxComboBox* interval;
  wxComboBox* values;
};

struct NoviceRtcPage {
  explicit NoviceRtcPage(ControlLookup& find);
  NoviceBlockSampling block;
  wxCheckBox* trigger;
  wxChoice* type;
};

// The GNSS page: the sampling part, the constellation shown and the thirteen
// output switches in the record's order (static navigation, UTC, latitude
// and longitude, ellipsoid and sea-level altitude, speed and course over
// ground, satellites in fix, HDOP, EHPE, EVPE, ETE, EHVE).
struct NoviceGnssPage {
  explicit NoviceGnssPage(ControlLookup& find);
  NoviceBlockSampling block;
  wxChoice* constellation;
  std::array<wxCheckBox*, 13> outputs;
};

struct NoviceStatusPage {
  explicit NoviceStatusPage(ControlLookup& find);
  wxCheckBox* enable;
  wxComboBox* interval;
};
