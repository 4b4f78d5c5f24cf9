// Received traffic of a node connection: the input is what a link reads from
// its channel (the external byte pipe link here, with the receive road every
// link shares), handed over whole and then in two parts.
//
// Properties: nothing reads outside its buffer or crashes; addresses heard
// never make more than the bounded number of transport handlers; the work
// each input queued for the listeners runs before the next input (so the
// queue stays bounded).
//
// Seeds: frames of the messages a node sends (data messages with samples,
// service replies, reliable-transport data) written with the library's own
// frame and header writers.

#include <boost/asio/post.hpp>
#include <cstdlib>
#include <future>
#include <memory>

#include "../tests/support/ConnectionInput.h"
#include "io/AsyncThread.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/RTFPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// Made once; closed, with the I/O threads, at exit.
std::shared_ptr<QDPConnection>* pipeLink = nullptr;

void Shutdown() {
  if (pipeLink) {
    (*pipeLink)->Close(false, false);
    pipeLink->reset();
  }
  AsyncThread::StopAllIOContexts();
  AsyncThread::DestroyAll();
}

Bytes Frame(uint32_t source, std::initializer_list<std::shared_ptr<SubProtocolHeader>> chain,
            const Bytes& payload) {
  auto headers = std::make_shared<HeaderMap>();
  (*headers)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(source, 0, false);
  for (const auto& h : chain) (*headers)[h->type] = h;
  return SerialHeader::Create(headers, payload, 0, 4);
}

SeedList Seeds() {
  SeedList seeds;
  const auto data = std::make_shared<DataProtocolHeader>();
  // A sample sub-message: its length, the channel mask (the accelerometer),
  // four samples of three 16-bit values.
  Bytes samples{2 + 4 * 6, 0x02};
  for (int i = 0; i < 4 * 6; ++i) samples.push_back(static_cast<uint8_t>(i));
  seeds.push_back(Frame(5, {std::make_shared<FrameEncapsulationHeader>(1), data}, samples));
  seeds.push_back(Frame(5, {std::make_shared<FrameEncapsulationHeader>(2), data}, {}));
  seeds.push_back(Frame(
      9,
      {std::make_shared<ServiceProtocolHeader>(
          ServiceGroup::General, 1, Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39}, 1, ServiceVersion::V1)},
      {}));
  seeds.push_back(Frame(7,
                        {std::make_shared<TransportProtocolHeader>(
                            TransportProtocolHeader::MakeData(false, true, 1, 5, 1, 0, 0))},
                        {0x06, 0x02, 0x01, 0x00, 0x10}));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  const int result = Setup(argc, argv, Seeds);
  pipeLink = new std::shared_ptr<QDPConnection>(
      test::MakeInputLink(L"fuzz", std::make_shared<test::DroppingWriter>()));
  std::atexit(Shutdown);
  return result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::FeedConnectionInput(**pipeLink, data, size);
  Check((*pipeLink)->TransportHandlerCount() <= QDPConnection::kMaxReceivedHandlers,
        "transport handlers beyond the bound");
  std::promise<void> drained;
  boost::asio::post(AsyncThread::GetIOContext(AsyncThread::Listen),
                    [&drained] { drained.set_value(); });
  drained.get_future().wait();
  return 0;
}
