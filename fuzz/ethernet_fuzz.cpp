// Outside frames into the raw Ethernet link's receive road: the frame
// header, the filters (protocol ID, own address, payload size, sender), the
// gateway lock-on and the header chain behind them. The link is made but
// never connected, so no capture library is needed; each input is one
// captured frame. A frame is never an error: the link answers true.
//
// The work each frame queued for the listener and logging threads runs
// before the next frame, and the link and the I/O threads are closed at exit:
// a thread still decoding while the exit handlers destroy the library's
// tables would read freed memory.
#include <boost/asio/post.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <memory>

#include "data/ByteCodec.h"
#include "io/AsyncThread.h"
#include "io/EthernetHandler.h"
#include "io/QDPConnection.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

constexpr MacAddress kGateway{0x00, 0x11, 0x22, 0x33, 0x01, 0x02};

// Made once; closed, with the I/O threads, at exit.
std::shared_ptr<QDPConnection>* ethernetLink = nullptr;

void Shutdown() {
  if (ethernetLink) {
    (*ethernetLink)->Close(false, false);
    ethernetLink->reset();
  }
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
}

// Waits until the thread of `type` has run everything queued before now.
void Drain(int32_t type) {
  std::promise<void> drained;
  boost::asio::post(AsyncThread::GetIOContext(type), [&drained] { drained.set_value(); });
  drained.get_future().wait();
}

// One frame as a gateway sends it: the library's frame header, then the
// library's header chain and the payload, padded to 64 bytes.
Bytes FrameOf(const HeaderMap& headers, const Bytes& payload, uint16_t protocol = 0xBABE) {
  Bytes message = GeneralProtocolHeader::serialize(headers, false);
  message.insert(message.end(), payload.begin(), payload.end());
  Bytes frame(std::max<size_t>(64, EthernetHeader::kLength + message.size()), 0);
  ByteWriter out(frame.data(), frame.size(), "seed frame");
  EthernetHeader(EthernetHandler::kBroadcast, kGateway, protocol,
                 static_cast<uint16_t>(message.size()))
      .Encode(out);
  out.Write(message);
  return frame;
}

SeedList Seeds() {
  HeaderMap data;
  data[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(5, 0, false);
  data[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(7);
  data[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  HeaderMap service;
  service[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(5, 0, false);
  service[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::General, 1, Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39}, 1, ServiceVersion::V1);
  SeedList seeds;
  seeds.push_back(FrameOf(data, {0x02, 0x01, 0x02, 0x03}));
  seeds.push_back(FrameOf(data, Bytes(60, 0xA5)));
  seeds.push_back(FrameOf(service, {}));
  seeds.push_back(FrameOf(data, {0x01}, 0xBABF));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const int result = Setup(argc, argv, Seeds);
  ConnectionSettings settings(L"fuzz0", ConnectionType::Ethernet);
  settings.Link<EthernetSettings>().adapterName = L"fuzz0";
  // A connection never started: its link never opens a capture.
  ethernetLink = new std::shared_ptr<QDPConnection>(
      std::make_shared<QDPConnection>(std::make_unique<EthernetHandler>(settings)));
  std::atexit(Shutdown);
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check((*ethernetLink)->HandleIncoming(Bytes(data, data + size), {}),
        "a captured frame is not an error");
  // Decoding and logging run after the frame on their own threads; the
  // listener may queue log writes, so the listener thread drains first.
  Drain(AsyncThread::Listen);
  Drain(AsyncThread::Logging);
  return 0;
}
