#include "io/ConnectionHandler.h"

#include <algorithm>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "data/Clock.h"
#include "data/TextEscape.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/ConnectionServices.h"
#include "io/Context.h"
#include "io/ListenerSet.h"
#include "io/QDPConnection.h"
#include "io/SourceRegistry.h"
#include "io/WaitingListeners.h"
#include "io/logger/LogWriter.h"

namespace velmora {

namespace {

using Connection = std::shared_ptr<QDPConnection>;
using Listener = std::shared_ptr<StreamListener>;

}  // namespace

// The registry's state, a part of the context. Lock order: connectionLock,
// then the context's leaf lock (the closing list and the waiting listeners).
struct HandlerRegistry {
  explicit HandlerRegistry(std::mutex& leaf) : leafLock(leaf) {}

  // Held while a link is made and entered (it takes its waiting listeners)
  // and while the links are collected: not a leaf.
  std::mutex connectionLock;
  std::map<std::wstring, Connection> connections;
  // The link rows this context sets in place of the table's (an empty
  // factory: no link for the type), read where a link is made.
  std::map<ConnectionType, ConnectionHandler::LinkFactory> linkRows;  // connectionLock

  // The context's leaf lock: held only to enter, remove or copy entries of
  // the closing list and the waiting listeners, and to wake the waiters (a
  // wakeup's own lock is a leaf); never while a listener is called or
  // released.
  std::mutex& leafLock;
  std::vector<std::wstring> closing;
  // RemoveAll calls waiting for the list to empty, woken when a port leaves
  // it.
  std::vector<ClockWakeup*> closingWaiters;
  WaitingListeners waiting;

  // The listeners for all ports, with the set's own (leaf) lock.
  ListenerSet allPorts;

  static HandlerRegistry& Get() { return Context::Current().Connections(); }
};

Context::Part<HandlerRegistry> MakeHandlerRegistry(std::mutex& leaf) {
  return {new HandlerRegistry(leaf), [](HandlerRegistry* registry) { delete registry; }};
}

namespace {

// The table of links, outside the context: its rows come from each link's
// own file while the library loads, when no other thread runs, and are fixed
// from then on, so every context reads them without a lock and opens the
// same links. Function-local, so the order of static initialisation does not
// matter.
struct LinkTable {
  std::map<ConnectionType, ConnectionHandler::LinkFactory> links;

  static LinkTable& Get() {
    static LinkTable table;
    return table;
  }
};

// The row of `type` in force for the registry's context. With connectionLock
// held.
ConnectionHandler::LinkFactory linkRow(const HandlerRegistry& r, ConnectionType type) {
  const auto own = r.linkRows.find(type);
  if (own != r.linkRows.end()) return own->second;
  const LinkTable& t = LinkTable::Get();
  const auto row = t.links.find(type);
  return row == t.links.end() ? nullptr : row->second;
}

Connection find(HandlerRegistry& r, const std::wstring& port) {
  std::lock_guard<std::mutex> lock(r.connectionLock);
  const auto it = r.connections.find(port);
  return it == r.connections.end() ? nullptr : it->second;
}

// With connectionLock held.
void markClosing(HandlerRegistry& r, const std::wstring& port) {
  std::lock_guard<std::mutex> lock(r.leafLock);
  if (std::find(r.closing.begin(), r.closing.end(), port) == r.closing.end()) {
    r.closing.push_back(port);
  }
}

// A link enters the source lookups while it is in the map, entered and
// removed with it under the connection lock (the lookups' lock is a leaf).
void registerLiveSource(const std::wstring& port, const Connection& link) {
  SourceRegistry::Register(
      SourceRegistry::Kind::Live, port, link,
      [](const QDPConnection& connection) { return connection.getTransformer(); },
      [](const QDPConnection&) { return true; });
}

}  // namespace

std::shared_ptr<QDPConnection> ConnectionHandler::StartConnection(std::unique_ptr<Link> link) {
  auto connection = std::make_shared<QDPConnection>(std::move(link));
  connection->Start();
  return connection;
}

ConnectionHandler::LinkFactory ConnectionHandler::RegisterLink(ConnectionType type,
                                                               LinkFactory factory) {
  LinkTable& t = LinkTable::Get();
  LinkFactory previous;
  const auto it = t.links.find(type);
  if (it != t.links.end()) {
    previous = std::move(it->second);
    t.links.erase(it);
  }
  if (factory) t.links[type] = std::move(factory);
  return previous;
}

ConnectionHandler::LinkFactory ConnectionHandler::SetLink(ConnectionType type,
                                                          LinkFactory factory) {
  HandlerRegistry& r = HandlerRegistry::Get();
  LinkFactory previous;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    previous = linkRow(r, type);
    std::swap(r.linkRows[type], factory);
  }
  // The row replaced goes with no lock held: a factory may hold anything.
  factory = nullptr;
  return previous;
}

