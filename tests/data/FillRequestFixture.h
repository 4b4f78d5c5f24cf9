#pragma once
// A fill job's request side against a simulated node's flash log: the
// commands the job sends are answered by the flash log at once, on the
// sending thread, and handed to the job as the decoder would hand them; the
// job's waits run on manual time that a driver moves on while the job works.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "dll/ConnectionSettings.h"
#include "io/logger/VmlogWriter.h"
#include "support/ManualFlashClock.h"
#include "support/SimulatedFlashLog.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class FlashLogAccess : public FillNodeAccess {
public:
  struct Report {
    uint32_t node;
    ProgressUpdateType type;
    int value;
    std::wstring text;
    bool operator==(const Report&) const = default;
  };

  void ProgressUpdate(const std::wstring&, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(mutex);
    reports.push_back({node, type, value, text});
  }
  std::map<std::wstring, std::wstring> GetSerialPortList() override { return {}; }
  bool ConnectionFind(const std::wstring&) override { return true; }
  DeviceInfo GetDeviceInfo(const std::wstring&, uint32_t) override { return {}; }
  std::shared_ptr<TransformSample> GetTransformer(const std::wstring&) override { return {}; }
  bool SendCommand(const std::wstring& port, const VelmoraCommands& commands,
                   uint32_t node) override {
    {
      std::lock_guard<std::mutex> lock(mutex);
      sent.push_back(commands);
    }
    if (!flashLog || !job) return true;
    for (const auto& bytes : flashLog->Answer(commands)) {
      const VelmoraCommands answer(bytes.data(), static_cast<uint32_t>(bytes.size()));
      job->AcceptLoggingResponse(port, node, answer);
    }
    return true;
  }
  std::vector<std::wstring> Texts() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::wstring> texts;
    for (const Report& r : reports) texts.push_back(r.text);
    return texts;
  }

  std::shared_ptr<SimulatedFlashLog> flashLog;
  BinaryFiller* job = nullptr;
  std::mutex mutex;
  std::vector<VelmoraCommands> sent;
  std::vector<Report> reports;
};

// Runs `work` on a thread of its own and moves the manual clock on in 10 ms
// steps until it returns.
inline void RunOnManualTime(ManualFlashClock& clock, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  while (!done.load()) {
    clock.Advance(std::chrono::milliseconds(10));
    std::this_thread::yield();
  }
  t.join();
}

// Timing of the simulated nodes: 4 sequence numbers per message, 1000
// sequence numbers and `rate` samples per second (4 samples per message at
// 1000).
inline TimingInfo FillTiming(double rate = 1000.0) {
  TimingInfo t;
  t.slotted = true;
  t.valid = true;
  t.slotFrequency = 1000.0;
  t.rate = rate;
  t.nSlots = 4;
  return t;
}

}  // namespace velmora::test
