#include "io/network/SocketConnection.h"

#include <boost/asio/post.hpp>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "data/DeviceInfo.h"
#include "data/SensorInfo.h"
#include "data/TextEscape.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "dll/LogColumnsSource.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/Context.h"
#include "io/logger/CSVLogWriter.h"
#include "io/network/FileBuffer.h"
#include "io/network/ForwardingReach.h"
#include "io/network/PeerCredentials.h"
#include "io/network/SocketPeer.h"
#include "io/network/StreamReader.h"

namespace velmora {

namespace {

using Key = std::pair<std::wstring, uint32_t>;

}  // namespace

// The link registry and the peers' reader factory, a part of the context,
// under the context's leaf lock: held only to look up, enter, remove or copy.
// Links are created, stopped and released outside it (creation resolves host
// names; stopping waits for reports).
struct SocketLinkTable {
  std::mutex& lock;
  std::map<Key, std::shared_ptr<SocketConnection>> links;  // lock
  SocketConnection::PeerFactory peerFactory;               // lock

  static SocketLinkTable& Get() { return Context::Current().SocketLinks(); }
};

Context::Part<SocketLinkTable> MakeSocketLinkTable(std::mutex& leaf) {
  return {new SocketLinkTable{leaf, {}, {}}, [](SocketLinkTable* table) { delete table; }};
}

namespace {

constexpr auto kCheckDelay = std::chrono::milliseconds(500);

// The wire's bytes of a text: the low 8 bits of each character, appended.
void appendWireBytes(std::vector<uint8_t>& bytes, const std::wstring& text) {
  const size_t at = bytes.size();
  bytes.resize(at + text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bytes[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(text[i]) & 0xFFu);
  }
}

// The text of wire bytes, one character per byte (the buffer file's form).
std::wstring wireText(const std::vector<uint8_t>& bytes) {
  return std::wstring(bytes.begin(), bytes.end());
}

std::wstring errorText(const boost::system::error_code& error) {
  return utils::str2wstr(error.message());
}

}  // namespace

// ---- registry ----

std::shared_ptr<StreamListener> SocketConnection::UpdateConnection(const SocketSettings& settings,
                                                                   const StreamFilter& filter) {
  const Key key(settings.hostname, settings.port);
  SocketLinkTable& table = SocketLinkTable::Get();
  {
    std::lock_guard<std::mutex> guard(table.lock);
    if (auto it = table.links.find(key); it != table.links.end()) return it->second;
  }
  auto made = Create(settings, filter);
  std::shared_ptr<SocketConnection> loser;
  std::shared_ptr<SocketConnection> result;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto [it, inserted] = table.links.emplace(key, made);
    if (!inserted) loser = made;  // another caller registered one meanwhile
    result = it->second;
  }
  if (loser) loser->Stop(false);
  return result;
}

bool SocketConnection::FindConnection(const std::wstring& hostname, uint32_t port) {
  SocketLinkTable& table = SocketLinkTable::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.links.count(Key(hostname, port)) > 0;
}

std::shared_ptr<SocketConnection> SocketConnection::GetConnection(const std::wstring& hostname,
                                                                  uint32_t port) {
  SocketLinkTable& table = SocketLinkTable::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  auto it = table.links.find(Key(hostname, port));
  return it == table.links.end() ? nullptr : it->second;
}

bool SocketConnection::RemoveConnection(const std::wstring& hostname, uint32_t port) {
  SocketLinkTable& table = SocketLinkTable::Get();
  std::shared_ptr<SocketConnection> link;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    auto it = table.links.find(Key(hostname, port));
    if (it == table.links.end()) return true;
    link = std::move(it->second);
    table.links.erase(it);
  }
  link->Stop(false);
  return true;
}

bool SocketConnection::RemoveAll() {
  SocketLinkTable& table = SocketLinkTable::Get();
  std::map<Key, std::shared_ptr<SocketConnection>> links;
  {
    std::lock_guard<std::mutex> guard(table.lock);
    links.swap(table.links);
  }
  for (auto& entry : links) entry.second->Stop(true);
  return true;
}

