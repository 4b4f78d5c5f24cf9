// The GUI's listener on the library: on a library thread it copies what it
// is given, decides whether the GUI wants it and posts one call per item
// (a port's open and closed reports as port changes; a further open report
// with a message of its own as that message);
// on the GUI thread each call hands its item to the target's handler when
// the target is still attached. Traffic crosses only for ports it has seen
// reported open; progress and service responses cross for any named port.
//
// The lock guards the target pointer and the open ports. A library thread
// holds it from its checks until its calls are queued, so the calls of one
// callback stay together and in order. A posted call holds it only to read
// the target: handlers call into the library, whose flash transfers report
// progress while holding their own locks, so a handler run under this lock
// could wait for a thread that waits for this lock.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "dll/StreamListener.h"

class GuiListenerTarget;

class GuiListener : public velmora::StreamListener {
public:
  // Queues a call to run later on the GUI thread, first in, first out.
  using Poster = std::function<void(std::function<void()>)>;

  GuiListener(GuiListenerTarget* target, Poster poster);
  ~GuiListener() override;
  GuiListener(const GuiListener&) = delete;
  GuiListener& operator=(const GuiListener&) = delete;

  // Called on the GUI thread (the window's close handler): from its return
  // nothing is posted, and calls already queued do nothing.
  void DetachFrame();
  // The ports seen reported open, in the order of their reports.
  std::vector<std::wstring> OpenPorts() const;

  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<velmora::VelmoraConfig>> configs,
                std::shared_ptr<std::vector<velmora::VelmoraCommands>> commands,
                std::shared_ptr<std::vector<velmora::Sample>> samples) const override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, velmora::ProgressUpdateType type,
                      int value, const std::wstring& text) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<velmora::ServiceResponse> response) const override;

private:
  // Runs `handler` on the target as it is when the posted call runs; the
  // lock is released before the handler starts.
  void Post(std::function<void(GuiListenerTarget&)> handler) const;
  GuiListenerTarget* CurrentTarget() const;

  mutable std::mutex mutex_;
  GuiListenerTarget* target_;
  Poster poster_;
  mutable std::vector<std::wstring> openPorts_;
};
