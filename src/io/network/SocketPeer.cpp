#include "io/network/SocketPeer.h"

#include "data/TextEscape.h"
#include "dll/DebugLog.h"
#include "dll/SocketSettings.h"
#include "io/AsyncStream.h"
#include "io/network/SocketConnection.h"

namespace velmora {

SocketPeer::SocketPeer(std::weak_ptr<SocketConnection> owner, std::shared_ptr<AsyncStream> peer,
                       const std::wstring& port)
    : link(std::move(owner)), stream(std::move(peer)), portName(port) {}

SocketPeer::~SocketPeer() = default;

void SocketPeer::Start(const std::shared_ptr<SocketPeer>& peer) {
  peer->self = peer;
  peer->StartRead();
}

void SocketPeer::StartRead() {
  // A completion holds its peer, so while one runs the owner is there.
  if (auto owner = self.lock()) {
    stream->read(StreamCallback(owner, &SocketPeer::HandleIncoming), kReadSize);
  }
}

bool SocketPeer::HandleIncoming(const std::vector<uint8_t>& bytes,
                                const boost::system::error_code& error) {
  if (error) {
    // A peer going away is worth a line at the default level.
    VM_LOG(0, "StreamReader:HandleIncoming error=" << error.message());
    try {
      if (stream->isOpen()) stream->stop();
    } catch (const std::exception& e) {
      // Another thread is stopping it: closed either way.
      VM_LOG(1, "StreamReader:HandleIncoming stop: " << e);
    }
    if (!ownerClosing) {
      if (auto owner = link.lock()) {
        // As a report of its client or server: under the link's report lock.
        std::lock_guard<std::mutex> guard(owner->ReportLock());
        owner->OnConnection(stream);
      }
    }
    return false;
  }
  lines.Feed(
      bytes.data(), bytes.size(),
      [this](const std::wstring& line) {
        // A stopped link's console runs no further line of a read that
        // came in before the stop (a "tcp-stop" of its own link followed by
        // "open" would register the stopped link again).
        const auto owner = link.lock();
        if (!owner || owner->IsStopped()) return;
        HandleLine(line);
      },
      [this] {
        // The rest of that line is gone; the peer is told so it can resend.
        VM_LOG(0,
               "StreamReader: line dropped, longer than " << LineBuffer::kMaxLine << " characters");
        Reply(kLineTooLong);
      });
  StartRead();
  return true;
}

std::wstring SocketPeer::GetPortName() const { return portName; }

void SocketPeer::SetPortName(const std::wstring& port) {
  // Without its link nothing but this peer's own loop reads the port.
  const std::shared_ptr<SocketConnection> owner = Link();
  if (!owner) {
    portName = port;
    return;
  }
  std::lock_guard<std::mutex> guard(owner->mutex);
  portName = port;
}

void SocketPeer::SetOwnerClosing() { ownerClosing = true; }

void SocketPeer::HandleLine(const std::wstring& line) {
  VM_LOG(1, "StreamReader: no console, line ignored: " << utils::textForLog(line));
}

void SocketPeer::Reply(const std::wstring& text) {
  auto owner = link.lock();
  if (owner && owner->GetSettings().messageType == MessageType::Text) {
    owner->Send(GetPortName(), text);
  }
}

}  // namespace velmora