SocketConnection::PeerFactory SocketConnection::SetPeerFactory(PeerFactory factory) {
  SocketLinkTable& table = SocketLinkTable::Get();
  std::lock_guard<std::mutex> guard(table.lock);
  std::swap(table.peerFactory, factory);
  return factory;
}

// ---- creation and stop ----

std::shared_ptr<SocketConnection> SocketConnection::Create(const SocketSettings& settings,
                                                           const StreamFilter& filter) {
  ForwardingReach::CheckPort(settings.port);  // else the network cuts it to another port
  std::shared_ptr<SocketConnection> link(new SocketConnection(settings, filter));
  link->Start();
  return link;
}

SocketConnection::SocketConnection(const SocketSettings& s, const StreamFilter& filter)
    : settings(s),
      io(AsyncThread::GetIOContext(AsyncThread::Network)),
      forwardConfig(filter.forwardConfig),
      forwardCommand(filter.forwardCommand),
      forwardState(filter.forwardState),
      forwardProgress(filter.forwardProgress),
      forwardSamples(static_cast<uint32_t>(filter.forwardSamples)),
      checkTimer(std::make_unique<boost::asio::steady_timer>(io)),
      reconnectTimer(std::make_unique<boost::asio::steady_timer>(io)) {}

SocketConnection::~SocketConnection() {
  try {
    Stop(false);
  } catch (const std::exception& e) {
    VM_LOG(0, "SocketConnection: stop failed: " << e);
  }
}

void SocketConnection::Start() {
  if (settings.port == 0) {
    VM_LOG(1, "Refusing to start TCP/IP socket on port 0");
    return;
  }
  if (settings.reconnectDelay != 0 && !FileBuffer::IsSafeBaseName(settings.hostname)) {
    // The host name would name a file: only plain names and address
    // literals may, so this link keeps what no peer takes nowhere.
    VM_LOG(0, "SocketConnection: no buffer file for host=\"" << utils::textForLog(settings.hostname)
                                                             << "\"");
  }
  try {
    if (!settings.hostname.empty()) {
      VM_LOG(0, "tcp client connection to host=\"" << utils::textForLog(settings.hostname)
                                                   << "\", port=" << settings.port);
      MakeClient();
    } else {
      VM_LOG(0, "tcp server listening on port=" << settings.port);
      auto made = std::make_unique<tcp_server>(reportTarget(), io,
                                               static_cast<uint16_t>(settings.port), settings.bind);
      {
        std::lock_guard<std::mutex> guard(mutex);
        server.swap(made);
      }
      OnStatusUpdate(true, L"", L":" + std::to_wstring(settings.port));
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "SocketConnection exception: " << e);
  }
}

std::shared_ptr<SocketConnectionHandler> SocketConnection::reportTarget() {
  return std::static_pointer_cast<SocketConnection>(shared_from_this());
}

void SocketConnection::MakeClient() {
  if (stopped) return;
  // The old client goes after the new one exists; neither reports once
  // gone. Both are made and destroyed outside `mutex`: a client reports
  // under it (at once, when its connect cannot start) and withdraws under
  // it.
  auto made = std::make_unique<tcp_client>(reportTarget(), io, settings.hostname,
                                           static_cast<uint16_t>(settings.port));
  {
    std::lock_guard<std::mutex> guard(mutex);
    // A Stop that ran meanwhile has taken the clients out: this one goes too.
    if (!stopped) client.swap(made);
  }
}

