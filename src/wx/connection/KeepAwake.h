// Keeps the computer from sleeping while a connection is not closed. The
// program's layer holds a systemd-logind inhibitor lock ("sleep:idle",
// "block") taken over the system bus; the lock lasts while its descriptor is
// open, so Release closes it. Without logind, or when logind refuses, Take
// writes one diagnostics line and the computer may sleep as before.
//
// Take and Release come from the GUI thread, in turns (the connection
// dialog calls them only on a change); the destructor releases a held lock.
#pragma once

#include <memory>

class KeepAwake {
public:
  virtual ~KeepAwake() = default;
  virtual void Take() = 0;
  virtual void Release() = 0;

  // The system's layer: the logind inhibitor.
  static std::unique_ptr<KeepAwake> System();
};

class LogindKeepAwake : public KeepAwake {
public:
  LogindKeepAwake() = default;
  ~LogindKeepAwake() override;
  LogindKeepAwake(const LogindKeepAwake&) = delete;
  LogindKeepAwake& operator=(const LogindKeepAwake&) = delete;

  void Take() override;
  void Release() override;
  bool IsHeld() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};
