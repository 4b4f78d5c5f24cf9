#pragma once
// Puts the simulated gateway on the master of a pseudo-terminal pair, the
// far end of a serial link: a thread reads what the link writes to the
// slave and hands it to the gateway as received bytes; what the gateway
// sends is written to the master, as version 4 frames or, when told,
// re-framed as version 3 (a node of the older format).
//
// When the slave's last opener closes it (the port is closed), the thread
// waits, without a timeout, until the slave is opened again (an inotify
// watch on it) and then reads on; what the gateway sends meanwhile is
// dropped once the master's buffer is full. With PauseWhileClosed the
// gateway is silent from Start until the slave is opened and whenever it is
// closed again, so a node that nobody listens to sends nothing and sleeps.
//
// The thread is started by Start and joined by Stop or the destructor.

#include <cstdint>
#include <mutex>
#include <string>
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

  // Before Start: the gateway speaks only while the slave is open (it must
  // then be opened after Start).
  void PauseWhileClosed() { pause_ = true; }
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
  // Watches the slave (while the thread runs, on the thread).
  void watchSlave();

  bool pause_ = false;
  int stopFd_ = -1;   // an eventfd that wakes the thread to end
  int watchFd_ = -1;  // inotify: the slave opened
  std::string watched_;
  std::thread thread_;
};

}  // namespace velmora::test
