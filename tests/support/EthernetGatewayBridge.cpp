#include "support/EthernetGatewayBridge.h"

#include <algorithm>
#include <chrono>

#include "data/ByteCodec.h"
#include "io/headers/SerialHeader.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora::test {

EthernetGatewayBridge::EthernetGatewayBridge(RawEthernetSocket& socket, SimulatedGateway& gateway,
                                             const MacAddress& gatewayMac,
                                             const MacAddress& hostMac, uint16_t protocol)
    : socket_(socket),
      gateway_(gateway),
      gatewayMac_(gatewayMac),
      hostMac_(hostMac),
      protocol_(protocol),
      fromGateway_([this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t) {
        const size_t size = end - start;
        std::vector<uint8_t> frame(std::max<size_t>(64, EthernetHeader::kLength + size), 0);
        ByteWriter out(frame.data(), frame.size(), "bridge frame");
        EthernetHeader(hostMac_, gatewayMac_, protocol_, static_cast<uint16_t>(size)).Encode(out);
        out.Write(buffer.data() + start, size);
        socket_.Send(frame);
      }) {}

EthernetGatewayBridge::~EthernetGatewayBridge() { Stop(); }

void EthernetGatewayBridge::Start() {
  thread_ = std::thread([this] { run(); });
}

void EthernetGatewayBridge::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void EthernetGatewayBridge::Read(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> lock(sendMutex_);
  fromGateway_.Receive(bytes);
}

void EthernetGatewayBridge::run() {
  using namespace std::chrono_literals;
  while (!stop_) {
    const auto frame = socket_.Receive(50ms);
    if (!frame || frame->size() < EthernetHeader::kLength) continue;
    const EthernetHeader header(*frame);
    if (header.protocolID != protocol_ || header.sourceMAC != hostMac_ ||
        header.payloadSize > frame->size() - EthernetHeader::kLength) {
      continue;
    }
    const auto first = frame->begin() + EthernetHeader::kLength;
    const std::vector<uint8_t> message(first, first + header.payloadSize);
    // An empty chain: the message travels as the frame's whole content.
    const auto serial = SerialHeader::Create(std::make_shared<HeaderMap>(), message, 0, 4);
    if (!serial.empty()) gateway_.Write(serial);
  }
}

}  // namespace velmora::test
