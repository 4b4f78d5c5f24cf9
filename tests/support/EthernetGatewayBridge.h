#pragma once
// Puts the simulated gateway behind the far end of a raw Ethernet link: a
// thread receives the frames the link sends on a packet socket, takes the
// message out of each (the payloadSize bytes after the 16-byte frame
// header) and hands it to the gateway framed as the gateway reads; what the
// gateway sends back is cut into messages again and sent to the link's
// adapter as frames from the gateway's address, padded to 64 bytes.
//
// The socket is opened by the caller (in the namespace of the pair); the
// thread is started by the constructor and joined by the destructor.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "dll/ExternalConnSettings.h"
#include "io/headers/EthernetHeader.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/NetNamespace.h"
#include "support/SimulatedGateway.h"

namespace velmora::test {

class EthernetGatewayBridge : public ExternalConnReader {
public:
  EthernetGatewayBridge(RawEthernetSocket& socket, SimulatedGateway& gateway,
                        const MacAddress& gatewayMac, const MacAddress& hostMac, uint16_t protocol);
  ~EthernetGatewayBridge() override;
  EthernetGatewayBridge(const EthernetGatewayBridge&) = delete;
  EthernetGatewayBridge& operator=(const EthernetGatewayBridge&) = delete;

  // Starts the receiving thread.
  void Start();
  // Joins it.
  void Stop();

  // What the gateway sends (on its thread): serial frames, sent on as
  // Ethernet frames.
  void Read(const std::vector<uint8_t>& bytes) override;

private:
  void run();

  RawEthernetSocket& socket_;
  SimulatedGateway& gateway_;
  const MacAddress gatewayMac_;
  const MacAddress hostMac_;
  const uint16_t protocol_;
  std::mutex sendMutex_;
  SerialReceiveLoop fromGateway_;  // sendMutex_
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velmora::test
