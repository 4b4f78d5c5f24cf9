#pragma once
// A fill job's request side against a simulated node's flash log: the
// commands the job sends are answered by the flash log at once, on the
// sending thread, and handed to the job as the decoder would hand them (the
// shared FillTestAccess does the sending); the job's waits run on manual time
// that a driver moves on while the job works.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "dll/ConnectionSettings.h"
#include "io/logger/VmlogWriter.h"
#include "support/FillTestAccess.h"
#include "support/ManualClock.h"
#include "support/SimulatedFlashLog.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

// The flash log's answers to each command, as the decoder hands them on:
// what FillTestAccess::AnswerInto passes to the job.
inline FillTestAccess::Answerer FlashLogAnswers(std::shared_ptr<SimulatedFlashLog> flashLog) {
  return [flashLog = std::move(flashLog)](const VelmoraCommands& commands) {
    std::vector<VelmoraCommands> answers;
    for (const auto& bytes : flashLog->Answer(commands)) {
      answers.emplace_back(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return answers;
  };
}

// Runs `work` on a thread of its own and moves the manual clock on in 10 ms
// steps until it returns.
inline void RunOnManualTime(ManualClock& clock, const std::function<void()>& work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  while (!done.load()) {
    clock.Shift(std::chrono::milliseconds(10));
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
