#pragma once
// What the connections call of subsystems above them that are not linked in
// yet, each through a hook the owning subsystem installs when it starts:
// aborting a port's flash transfers when its link goes down, and handing a
// port's logging settings to its dead-reckoning output. Until a hook is set
// the call does nothing (the flash abort) or answers false (the dead
// reckoning): without the subsystem there is nothing to abort or log.
//
// The hooks are process-wide, guarded by one leaf lock that is held only to
// copy a hook; a hook runs with no lock of this module held.

#include <functional>
#include <string>

namespace velmora {

struct LogWriterSettings;

class ConnectionServices {
public:
  using FlashRemoveAll = std::function<void(const std::wstring& port)>;
  using PdrUpdateLogging =
      std::function<bool(const std::wstring& port, const LogWriterSettings& settings)>;

  // Installs (or, with an empty function, removes) a hook; returns the one
  // it replaces.
  static FlashRemoveAll SetFlashRemoveAll(FlashRemoveAll hook);
  static PdrUpdateLogging SetPdrUpdateLogging(PdrUpdateLogging hook);

  // Aborts every flash download and upload of the port.
  static void RemoveFlashTransfers(const std::wstring& port);
  // Gives the port's dead-reckoning output the logging settings; false
  // without a hook.
  static bool UpdatePdrLogging(const std::wstring& port, const LogWriterSettings& settings);
};

}  // namespace velmora