bool ConnectionHandler::AddConnection(const ConnectionSettings& settings) {
  HandlerRegistry& r = HandlerRegistry::Get();
  const std::wstring port = settings.GetName();
  Connection existing;
  try {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    const auto it = r.connections.find(port);
    if (it != r.connections.end()) {
      existing = it->second;
    } else {
      const LinkFactory factory = linkRow(r, settings.GetConnectionType());
      if (!factory) {
        VM_LOG(0, "Unknown or unsupported ConnectionType");
        return false;
      }
      // Made under the connection lock: the link takes the waiting
      // listeners of its name, which a registration for the name decides
      // under the same lock.
      Connection link = factory(settings);
      if (!link) return false;
      registerLiveSource(port, link);
      r.connections.emplace(port, std::move(link));
      return true;
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "AddConnection error=" << e.what());
    return false;
  }
  // Another connection of the same name: it takes the settings, whatever
  // their type.
  try {
    return existing->UpdateSettings(settings);
  } catch (const std::exception& e) {
    VM_LOG(0, "AddConnection error=" << e.what());
    return false;
  }
}

bool ConnectionHandler::RemoveConnection(const std::wstring& port) {
  HandlerRegistry& r = HandlerRegistry::Get();
  Connection link;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    const auto it = r.connections.find(port);
    if (it != r.connections.end()) {
      markClosing(r, port);
      link = std::move(it->second);
      r.connections.erase(it);
      SourceRegistry::Unregister(SourceRegistry::Kind::Live, port, link.get());
    }
  }
  // The close is queued; its wait keeps the link until it has disconnected.
  if (link) link->Close(true, true);
  return true;
}

bool ConnectionHandler::RemoveAll() {
  HandlerRegistry& r = HandlerRegistry::Get();
  std::map<std::wstring, Connection> links;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    links.swap(r.connections);
    for (const auto& [port, link] : links) {
      markClosing(r, port);
      SourceRegistry::Unregister(SourceRegistry::Kind::Live, port, link.get());
    }
  }
  // Each link disconnects here, joining its transport threads, with no
  // registry lock held: those threads may use the registry.
  for (const auto& [port, link] : links) {
    try {
      link->Close(false, false);
    } catch (const std::exception& e) {
      VM_LOG(0, "RemoveAll: closing " << port << " error=" << e.what());
    } catch (...) {
      // Whatever one link throws, the others close too.
      VM_LOG(0, "RemoveAll: closing " << port << " error=unknown exception");
    }
  }
  links.clear();  // a link whose last reference this was takes its port off the list

  // On the monotonic clock: a step of the wall clock neither cuts the wait
  // short nor makes it endless.
  // The last link's destructor wakes the wait, so it ends once the list
  // empties even on a clock whose time nobody moves.
  const auto clock = Clock::Get();
  const Clock::TimePoint start = clock->Now();
  ClockWakeup wake;
  {
    std::lock_guard<std::mutex> lock(r.leafLock);
    r.closingWaiters.push_back(&wake);
  }
  struct Unlist {
    HandlerRegistry& r;
    ClockWakeup* wake;
    ~Unlist() {
      std::lock_guard<std::mutex> lock(r.leafLock);
      std::erase(r.closingWaiters, wake);
    }
  } unlist{r, &wake};
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(r.leafLock);
      if (r.closing.empty()) return true;
    }
    const Clock::TimePoint now = clock->Now();
    if (now - start >= kCloseWaitLimit) {
      VM_LOG(-2, "Disconnect destruct wait timeout");
      return false;
    }
    clock->SleepUntil(now + kCloseWaitStep, wake);
  }
}

