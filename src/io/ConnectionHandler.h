#pragma once
// The registry of the live connections (links; a part of the current
// context, io/Context.h), keyed by port
// name (exact, case-sensitive), and of the listeners that want their traffic:
// listeners for all ports (handed to every link, also those made later) and
// listeners waiting for a port name that has no link yet (handed to the first
// link of that name, then forgotten). The facade opens, updates, writes to,
// logs and closes connections through it; the links remove themselves here
// when they give up; the log tools and the flash transfer report progress
// through it.
//
// Links come from the link table: one row per connection type, registered by
// each link's own module (RegisterLink) while the library loads; the table
// stays outside the context and is fixed once loaded, so every context opens
// the same links. A context may set rows of its own in their place (SetLink:
// a test's link), which go with it. A type without a row is "Unknown or
// unsupported ConnectionType".
//
// Locks, outermost first: the connection lock (the map and the context's own
// link rows), then the context's
// leaf lock (the closing ports and the listeners waiting for a name); a
// link's constructor takes the leaf lock inside the connection lock. Every
// call into a link other than its construction (update, writes, close,
// logging, listener changes) is made after the connection lock is released,
// on a strong reference taken under it: a link's work may wait for threads
// or writers that look the registry up. Listener passes of the registry run
// with no lock held (see ListenerSet), so listeners may use the registry.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/ServiceMessage.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"

namespace velmora {

class Link;
class QDPConnection;
class RemoteReprogrammingProtocolHeader;
class TransformSample;
class VelmoraConfig;
struct VelmoraCommands;

class ConnectionHandler {
public:
  // Makes a connection and its link from the settings (already started,
  // that is shared-owned with its first connect armed). Exceptions pass to
  // AddConnection.
  using LinkFactory = std::function<std::shared_ptr<QDPConnection>(const ConnectionSettings&)>;

  // How long RemoveAll waits for closing links, on the library's clock
  // (data/Clock.h), in steps of 100 ms; a port leaving the closing list ends
  // a step early.
  static constexpr std::chrono::milliseconds kCloseWaitLimit{2501};
  static constexpr std::chrono::milliseconds kCloseWaitStep{100};

  // Sets the link row of a connection type in the table (an empty factory
  // removes it); returns the row it replaces. Only from a namespace-scope
  // initialiser of the link's own file, while the library loads: the table
  // is read without a lock. The table is the one place that chooses a link
  // by its connection type.
  static LinkFactory RegisterLink(ConnectionType type, LinkFactory factory);
  // Sets the row of a connection type for the current context only, in
  // place of the table's (an empty factory: the type has no link there);
  // returns the row in force before. Links made already keep their row.
  static LinkFactory SetLink(ConnectionType type, LinkFactory factory);
  // The connection of a new L, started: the usual row.
  template <class L>
  static std::shared_ptr<QDPConnection> MakeLink(const ConnectionSettings& settings) {
    return StartConnection(std::make_unique<L>(settings));
  }
  // make_shared of a connection owning `link`, then Start.
  static std::shared_ptr<QDPConnection> StartConnection(std::unique_ptr<Link> link);

  static bool AddConnection(const ConnectionSettings& settings);
  // Always true; a link found is closed 50 ms later, with "stopped".
  static bool RemoveConnection(const std::wstring& port);
  // Closes every link at once, without reports, then waits (at most 2.501
  // s) until every closing link is destroyed; false when some are not.
  static bool RemoveAll();
  static void RemoveClosingPort(const std::wstring& port);
  static bool HasConnection(const std::wstring& port);
  static std::shared_ptr<TransformSample> getTransformer(const std::wstring& port);
  static ConnectionSettings GetSettings(const std::wstring& port);
  // The link itself (empty when the port has none).
  static std::shared_ptr<QDPConnection> GetConnection(const std::wstring& port);

  static bool WriteConfig(const std::wstring& port, const VelmoraConfig& config, uint32_t nodeID);
  static bool WriteCommand(const std::wstring& port, const VelmoraCommands& commands,
                           uint32_t nodeID);
  static bool WriteServiceRequest(const std::wstring& port, const ServiceRequest& request,
                                  uint32_t nodeID);
  static bool WriteRRP(const std::wstring& port, const RemoteReprogrammingProtocolHeader& header,
                       const std::vector<uint8_t>& payload, uint32_t nodeID);
  static void AbortTransmission(const std::wstring& port, uint32_t nodeID);

  static bool SetLoggingSettings(const std::wstring& port, const LogWriterSettings& settings);
  static std::wstring CheckFileName(const std::wstring& port, const LogWriterSettings& settings);

  // An empty port means all ports. A listener waits for at most
  // WaitingListeners::kMaxNamesPerListener names without a link; beyond
  // that it stops waiting for its oldest one (logged).
  static void AddListener(const std::wstring& port,
                          const std::shared_ptr<StreamListener>& listener);
  // Once this returns, no link calls the listener for the port again.
  static void RemoveListener(const std::wstring& port,
                             const std::shared_ptr<StreamListener>& listener);
  // RemoveListener for every name the listener was registered under: all
  // ports, the names it waits for, and every link that holds it.
  static void RemoveListenerEverywhere(const std::shared_ptr<StreamListener>& listener);
  // Empties the listener lists of the registry itself (all ports, and the
  // names waited for); the links keep the listeners they took. Part of the
  // library's shutdown: a listener registered before it is not called by a
  // link made afterwards.
  static void RemoveAllListeners();
  // The listeners a new link of `port` takes at construction: those for all
  // ports and those waiting for the name (no longer waiting afterwards).
  static std::vector<std::shared_ptr<StreamListener>> TakeListeners(const std::wstring& port);

  // Calls the listeners for all ports on this thread.
  static void ProgressUpdate(const std::wstring& port, uint32_t nodeID, ProgressUpdateType type,
                             int32_t value, const std::wstring& text);
  // A link of the port queues the response to its listeners; without one
  // the listeners for all ports get it on this thread.
  static void ReceivedServiceResponse(const std::wstring& port, uint32_t nodeID,
                                      std::shared_ptr<ServiceResponse> response);

  // The ports closing now, in the order they were told to close.
  static std::vector<std::wstring> ClosingPorts();
};

}  // namespace velmora