void SocketConnection::Stop(bool notify) {
  stopped = true;
  std::unique_ptr<boost::asio::steady_timer> oldCheck;
  std::unique_ptr<boost::asio::steady_timer> oldReconnect;
  {
    std::lock_guard<std::mutex> guard(mutex);
    // Cancelled and released: a link may outlive the Network loop (a host
    // holds it past the shutdown), and a timer destroyed then would touch
    // the freed loop.
    if (checkTimer) checkTimer->cancel();
    if (reconnectTimer) reconnectTimer->cancel();
    oldCheck = std::move(checkTimer);
    oldReconnect = std::move(reconnectTimer);
    for (auto& entry : connections) {
      if (!entry.second) continue;
      try {
        entry.second->stop();
      } catch (const std::exception& e) {
        // Only a stop already running elsewhere throws here: closed anyway.
        VM_LOG(1, "SocketConnection::Stop stream: " << e);
      }
    }
    // Every stream is closed, so every peer goes; pending text is not kept
    // (it belongs to the Network thread, and a stopped link keeps nothing).
    RemoveClosedConnections(notify);
    // A stream whose stop another thread is still running goes too: a
    // stopped link keeps no socket of the loop.
    for (auto& reader : readers) {
      if (notify && reader.second) reader.second->SetOwnerClosing();
    }
    readers.clear();
    connections.clear();
    inbox.clear();
    overflowed.clear();
  }
  {
    // Destroyed after the lock is released (declared before the guard).
    std::unique_ptr<tcp_client> oldClient;
    std::unique_ptr<tcp_server> oldServer;
    std::lock_guard<std::mutex> guard(mutex);
    oldClient = std::move(client);
    oldServer = std::move(server);
  }
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (fileBuffer) {
      fileBuffer->Clear();
      fileBuffer.reset();
    }
  }
  // Its registrations go with it: the names a console's "open" registered
  // it for, all ports ("tcp-start", the host), and the links holding it.
  // Nothing holds a stopped link for a name any more. (Stop in the
  // destructor finds no shared self: then nothing holds it anyway.)
  if (auto self = weak_from_this().lock()) ConnectionHandler::RemoveListenerEverywhere(self);
}

uint16_t SocketConnection::GetListeningPort() const {
  std::lock_guard<std::mutex> guard(mutex);
  return server ? server->LocalPort() : 0;
}

size_t SocketConnection::PeerCount() const {
  std::lock_guard<std::mutex> guard(mutex);
  return connections.size();
}

std::wstring SocketConnection::GetBufferFileName() const {
  return FileBuffer::IsSafeBaseName(settings.hostname)
             ? FileBuffer(settings.hostname, settings.port).GetFileName()
             : std::wstring();
}

FileBuffer* SocketConnection::BufferFile() const {
  if (!fileBuffer && FileBuffer::IsSafeBaseName(settings.hostname)) {
    fileBuffer = std::make_unique<FileBuffer>(settings.hostname, settings.port);
  }
  return fileBuffer.get();
}

// ---- peers ----

void SocketConnection::OnConnection(std::shared_ptr<AsyncStream> stream) {
  // Under `mutex` (the report lock): a report and a Stop come one after the
  // other, so a peer reported while the link stops is never kept by it.
  // Whoever reports holds the link, so it is there.
  const auto self = std::static_pointer_cast<SocketConnection>(shared_from_this());
  if (!stream) {
    VM_LOG(0, "OnConnection connection is nullptr");
    armCheckHeld(true);
    return;
  }
  if (stopped) {
    // A late report: a stopped link takes no peer.
    try {
      stream->stop();
    } catch (const std::exception&) {
      // Being stopped elsewhere already.
    }
    return;
  }
  // A loopback console serves this process's own user alone.
  if (!PeerCredentials::Admit(settings, stream)) return;
  const bool open = stream->isOpen();
  OnStatusUpdate(open, stream->GetRemoteName(), stream->GetLocalName());
  if (!open) {
    armCheckHeld(true);
    return;
  }
  PeerFactory factory;
  {
    // The context's leaf lock, after `mutex` like every leaf.
    SocketLinkTable& table = SocketLinkTable::Get();
    std::lock_guard<std::mutex> guard(table.lock);
    factory = table.peerFactory;
  }
  const uint32_t id = nextConnectionID++;
  connections[id] = stream;
  // The end of each write hands the peer's next bytes over at once.
  stream->OnWritten([weak = std::weak_ptr<SocketConnection>(self), id] {
    if (const auto link = weak.lock()) link->TimedWrite(id, false);
  });
  try {
    std::shared_ptr<SocketPeer> reader;
    if (factory) {
      reader = factory(self, stream, L"");
    } else {
      reader = std::make_shared<StreamReader>(self, stream, L"");
    }
    if (!reader) throw std::runtime_error("no reader made");
    SocketPeer::Start(reader);
    readers[id] = reader;
  } catch (const std::exception& e) {
    VM_LOG(-1, "Unable to create reader: " << e);
  }
  if (settings.reconnectDelay != 0 && !fileBuffer) {
    // Take up a buffer file left from before, but only one that holds text.
    if (FileBuffer* buffer = BufferFile(); buffer && buffer->Size() == 0) fileBuffer.reset();
  }
}

