#pragma once
// Puts the simulated gateway behind the fake Bluetooth LE device: every chunk
// the link writes to rx goes to the gateway as it arrives (the gateway cuts
// frames out of the byte stream itself), and what the gateway sends comes
// back as tx notifications of at most `notifySize` bytes, as a device's
// serial-port service delivers them.
//
// The gateway's thread calls Read; each notification is delivered on the
// fake's delivery thread before the next one is queued. The peer is set by
// Attach (the bridge must be held by a shared pointer) and cleared by Detach
// (call it before the gateway goes).

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/BLESerialService.h"
#include "support/FakeBLEBackend.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class BLEGatewayBridge : public ExternalConnReader {
public:
  BLEGatewayBridge(FakeBLEBackend& fake, SimulatedGateway& gateway, size_t notifySize = 20)
      : fake_(fake), gateway_(gateway), notifySize_(notifySize) {}

  void Attach() {
    fake_.SetPeer([&gateway = gateway_](const std::vector<uint8_t>& written) {
      gateway.Write(written);
      return std::vector<uint8_t>{};
    });
    gateway_.Attach(shared_from_this());
  }
  void Detach() { fake_.SetPeer(nullptr); }

  void Read(const std::vector<uint8_t>& bytes) override {
    for (size_t at = 0; at < bytes.size(); at += notifySize_) {
      const size_t n = std::min(notifySize_, bytes.size() - at);
      fake_.Notify(ble::kTxChar,
                   std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
  }

private:
  FakeBLEBackend& fake_;
  SimulatedGateway& gateway_;
  const size_t notifySize_;
};

}  // namespace velmora::test
