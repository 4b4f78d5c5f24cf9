#pragma once
// Puts the simulated gateway on the master of a pseudo-terminal pair, the
// far end of a serial link: a thread reads what the link writes to the
// slave and hands it to the gateway as received bytes; what the gateway
// sends is written to the master, as version 4 frames or, when told,
// re-framed as version 3 (a node of the older format).
//
// The thread is started by Start and joined by Stop or the destructor.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "dll/ExternalConnSettings.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/PseudoTerminal.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

// The frame of `message` (a header chain and payload) in `version` 3 or 4,
// without padding.
std::vector<uint8_t> FrameMessage(const std::vector<uint8_t>& message, int32_t version);
// Every frame start in `bytes` (checked or not): its version and whether its
// check held, in order.
struct FrameSeen {
  int32_t version = 0;
  bool checked = false;
  std::vector<uint8_t> message;
};
std::vector<FrameSeen> FramesIn(const std::vector<uint8_t>& bytes);

class PtyGatewayBridge : public ExternalConnReader {
public:
  PtyGatewayBridge(PseudoTerminal& pty, SimulatedGateway& gateway, int32_t version = 4);
  ~PtyGatewayBridge() override;
  PtyGatewayBridge(const PtyGatewayBridge&) = delete;
  PtyGatewayBridge& operator=(const PtyGatewayBridge&) = delete;

  void Start();
  void Stop();

  // What the gateway sends (on its thread).
  void Read(const std::vector<uint8_t>& bytes) override;

private:
  void run();

  PseudoTerminal& pty_;
  SimulatedGateway& gateway_;
  const int32_t version_;
  std::mutex sendMutex_;
  SerialReceiveLoop fromGateway_;  // sendMutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velmora::test