void SocketConnection::OnStatusUpdate(bool open, const std::wstring& remote,
                                      const std::wstring& local) const {
  if (remote.empty() && local.empty()) {
    VM_LOG(-1,
           "Cannot connect to " << utils::textForLog(settings.hostname) << ":" << settings.port);
  } else {
    VM_LOG(-1, (open ? "Opened" : "Closed") << " peer=" << remote << ", local=" << local);
  }
}

std::shared_ptr<AsyncStream> SocketConnection::GetConnection(uint32_t id) const {
  std::lock_guard<std::mutex> guard(mutex);
  auto it = connections.find(id);
  if (it == connections.end()) {
    VM_LOG(2, "connection not available");
    return nullptr;
  }
  if (!it->second) {
    VM_LOG(1, "connection was reset");
    return nullptr;
  }
  if (!it->second->isOpen()) throw std::runtime_error("connection no longer open");
  return it->second;
}

std::shared_ptr<SocketPeer> SocketConnection::GetReader(uint32_t id) const {
  std::lock_guard<std::mutex> guard(mutex);
  auto it = readers.find(id);
  if (it == readers.end()) throw std::runtime_error("SendString: reader not available");
  if (!it->second) throw std::runtime_error("SendString: reader invalid");
  return it->second;
}

std::vector<uint32_t> SocketConnection::RemoveClosedConnections(bool notify) {
  std::vector<uint32_t> removed;
  for (auto it = connections.begin(); it != connections.end();) {
    if (it->second && it->second->isOpen()) {
      ++it;
      continue;
    }
    if (notify) {
      for (auto& reader : readers) {
        if (reader.second) reader.second->SetOwnerClosing();
      }
    }
    readers.erase(it->first);
    removed.push_back(it->first);
    it = connections.erase(it);
  }
  return removed;
}

// ---- sending ----