void ConnectionHandler::RemoveClosingPort(const std::wstring& port) {
  HandlerRegistry& r = HandlerRegistry::Get();
  std::lock_guard<std::mutex> lock(r.leafLock);
  const auto it = std::find(r.closing.begin(), r.closing.end(), port);
  if (it == r.closing.end()) return;
  r.closing.erase(it);
  for (ClockWakeup* wake : r.closingWaiters) wake->Wake();
}

std::vector<std::wstring> ConnectionHandler::ClosingPorts() {
  HandlerRegistry& r = HandlerRegistry::Get();
  std::lock_guard<std::mutex> lock(r.leafLock);
  return r.closing;
}

bool ConnectionHandler::HasConnection(const std::wstring& port) {
  return find(HandlerRegistry::Get(), port) != nullptr;
}

std::shared_ptr<QDPConnection> ConnectionHandler::GetConnection(const std::wstring& port) {
  return find(HandlerRegistry::Get(), port);
}

std::shared_ptr<TransformSample> ConnectionHandler::getTransformer(const std::wstring& port) {
  if (auto transformer = SourceRegistry::Transformer(SourceRegistry::Kind::Live, port)) {
    return *transformer;
  }
  VM_LOG(0, "getTransformer: unavailable port=" << port);
  return nullptr;
}

ConnectionSettings ConnectionHandler::GetSettings(const std::wstring& port) {
  if (const Connection link = find(HandlerRegistry::Get(), port)) return link->GetSettings();
  return ConnectionSettings();
}

bool ConnectionHandler::WriteConfig(const std::wstring& port, const VelmoraConfig& config,
                                    uint32_t nodeID) {
  VM_LOG(1, "WriteConfig: port=" << port << ", config=" << config.ToString());
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) {
    VM_LOG(0, "WriteConfig: unavailable port=" << port);
    return false;
  }
  return link->WriteConfig(config, nodeID);
}

bool ConnectionHandler::WriteCommand(const std::wstring& port, const VelmoraCommands& commands,
                                     uint32_t nodeID) {
  VM_LOG(1, "WriteCommand: port=" << port << ", command=" << commands.ToString());
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) {
    VM_LOG(0, "WriteCommand: unavailable port=" << port);
    return false;
  }
  return link->WriteCommand(commands, nodeID);
}

bool ConnectionHandler::WriteServiceRequest(const std::wstring& port, const ServiceRequest& request,
                                            uint32_t nodeID) {
  VM_LOG(1, "WriteServiceRequest: port=" << port);
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) {
    VM_LOG(0, "WriteServiceRequest: unavailable port=" << port);
    return false;
  }
  return link->WriteServiceRequest(request, nodeID);
}

bool ConnectionHandler::WriteRRP(const std::wstring& port,
                                 const RemoteReprogrammingProtocolHeader& header,
                                 const std::vector<uint8_t>& payload, uint32_t nodeID) {
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) {
    VM_LOG(0, "WriteRRP: unavailable port=" << port);
    return false;
  }
  return link->WriteRRP(header, payload, nodeID);
}

void ConnectionHandler::AbortTransmission(const std::wstring& port, uint32_t nodeID) {
  VM_LOG(1, "AbortTransmission: port=" << port);
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) {
    VM_LOG(0, "AbortTransmission: unavailable port=" << port);
    return;
  }
  link->AbortTransmission(nodeID);
}

bool ConnectionHandler::SetLoggingSettings(const std::wstring& port,
                                           const LogWriterSettings& settings) {
  const Connection link = find(HandlerRegistry::Get(), port);
  if (!link) return false;
  const bool result = link->SetLoggingSettings(settings);
  if (result) ConnectionServices::UpdatePdrLogging(port, settings);
  return result;
}

std::wstring ConnectionHandler::CheckFileName(const std::wstring& port,
                                              const LogWriterSettings& settings) {
  if (const Connection link = find(HandlerRegistry::Get(), port))
    return link->GetLogFileName(settings);
  return LogWriter::CheckFileName(settings, L"", L"");
}

