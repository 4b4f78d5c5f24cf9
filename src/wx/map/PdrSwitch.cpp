/*
 * Uses the held listener as the record of being switched on: Apply compares it with the wanted
 * state and switches the library only when the two differ. The settings go out on every
 * expert-mode Apply, even when nothing was switched.
 */
#include "wx/map/PdrSwitch.h"

#include <utility>

#include "calc/pdr/PDR_API.h"
#include "dll/DebugLog.h"
#include "wx/map/PdrCalls.h"
#include "wx/shell/StartupOptions.h"

PdrSwitch::PdrSwitch(std::shared_ptr<PdrCalls> calls, ListenerMaker makeListener)
    : calls_(std::move(calls)), makeListener_(std::move(makeListener)) {}

PdrSwitch::~PdrSwitch() {
  // Other windows may still want dead reckoning: only the listener goes.
  if (listener_) calls_->RemoveListener(listener_);
}

std::optional<wxString> PdrSwitch::Apply(int userMode, bool enabled,
                                         const velmora::pdr::PDRSettings& settings) {
  // A listener held from an earlier expert-mode call stays registered on this path.
  if (userMode < kExpertUserMode) return std::nullopt;
  if (enabled && !listener_) {
    listener_ = makeListener_();
    calls_->Enable(true);
    calls_->AddListener(listener_);
    VM_LOG(2, L"Dead reckoning switched on");
  } else if (!enabled && listener_) {
    // Removed first: once the removal returns no step is in flight.
    calls_->RemoveListener(listener_);
    calls_->Enable(false);
    listener_.reset();
    VM_LOG(2, L"Dead reckoning switched off");
  }
  calls_->SetSettings(settings, L"", 0);
  return wxString::Format("PDR %s", enabled ? "Enabled" : "Disabled");
}

// Unlike Apply, this checks neither the user mode nor whether a listener is held.
void PdrSwitch::Reset(const wxString& port) { calls_->Reset(port.ToStdWstring(), 0); }