void SocketConnection::Send(const std::wstring& port, const std::wstring& text) const {
  if (stopped) return;
  auto self = std::const_pointer_cast<SocketConnection>(
      std::static_pointer_cast<const SocketConnection>(shared_from_this()));
  std::lock_guard<std::mutex> guard(mutex);
  bool given = false;         // a peer takes this port's traffic
  bool backlogGiven = false;  // a peer taking every port got the buffered text
  bool backlogRead = false;
  std::wstring withBacklog;
  for (const auto& [id, stream] : connections) {
    if (!stream) continue;
    auto reader = readers.find(id);
    const std::wstring selected =
        reader != readers.end() && reader->second ? reader->second->GetPortName() : L"";
    if (!selected.empty() && selected != port) continue;  // not this peer's traffic
    given = true;
    const std::wstring* forPeer = &text;
    if (selected.empty() && fileBuffer) {
      // Only a peer that takes every port gets the backlog: it holds the
      // traffic of every port.
      if (!backlogRead) {
        fileBuffer->Read(withBacklog);
        // Backlog and text together stay within the buffer file's bound:
        // the oldest whole lines go first.
        if (withBacklog.size() + text.size() > kMaxPending && text.size() <= kMaxPending) {
          const size_t cut = withBacklog.size() + text.size() - kMaxPending;
          const size_t end = withBacklog.find(L'\n', cut - 1);
          withBacklog.erase(0, end == std::wstring::npos ? withBacklog.size() : end + 1);
        }
        withBacklog += text;
        backlogRead = true;
      }
      forPeer = &withBacklog;
      backlogGiven = true;
    }
    if (overflowed.count(id) != 0) continue;  // being closed: takes nothing more
    // The text waits in the peer's inbox; one write step per peer is queued
    // at a time and takes all of it. A peer that far behind takes nothing
    // more and is closed by its step: a text left out would leave its
    // stream without a line. (What it did not take is kept as a lost
    // peer's is.)
    std::vector<uint8_t>& waiting = inbox[id];
    if (waiting.size() + forPeer->size() > kMaxPeerBacklog) {
      VM_LOG(0, "closing ConnectionID=" << id << ": " << waiting.size() + forPeer->size()
                                        << " bytes waiting for the peer, more than "
                                        << kMaxPeerBacklog);
      overflowed.insert(id);
    } else {
      appendWireBytes(waiting, *forPeer);
    }
    if (stepQueued.insert(id).second) {
      boost::asio::post(io, [self, id] { self->TimedWrite(id, true); });
    }
  }
  if (settings.reconnectDelay == 0) return;
  if (!given) {
    if (FileBuffer* buffer = BufferFile()) buffer->Append(text);
  } else if (backlogGiven && fileBuffer) {
    fileBuffer->Clear();
    fileBuffer.reset();
  }
}

void SocketConnection::TimedWrite(uint32_t id, bool queuedStep) {
  bool overflow = false;
  std::vector<uint8_t>& pending = pendingBytes[id];
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (queuedStep) stepQueued.erase(id);
    if (auto it = inbox.find(id); it != inbox.end()) {
      if (pending.empty()) {
        pending.swap(it->second);
      } else {
        pending.insert(pending.end(), it->second.begin(), it->second.end());
      }
      inbox.erase(it);
    }
    overflow = overflowed.count(id) != 0;
  }
  if (stopped) {
    VM_LOG(2, "error=; stopped=" << true);
    return;
  }
  // Whether a text is this peer's traffic was decided once, by Send, with
  // the port the peer took then. Deciding it again at the write, by the port
  // of whichever text came last, dropped the whole backlog (the console's own
  // answers and the lines of its new port too) once a console line had
  // changed the peer's port while a write was in flight.
  if (!overflow && pending.size() > kMaxPeerBacklog) {
    VM_LOG(0, "closing ConnectionID=" << id << ": " << pending.size()
                                      << " bytes not taken by the peer, more than "
                                      << kMaxPeerBacklog);
    overflow = true;
  }
  if (overflow) {
    ClosePeer(id, "its backlog passed the bound");
    return;
  }
  if (pending.empty()) {
    VM_LOG(2, "Nothing to write for ConnectionID=" << id);
    return;
  }
  const size_t length = pending.size();
  try {
    if (SendBytes(id, pending)) {
      VM_LOG(2, "written message for ConnectionID=" << id << ", length=" << length);
      pending.clear();
      return;
    }
    // The write in flight tells its end (OnWritten), which runs this step
    // again with everything gathered meanwhile.
    VM_LOG(2, "write remembering message for ConnectionID=" << id << ", length=" << length);
  } catch (const std::exception& e) {
    VM_LOG(1, "Exception ConnectionID=" << id << ": " << e << ", length=" << length);
    bool present = false;
    {
      std::lock_guard<std::mutex> guard(mutex);
      present = connections.count(id) > 0;
      if (!present) inbox.erase(id);
    }
    if (!present) {
      // The peer has left already: no later write would take this backlog
      // (and a new peer given the same ID must not get it).
      VM_LOG(0, "Dropped " << length << " characters not written to lost ConnectionID=" << id);
      pendingBytes.erase(id);
      return;
    }
    ArmCheck(false);
  }
}

