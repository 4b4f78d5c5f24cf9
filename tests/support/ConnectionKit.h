#pragma once
// Helpers of the connection tests: settings of an external byte pipe, the
// link of a registered connection, a wait for what an I/O thread has queued,
// and a guard that closes every connection of the registry when a test ends.

#include <cstdint>
#include <memory>
#include <string>

#include "dll/ConnectionSettings.h"
#include "io/ConnectionHandler.h"
#include "io/QDPConnection.h"

namespace velmora::test {

// Settings of an external pipe named `port` with `writer` as the host's
// writer; keep-alive and reconnect off.
ConnectionSettings PipeSettings(const std::wstring& port,
                                std::shared_ptr<ExternalConnWriter> writer);

// The link of the connection registered as `port`, when it is an L (empty
// otherwise); the pointer holds the connection.
template <class L>
std::shared_ptr<L> LinkOf(const std::wstring& port) {
  const auto connection = ConnectionHandler::GetConnection(port);
  return connection ? connection->LinkAs<L>() : nullptr;
}

// Returns once the I/O thread of `type` has run everything queued on it
// before the call (a marker queued behind it has run).
void DrainIoThread(int32_t type);

// Removes every connection of the registry (and waits for them to go, in
// real time) when it goes; declare it after the I/O threads guard and the
// gateways, so it goes first.
struct RegistryGuard {
  RegistryGuard() = default;
  ~RegistryGuard();
  RegistryGuard(const RegistryGuard&) = delete;
  RegistryGuard& operator=(const RegistryGuard&) = delete;
};

}  // namespace velmora::test

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "io/headers/SubProtocolHeader.h"

namespace velmora::test {

// A host writer that keeps every frame the link writes, each read back
// (frame, header chain, payload), with the thread it came on and whether
// that thread was inside PushBytes at the time.
class CaptureWriter : public ExternalConnWriter {
public:
  struct Message {
    std::vector<uint8_t> frame;    // as written, padding included
    std::vector<uint8_t> message;  // the frame's message (chain and payload)
    std::shared_ptr<HeaderMap> headers;
    std::vector<uint8_t> payload;  // behind the chain
    int32_t version = 0;
    std::thread::id thread;
    bool insideRead = false;
  };

  void Write(const std::vector<uint8_t>& frame) override;

  std::vector<Message> Messages() const;
  size_t Count() const;
  bool WaitForCount(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  void Clear();
  // Runs inside Write (on the writing thread), before the frame is kept.
  void OnWrite(std::function<void(const std::vector<uint8_t>& frame)> hook);

private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Message> messages_;
  std::function<void(const std::vector<uint8_t>&)> hook_;
};

// Hands bytes to a reader as a host does, marking the thread as inside a
// Read meanwhile (CaptureWriter notes it).
void PushBytes(ExternalConnReader& reader, const std::vector<uint8_t>& bytes);

// A version 4 serial frame (no padding) of a message a node sends: its
// header chain, then `payload`.
std::vector<uint8_t> NodeFrame(const HeaderMap& headers, const std::vector<uint8_t>& payload);
// A data message of `source` to `dest`: addressing, frame encapsulation
// (`sn`), data header, payload.
std::vector<uint8_t> DataFrame(uint32_t source, uint32_t dest, uint32_t sn,
                               const std::vector<uint8_t>& payload, bool routed = false);
// A service reply (group 0, type 1) of `source` to request `requestID`.
std::vector<uint8_t> ServiceReplyFrame(uint32_t source, uint32_t dest, uint8_t requestID,
                                       const std::vector<uint8_t>& payload);

}  // namespace velmora::test