void ConnectionHandler::AddListener(const std::wstring& port, const Listener& listener) {
  HandlerRegistry& r = HandlerRegistry::Get();
  // The set for all ports has its own lock. A link made meanwhile either
  // took the listener from it or is in the map when the links are
  // collected below (links are made and entered under the connection lock).
  if (port.empty()) r.allPorts.Add(listener);
  std::vector<Connection> links;
  std::optional<std::wstring> dropped;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    for (const auto& [name, link] : r.connections) {
      if (port.empty() || port == name) links.push_back(link);
    }
    if (!port.empty() && links.empty()) {
      // Decided under the connection lock, under which a new link of the
      // name takes its waiting listeners.
      std::lock_guard<std::mutex> listenersLock(r.leafLock);
      dropped = r.waiting.Add(port, listener);
    }
  }
  if (dropped) {
    VM_LOG(0, "AddListener: waiting for more than "
                  << WaitingListeners::kMaxNamesPerListener
                  << " ports, no longer waiting for port=" << utils::textForLog(*dropped));
  }
  for (const Connection& link : links) link->AddListener(listener);
}

void ConnectionHandler::RemoveListener(const std::wstring& port, const Listener& listener) {
  HandlerRegistry& r = HandlerRegistry::Get();
  // Waits for a registry pass calling the listener, so no lock is held.
  if (port.empty()) r.allPorts.Remove(listener);
  std::vector<Connection> links;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    for (const auto& [name, link] : r.connections) {
      if (port.empty() || port == name) links.push_back(link);
    }
    if (!port.empty()) {
      std::lock_guard<std::mutex> listenersLock(r.leafLock);
      r.waiting.Remove(port, listener);
    }
  }
  // Each removal waits for a call of the listener in progress on its link,
  // with no registry lock held: that call may be using the registry.
  for (const Connection& link : links) link->RemoveListener(listener);
}

void ConnectionHandler::RemoveListenerEverywhere(const Listener& listener) {
  if (!listener) return;
  HandlerRegistry& r = HandlerRegistry::Get();
  r.allPorts.Remove(listener);
  std::vector<Connection> links;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    for (const auto& [name, link] : r.connections) links.push_back(link);
    std::lock_guard<std::mutex> listenersLock(r.leafLock);
    r.waiting.RemoveEverywhere(listener);
  }
  for (const Connection& link : links) link->RemoveListener(listener);
}

void ConnectionHandler::RemoveAllListeners() {
  HandlerRegistry& r = HandlerRegistry::Get();
  // Both lists are released when this returns, with no registry lock held:
  // the last reference to a listener may be among them.
  const std::vector<Listener> allPorts = r.allPorts.Clear();
  std::vector<Listener> waited;
  {
    std::lock_guard<std::mutex> lock(r.connectionLock);
    std::lock_guard<std::mutex> listenersLock(r.leafLock);
    waited = r.waiting.Clear();
  }
}

std::vector<Listener> ConnectionHandler::TakeListeners(const std::wstring& port) {
  HandlerRegistry& r = HandlerRegistry::Get();
  // The set for all ports is copied under its own lock, apart from the leaf
  // lock: the link taking them is made under the connection lock, which a
  // registration holds while it collects the links, so neither can miss the
  // other.
  std::vector<Listener> out = r.allPorts.Members();
  std::vector<Listener> waited;
  {
    std::lock_guard<std::mutex> lock(r.leafLock);
    waited = r.waiting.Take(port);
  }
  out.insert(out.end(), waited.begin(), waited.end());
  return out;
}

void ConnectionHandler::ProgressUpdate(const std::wstring& port, uint32_t nodeID,
                                       ProgressUpdateType type, int32_t value,
                                       const std::wstring& text) {
  HandlerRegistry::Get().allPorts.ForEach([&](const Listener& listener) {
    try {
      listener->ProgressUpdate(port, nodeID, type, value, text);
    } catch (const std::exception& e) {
      VM_LOG(0, "ConnectionHandler:ProgressUpdate error=" << e.what());
    }
  });
}

void ConnectionHandler::ReceivedServiceResponse(const std::wstring& port, uint32_t nodeID,
                                                std::shared_ptr<ServiceResponse> response) {
  if (const Connection link = find(HandlerRegistry::Get(), port)) {
    link->PostServiceResponse(nodeID, std::move(response));
    return;
  }
  VM_LOG(0, "ReceivedServiceResponse: unknown port=" << port);
  HandlerRegistry::Get().allPorts.ForEach([&](const Listener& listener) {
    try {
      listener->ReceivedServiceResponse(port, nodeID, response);
    } catch (const std::exception& e) {
      VM_LOG(0, "ConnectionHandler:ServiceResponse error=" << e.what());
    }
  });
}

}  // namespace velmora