bool SocketConnection::SendBytes(uint32_t id, const std::vector<uint8_t>& bytes) {
  const auto stream = GetConnection(id);
  if (!stream) {
    VM_LOG(2, "Connection not available: ID=" << id);
    throw std::runtime_error("SendString: connection invalid");
  }
  const auto reader = GetReader(id);
  return stream->write(StreamCallback(reader, &SocketPeer::HandleIncoming), bytes);
}

void SocketConnection::ClosePeer(uint32_t id, const std::string& reason) {
  std::shared_ptr<AsyncStream> stream;
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (auto it = connections.find(id); it != connections.end()) stream = it->second;
  }
  VM_LOG(0, "closing ConnectionID=" << id << " ("
                                    << (stream ? stream->GetRemoteName() : std::wstring(L"gone"))
                                    << "): " << reason);
  if (!stream) return;
  try {
    stream->stop();
  } catch (const std::exception& e) {
    // Another thread is stopping it: closed either way.
    VM_LOG(1, "SocketConnection::ClosePeer stop: " << e);
  }
  // The peer's read ends with the stop and hands the stream back
  // (OnConnection), which has the check let the peer go.
}

// ---- timers ----

void SocketConnection::ArmCheck(bool setExpiry) {
  std::lock_guard<std::mutex> guard(mutex);
  armCheckHeld(setExpiry);
}

void SocketConnection::armCheckHeld(bool setExpiry) {
  if (!checkTimer) return;  // stopped
  std::weak_ptr<SocketConnection> weak =
      std::static_pointer_cast<SocketConnection>(weak_from_this().lock());
  if (setExpiry) checkTimer->expires_after(kCheckDelay);
  checkTimer->async_wait([weak](const boost::system::error_code& error) {
    if (auto link = weak.lock()) link->CheckConnections(error);
  });
}

void SocketConnection::CheckConnections(const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "error=" << errorText(error));
    return;
  }
  if (stopped) return;
  bool removeSelf = false;
  {
    std::lock_guard<std::mutex> guard(mutex);
    for (uint32_t id : RemoveClosedConnections(false)) {
      overflowed.erase(id);
      if (auto waiting = inbox.find(id); waiting != inbox.end()) {
        std::vector<uint8_t>& pending = pendingBytes[id];
        pending.insert(pending.end(), waiting->second.begin(), waiting->second.end());
        inbox.erase(waiting);
      }
      auto pending = pendingBytes.find(id);
      if (pending == pendingBytes.end()) continue;
      // A lost peer's backlog waits in the buffer file for the next one;
      // without one it is gone, and said so.
      if (!pending->second.empty()) {
        FileBuffer* buffer = settings.reconnectDelay != 0 && !stopped ? BufferFile() : nullptr;
        if (buffer) {
          buffer->Append(wireText(pending->second));
        } else {
          VM_LOG(0, "Dropped " << pending->second.size()
                               << " characters not written to lost ConnectionID=" << id);
        }
      }
      pendingBytes.erase(pending);
    }
    if (connections.empty()) {
      if (settings.reconnectDelay != 0) {
        if (!stopped) {
          std::weak_ptr<SocketConnection> weak =
              std::static_pointer_cast<SocketConnection>(shared_from_this());
          if (reconnectTimer) {
            reconnectTimer->expires_after(std::chrono::seconds(settings.reconnectDelay));
            reconnectTimer->async_wait([weak](const boost::system::error_code& e) {
              if (auto link = weak.lock()) link->ReConnect(e);
            });
          }
        }
      } else {
        removeSelf = !settings.hostname.empty();
      }
      nextConnectionID = 0;
    }
  }
  if (removeSelf) {
    // A client without reconnect that lost its peer is done: out of the
    // registry (only this link, not a newer one of the same name) and stopped.
    auto self = std::static_pointer_cast<SocketConnection>(shared_from_this());
    {
      SocketLinkTable& table = SocketLinkTable::Get();
      std::lock_guard<std::mutex> guard(table.lock);
      auto it = table.links.find(Key(settings.hostname, settings.port));
      if (it != table.links.end() && it->second == self) table.links.erase(it);
    }
    Stop(false);
  }
}

