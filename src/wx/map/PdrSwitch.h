// The GUI's switch of library dead reckoning, below the map window's PDR
// controls: from the settings it switches dead reckoning on or off, holds
// and registers the window's step listener while it is on, and hands the
// library the settings of every source. Only in expert user mode: in default
// mode the controls are hidden and nothing here calls the library.
//
// States: off (no listener) -> on (listener held and registered, library
// dead reckoning enabled) -> off, driven only by Apply. Destruction removes a
// held listener and leaves the library's switch as it is.
//
// GUI thread only; never called from a step listener (the library's calls
// take its listeners lock). Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <functional>
#include <memory>
#include <optional>

class PdrCalls;
namespace velmora::pdr {
class PDRListener;
struct PDRSettings;
}  // namespace velmora::pdr

class PdrSwitch {
public:
  using ListenerMaker = std::function<std::shared_ptr<velmora::pdr::PDRListener>()>;

  // `makeListener` makes the window's listener when dead reckoning goes on.
  PdrSwitch(std::shared_ptr<PdrCalls> calls, ListenerMaker makeListener);
  ~PdrSwitch();
  PdrSwitch(const PdrSwitch&) = delete;
  PdrSwitch& operator=(const PdrSwitch&) = delete;

  // The work of InitializePDR. userMode below 2 (default mode): no call at
  // all and no label text. Otherwise: switched on, a listener is made,
  // dead reckoning enabled and the listener added (once, however often this
  // runs); switched off, the held listener is removed before dead reckoning
  // is disabled, so no step comes after except those already posted; then,
  // in both cases, the settings become every source's defaults. Returns the
  // PDR label's text, "PDR Enabled" or "PDR Disabled".
  std::optional<wxString> Apply(int userMode, bool enabled,
                                const velmora::pdr::PDRSettings& settings);
  // The reset button: every node of the port (node 0).
  void Reset(const wxString& port);
  bool IsListening() const { return listener_ != nullptr; }

private:
  std::shared_ptr<PdrCalls> calls_;
  ListenerMaker makeListener_;
  std::shared_ptr<velmora::pdr::PDRListener> listener_;
};
