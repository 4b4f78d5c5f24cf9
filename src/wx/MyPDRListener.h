// The map window's dead-reckoning step listener. The library calls
// StepDetected on one of its threads for every step of every source; the
// listener only posts a call that hands the step to its target on the GUI
// thread, and touches nothing of the target itself.
//
// The target is a plain pointer: the library calls StepDetected under its
// listeners lock, which velmora::pdr::RemoveListener takes, so no call is in
// flight once the window's removal returns. Calls already posted go with the
// window's event queue (the poster is the window's CallAfter), so a posted
// call never outlives its target.
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "calc/pdr/PDR_API.h"

namespace velmora::pdr {
struct PDRStep;
}

// What receives the steps on the GUI thread (the map window).
class PdrStepTarget {
public:
  virtual ~PdrStepTarget() = default;
  virtual void OnPDRStep(const wxString& source, uint32_t node,
                         const std::shared_ptr<velmora::pdr::PDRStep>& step) = 0;
};

class MyPDRListener : public velmora::pdr::PDRListener {
public:
  // Queues a call to run later on the target's GUI thread, first in, first
  // out; any thread.
  using Poster = std::function<void(std::function<void()>)>;

  MyPDRListener(PdrStepTarget* target, Poster poster);

  // Library thread: copies the source, keeps the node and shares the step,
  // and posts the hand-over. Nothing else.
  void StepDetected(const std::wstring& source, uint32_t node,
                    const std::shared_ptr<velmora::pdr::PDRStep>& step) const override;

private:
  PdrStepTarget* target_;
  Poster poster_;
};