void SocketConnection::ReConnect(const boost::system::error_code& error) {
  if (error || stopped) {
    VM_LOG(0, "error=" << errorText(error) << "; stopped=" << stopped.load());
    return;
  }
  if (settings.hostname.empty()) return;
  VM_LOG(0, "Restarting client connection to host=\"" << utils::textForLog(settings.hostname)
                                                      << "\", port=" << settings.port);
  try {
    MakeClient();
  } catch (const std::exception& e) {
    VM_LOG(0, "SocketConnection exception: " << e);
  }
}

// ---- filter ----

StreamFilter SocketConnection::GetFilter() const {
  return StreamFilter(static_cast<SamplingType>(forwardSamples.load()), forwardConfig.load(),
                      forwardCommand.load(), forwardState.load(), forwardProgress.load());
}

void SocketConnection::SetForwardSamples(SamplingType type) {
  forwardSamples = static_cast<uint32_t>(type);
}

// ---- message forms ----

std::wstring SocketConnection::FieldText(const std::wstring& text) {
  std::wstring out(text);
  for (wchar_t& c : out) {
    // The wire keeps the low 8 bits of a character (U+010A goes out as a
    // line feed), so the written byte is what is tested.
    const uint32_t wire = static_cast<uint32_t>(c) & 0xFFu;
    if (wire < 0x20u || wire == 0x7Fu) c = L' ';
  }
  return out;
}

LogColumns SocketConnection::ColumnsFor(SamplingType type) {
  LogColumns c;
  c.statusRaw = false;
  c.custom = 0;
  c.nodeID = c.lostSamples = c.rssi = true;
  const bool all = type == SamplingType::All;
  const bool motion = all || type == SamplingType::Motion || type == SamplingType::MotionADC;
  c.seqNrSlotIndex = c.status = c.accelerometerHighG = c.pressure = c.temperature = c.gps = all;
  c.accelerometer = c.compass = c.gyroscope = motion;
  c.rtc = all || type == SamplingType::Activity;
  c.quaternionEuler = motion ? 3 : -3;
  c.adc = (all || type == SamplingType::ADC || type == SamplingType::MotionADC) ? 4 : 0;
  c.ima = (all || type == SamplingType::Activity) ? 4 : 0;
  c.io = (all || type == SamplingType::ADC || type == SamplingType::MotionADC) ? 2 : -2;
  return c;
}

void SocketConnection::StatusUpdate(const std::wstring& port, bool open,
                                    const std::wstring& message) const {
  if (!forwardState) return;
  if (settings.messageType != MessageType::Text) {
    VM_LOG(1, "SocketConnection::StatusUpdate: non-supported messageType="
                  << static_cast<uint32_t>(settings.messageType));
    return;
  }
  Send(port, FieldText(port) + L":state=" + (open ? L"open" : L"closed") + L",feedback=" +
                 FieldText(message) + L"\n");
}

void SocketConnection::Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const {
  if (settings.messageType != MessageType::Binary) return;
  // One character per byte: the wire gives back exactly these bytes.
  std::wstring text(bytes.size(), L'\0');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<wchar_t>(bytes[i]);
  Send(port, text);
}

