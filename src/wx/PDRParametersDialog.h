// Dead reckoning's parameters: barometric altitude, the step detection's two
// magnitude thresholds, the sample gap that resets the step data, three step
// timings and four averaging buffers. Every number is checked as the user
// types (an invalid one turns red and disables Apply); Apply stores the record
// in the GUI settings and makes it the library's default for every source.
// The record's other fields (logging, start position and heading, zero initial
// altitude, preserve interval) stay. Close discards unapplied edits; the title
// bar's close only hides, keeping them.
//
// Made and held by the preferences dialog (expert mode). GUI thread only.
#pragma once

#include <memory>

#include "calc/pdr/PDR_API.h"
#include "wx/ParameterDialog.h"

class PdrCalls;

class PDRParametersDialog : public ParameterDialog<velmora::pdr::PDRSettings> {
public:
  // `frame` (the GUI settings, the status list) must outlive the dialog.
  PDRParametersDialog(wxWindow* parent, DialogFrame& frame,
                      std::shared_ptr<PdrCalls> pdr = nullptr);

private:
  velmora::pdr::PDRSettings& Stored() override;
  velmora::pdr::PDRSettings ReadingStart() override;
  void Store(const velmora::pdr::PDRSettings& reading) override;

  std::shared_ptr<PdrCalls> pdr_;
};
