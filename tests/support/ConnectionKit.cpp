#include "support/ConnectionKit.h"

#include <boost/asio/post.hpp>
#include <future>

#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "support/ManualClock.h"

namespace velmora::test {

ConnectionSettings PipeSettings(const std::wstring& port,
                                std::shared_ptr<ExternalConnWriter> writer) {
  ConnectionSettings settings(port, ConnectionType::External);
  settings.Link<ExternalConnSettings>().writer = std::move(writer);
  settings.keepAliveInterval = 0;
  settings.reconnectInterval = 0;
  return settings;
}

void DrainIoThread(int32_t type) {
  std::promise<void> done;
  boost::asio::post(AsyncThread::GetIOContext(type), [&done] { done.set_value(); });
  done.get_future().wait();
}

RegistryGuard::~RegistryGuard() {
  // The wait for the closing links lasts real time even while a test's
  // manual clock stands: the guard only cleans up, and nobody moves that
  // clock meanwhile.
  ManualClock::InRealTime([] { ConnectionHandler::RemoveAll(); });
}

}  // namespace velmora::test

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"

namespace velmora::test {

namespace {
thread_local bool insideRead = false;
}  // namespace

void PushBytes(ExternalConnReader& reader, const std::vector<uint8_t>& bytes) {
  insideRead = true;
  reader.Read(bytes);
  insideRead = false;
}

void CaptureWriter::Write(const std::vector<uint8_t>& frame) {
  std::function<void(const std::vector<uint8_t>&)> hook;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hook = hook_;
  }
  if (hook) hook(frame);
  Message m;
  m.frame = frame;
  m.thread = std::this_thread::get_id();
  m.insideRead = insideRead;
  size_t start = 0, end = 0;
  if (!frame.empty()) SerialHeader::Parse(frame, 0, start, end, m.version);
  if (end > start) {
    m.message.assign(frame.begin() + static_cast<std::ptrdiff_t>(start),
                     frame.begin() + static_cast<std::ptrdiff_t>(end));
    const size_t data = GeneralProtocolHeader::parse(m.message, 0, m.message.size(), m.headers).end;
    m.payload.assign(m.message.begin() + static_cast<std::ptrdiff_t>(data), m.message.end());
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(std::move(m));
  }
  changed_.notify_all();
}

std::vector<CaptureWriter::Message> CaptureWriter::Messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

size_t CaptureWriter::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_.size();
}

bool CaptureWriter::WaitForCount(size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return messages_.size() >= n; });
}

void CaptureWriter::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  messages_.clear();
}

void CaptureWriter::OnWrite(std::function<void(const std::vector<uint8_t>&)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<uint8_t> NodeFrame(const HeaderMap& headers, const std::vector<uint8_t>& payload) {
  return SerialHeader::Create(std::make_shared<HeaderMap>(headers), payload, 0, 4);
}

std::vector<uint8_t> DataFrame(uint32_t source, uint32_t dest, uint32_t sn,
                               const std::vector<uint8_t>& payload, bool routed) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(source, dest, routed);
  headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return NodeFrame(headers, payload);
}

std::vector<uint8_t> ServiceReplyFrame(uint32_t source, uint32_t dest, uint8_t requestID,
                                       const std::vector<uint8_t>& payload) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(source, dest, false);
  headers[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::General, 1, payload, requestID, ServiceVersion::V1);
  return NodeFrame(headers, {});
}

}  // namespace velmora::test