void SocketConnection::Received(const std::wstring& port, uint32_t node,
                                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                                std::shared_ptr<std::vector<Sample>> samples) const {
  if (forwardConfig && configs) {
    for (const VelmoraConfig& config : *configs) {
      ReceivedConfig(port, node, std::make_shared<VelmoraConfig>(config));
    }
  }
  if (forwardCommand && commands) {
    for (const VelmoraCommands& command : *commands) {
      ReceivedCommand(port, node, std::make_shared<VelmoraCommands>(command));
    }
  }
  if (forwardSamples.load() != 0 && samples) {
    for (const Sample& sample : *samples) ReceivedSample(port, node, sample);
  }
}

void SocketConnection::ReceivedConfig(const std::wstring& port, uint32_t node,
                                      const std::shared_ptr<VelmoraConfig>& config) const {
  if (!forwardConfig) return;
  if (!config) {
    VM_LOG(0, "SocketConnection:ReceivedConfig nullptr config from source=" << port
                                                                            << ", nodeID=" << node);
    return;
  }
  if (settings.messageType != MessageType::Text) {
    VM_LOG(0, "SocketConnection:ReceivedConfig unknown messageType="
                  << static_cast<uint32_t>(settings.messageType));
    return;
  }
  Send(port, FieldText(port) + L",node=" + std::to_wstring(node) + L":" +
                 FieldText(config->ToString()) + L"\n");
}

void SocketConnection::ReceivedCommand(const std::wstring& port, uint32_t node,
                                       const std::shared_ptr<VelmoraCommands>& commands) const {
  if (!commands) {
    VM_LOG(0, "SocketConnection:ReceivedCommand nullptr command from source=" << port << ", nodeID="
                                                                              << node);
    return;
  }
  const bool filled = commands->GetCommand() != nullptr;
  if (filled) {
    VM_LOG(1, "SocketConnection:ReceivedCommand source=" << port
                                                         << ", command=" << commands->ToString());
  }
  if (!forwardCommand) return;
  if (settings.messageType != MessageType::Text) {
    VM_LOG(0, "SocketConnection:ReceivedCommand unknown messageType="
                  << static_cast<uint32_t>(settings.messageType));
    return;
  }
  Send(port, FieldText(port) + L",node=" + std::to_wstring(node) + L":" +
                 FieldText(commands->ToString()) + L"\n");
}

void SocketConnection::ReceivedSample(const std::wstring& port, uint32_t node,
                                      const Sample& sample) const {
  const uint32_t type = forwardSamples.load();
  if (type == 0 || !sample.timeValid) return;
  LogColumns columns;
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (type != appliedSamplingType) {
      if (type <= static_cast<uint32_t>(SamplingType::MotionADC)) {
        sampleColumns = ColumnsFor(static_cast<SamplingType>(type));
      } else {
        VM_LOG(0, "StreamFilter:setForwardSamples unknown forwardSamples=" << type);
      }
      appliedSamplingType = type;
    }
    columns = sampleColumns;
  }
  if (settings.messageType != MessageType::Text) return;
  DeviceInfo identity;
  if (const auto source = LogColumnsSource::GetDefault()) {
    identity = source->GetDeviceInfo(port, node);
  }
  Send(port, L"sample:" + FieldText(port) + L":" +
                 FieldText(CSVLogWriter::SampleToString(identity, sample, columns)) + L"\n");
}

void SocketConnection::ProgressUpdate(const std::wstring& port, uint32_t node,
                                      ProgressUpdateType type, int value,
                                      const std::wstring& text) const {
  if (!forwardProgress) return;
  if (settings.messageType != MessageType::Text) {
    VM_LOG(0, "SocketConnection::ProgressUpdate unknown messageType="
                  << static_cast<uint32_t>(settings.messageType));
    return;
  }
  Send(port, FieldText(port) + L",node=" + std::to_wstring(node) + L": type=" +
                 std::to_wstring(static_cast<uint32_t>(type)) + L", msg=" + FieldText(text) +
                 L", count=" + std::to_wstring(value) + L"\n");
}

}  // namespace velmora
