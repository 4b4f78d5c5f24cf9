#pragma once
// A packet-capture library in memory, handed to PcapWrapper through its
// loader seam: the nine entry points are plain functions of this file, so the
// code under test calls them exactly as it calls libpcap. Each opened capture
// is a `Capture` that the test feeds frames to and reads sent frames from.
//
// The handle an open returns is a heap block of its own, freed by
// pcap_close, so a use of a closed handle is a use after free that the
// sanitizers report; the fake also notes a close while a loop or a send runs
// on the handle.
//
// One FakePcap at a time: it is the library the entry points answer for from
// its construction to its destruction.

#include <pcap/pcap.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "io/platform/LibraryLoader.h"

namespace velmora::test {

class FakePcap : public platform::LibraryLoader {
public:
  class Capture {
  public:
    std::string Device() const { return device_; }
    int SnapLength() const { return snapLength_; }
    int Promiscuous() const { return promiscuous_; }
    int TimeoutMs() const { return timeoutMs_; }

    // Queues a frame for the capture loop (one callback per frame).
    void Deliver(std::vector<uint8_t> frame);
    // Waits until every frame queued so far has been through the callback;
    // false when the loop ended first or nothing took them within 10 s.
    bool WaitDelivered();
    // The running or next loop returns `result` as if the capture failed.
    void EndLoop(int result);
    // Waits until a loop runs on the handle (false after 10 s).
    bool WaitLoopRunning();
    // Waits until no loop runs any more (false after 10 s).
    bool WaitLoopEnded();

    std::vector<std::vector<uint8_t>> Sent() const;
    // Sends fail from now on with this text from pcap_geterr (empty: succeed).
    void FailSends(const std::string& error);
    // Runs inside every send, before the frame is recorded.
    void SetOnSend(std::function<void()> hook);

    bool Closed() const;
    size_t LoopsStarted() const;
    size_t MaxConcurrentLoops() const;
    size_t BreakCalls() const;
    // True when pcap_close came while a loop or a send ran on the handle.
    bool ClosedWhileInUse() const;

  private:
    friend struct FakePcapEntryPoints;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string device_;
    int snapLength_ = 0, promiscuous_ = 0, timeoutMs_ = 0;
    std::deque<std::vector<uint8_t>> inbound_;
    size_t queued_ = 0, delivered_ = 0;
    bool breakRequested_ = false;
    std::optional<int> endResult_;
    size_t loopsRunning_ = 0, loopsStarted_ = 0, maxLoops_ = 0, sendsRunning_ = 0;
    size_t breakCalls_ = 0;
    bool closed_ = false, closedWhileInUse_ = false;
    std::vector<std::vector<uint8_t>> sent_;
    std::string sendError_;
    std::function<void()> onSend_;
  };

  FakePcap();
  ~FakePcap() override;
  FakePcap(const FakePcap&) = delete;
  FakePcap& operator=(const FakePcap&) = delete;

  void* Open(const std::string& fileName, std::string& error) override;
  void* Symbol(void* library, const char* name) override;

  // The library cannot be loaded (false) or can again (true).
  void SetLoadable(bool loadable);
  void RemoveEntryPoint(const std::string& name);
  void RestoreEntryPoint(const std::string& name);
  // How often the library was asked to load, and under which file names.
  std::vector<std::string> OpenedFiles() const;

  // The devices pcap_findalldevs lists, in this order.
  void SetDevices(std::vector<std::string> names);
  // pcap_findalldevs fails with this text (empty: succeeds).
  void FailFindAllDevs(const std::string& error);
  size_t FindAllDevsCalls() const;
  // Device lists handed out and not freed yet.
  size_t DeviceListsHeld() const;
  // pcap_open_live fails with this text (empty: succeeds).
  void FailOpenLive(const std::string& error);

  // Every capture opened, in the order opened.
  std::vector<std::shared_ptr<Capture>> Captures() const;
  // Waits until at least `count` captures were opened (false after 10 s).
  bool WaitCaptures(size_t count) const;

private:
  friend struct FakePcapEntryPoints;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool loadable_ = true;
  std::set<std::string> removed_;
  std::vector<std::string> openedFiles_;
  std::vector<std::string> devices_;
  std::string findError_;
  size_t findCalls_ = 0;
  size_t listsHeld_ = 0;
  std::string openError_;
  std::vector<std::shared_ptr<Capture>> captures_;
};

}  // namespace velmora::test
