#pragma once
// The node connection: one source of live traffic. It owns one link (Link.h:
// serial port, serial stream, raw Ethernet, Bluetooth LE, external byte
// pipe), which only moves bytes; everything above them is here: the
// source's transformer, its listeners, one reliable-transport handler per
// node, the log writer, the timers that open, close, reopen and keep the
// link alive, the receive gate and the read-error rule every link takes, the
// header chain of every outgoing message, and the road of every received
// message to samples, configurations, commands and service answers.
//
// Connections are made by make_shared from their link and then Start()ed
// (the registry's link table does both); Disconnect is called only by an
// owner of a strong reference or by the destructor, which closes the link
// and destroys it first.
//
// Threads: callers of the registry and the node validator send; the "Serial"
// I/O thread runs the timers (first connect, close, reopen, keep-alive) and,
// on one strand of the connection, its transport handlers' ticks; the
// link's receive thread runs ParseFastMAC4 and the transport replies; the
// "Listen" thread runs every listener call, in the order queued (one queue,
// ListenHandOver, scheduled there once per read of the link); the
// "Logging" thread runs queued log writes and the starts of log writers
// (their callers wait). Queued listener and log work holds the connection
// (or the writer) until it has run; the timers hold only a weak reference,
// except the asynchronous close, which must run. A connection closing for
// good makes no transport handler and binds no validation, so nothing keeps
// it alive after the registry's RemoveAll.
//
// Locks of one connection (plain mutexes, see ARCHITECTURE.md):
// logWriterMutex (held while the writer is offered an event; the writer asks
// its context, the transformer, under it) before the leaves: the link's
// state lock, stateMutex, the listener set's own lock and the hand-over
// queue's. Changes of log writer need no lock of their own: a start runs on
// "Logging", one after the other, behind the writes queued before it, and
// each change is counted under logWriterMutex, so a start called off
// meanwhile attaches nothing (SetLoggingSettings). stateMutex is one leaf
// for the connection's small tables, each held only for a lookup or a swap
// and never while calling out: the transport handler map (handlers are made
// under it, never destroyed under it), the service request IDs and the two
// Serial timers (armed and cancelled under it; Asio runs no completion
// inline). The cached header map and the taking side of the message pool need
// no lock: only the receive road touches them, one message at a time per
// link, inside the link's receive gate (a message comes back to the pool
// through its lock-free list). No lock of the connection is held while a
// listener runs, while a transport handler is destroyed, or while a writer
// is released.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "data/DeadlineTimer.h"
#include "data/NodeConnection.h"
#include "data/SourceKind.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/DecodedMessage.h"
#include "io/Link.h"
#include "io/ListenHandOver.h"
#include "io/ListenerSet.h"
#include "io/StrandTicks.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/ProtocolConnection.h"

namespace velmora {

class LogWriter;
class RemoteReprogrammingProtocolHeader;
class TransformSample;
class TransportHandler;

class QDPConnection : public StreamListener,
                      public NodeConnection,
                      public ProtocolConnection,
                      public LinkOwner {
public:
  static constexpr uint32_t kAllNodes = 0xFFFF;
  // Payload bytes (plus the data header's type field: 230 message bytes)
  // written directly; a longer payload goes through the node's transport.
  static constexpr size_t kDirectPayloadMax = 229;
  // Transport handlers a connection makes for addresses first heard in
  // received traffic; a frame from a further address is dropped.
  static constexpr size_t kMaxReceivedHandlers = 1024;
  static constexpr std::chrono::milliseconds kOpenDelay{50};
  static constexpr std::chrono::milliseconds kCloseDelay{50};
  // Unanswered keep-alive intervals after which the link is reopened.
  static constexpr uint32_t kKeepAliveMisses = 3;

  // Takes the link (its settings name the connection, its kind is the
  // transformer's).
  explicit QDPConnection(std::unique_ptr<Link> link);
  ~QDPConnection() override;
  QDPConnection(const QDPConnection&) = delete;
  QDPConnection& operator=(const QDPConnection&) = delete;

  // Arms the first Connect (50 ms from now) and, when keepAliveInterval is
  // set, the keep-alive; both hold only a weak reference. Needs an owning
  // shared pointer (std::bad_weak_ptr otherwise); called once.
  void Start();

  // ---- identity ----
  std::wstring GetName() const override;
  // A copy of the link's settings (the external link's reader included).
  ConnectionSettings GetSettings() const;
  std::shared_ptr<TransformSample> getTransformer() const;
  bool IsClosing() const override;
  // The link, when it is an L (empty otherwise); the pointer holds this
  // connection.
  template <class L>
  std::shared_ptr<L> LinkAs() {
    auto* typed = dynamic_cast<L*>(link.get());
    if (typed == nullptr) return {};
    return std::shared_ptr<L>(self(), typed);
  }

  // ---- life cycle ----
  // Marks the link closing for good. With `async` the Disconnect(notify...)
  // is queued 50 ms later on the "Serial" thread (cancelling a pending
  // reopen); else Disconnect(notify) runs now, on this thread.
  void Close(bool async, bool notify);
  // The link's Disconnect(notify), now, on this thread.
  void Disconnect(bool notify);
  // The link takes new settings (AddConnection of an existing name).
  bool UpdateSettings(const ConnectionSettings& settings);
  // The link's receive entry.
  bool HandleIncoming(const std::vector<uint8_t>& bytes, const boost::system::error_code& error);

  // ---- what the link calls (LinkOwner, see Link.h) ----
  void TimedReOpen() override;
  void Teardown(bool notify, const std::wstring& message) override;
  void PostStatusUpdate(bool open, const std::wstring& message) override;
  void BindValidation() override;
  void HandleReadError(const boost::system::error_code& error,
                       const std::function<void()>& beforeRemoval = {}) override;
  bool PassReceiveGate(std::mutex& gate, const std::function<bool()>& deliver,
                       std::source_location where = std::source_location::current()) override;
  std::weak_ptr<void> WeakOwner() override;

  // ---- listeners ----
  void AddListener(const std::shared_ptr<StreamListener>& listener);
  // Once this returns the listener is not called again by this connection.
  void RemoveListener(const std::shared_ptr<StreamListener>& listener);
  // Removes every listener (those the constructor took included), for a
  // connection that reports nothing.
  void RemoveAllListeners();

  // ---- logging ----
  // Replaces the log writer (or only ends it, logging off). A new writer
  // opens its files only once the old one has made the writes queued for it
  // on "Logging" and closed its files, so a log restarted under the same
  // name never gets the old run's records after its truncation: a start
  // runs on "Logging" behind those writes (here when that loop has stopped
  // or this is its thread), and starts run one at a time. The caller of a
  // start waits for it, the receiving thread does not (meanwhile it offers
  // nothing to log); a stop detaches the writer at once, which closes once
  // its queued writes ran, and calls off a start still being made. Hold no
  // lock a log write takes while starting.
  bool SetLoggingSettings(const LogWriterSettings& settings);
  std::wstring GetLogFileName(const LogWriterSettings& settings);

  // ---- sending ----
  bool WriteConfig(const VelmoraConfig& config, uint32_t nodeID) override;
  bool WriteCommand(const VelmoraCommands& commands, uint32_t nodeID) override;
  bool WriteServiceRequest(const ServiceRequest& request, uint32_t nodeID) override;
  bool WriteRRP(const RemoteReprogrammingProtocolHeader& header,
                const std::vector<uint8_t>& payload, uint32_t nodeID);
  bool WritePayload(const std::vector<uint8_t>& payload, uint32_t nodeID);
  // Arms the abort of the node's reliable transmission (its handler is made
  // when it has none).
  void AbortTransmission(uint32_t nodeID);

  // ---- receiving ----
  // One message buffer[start, end) cut out by the link: true when it was a
  // data message and was handled; false otherwise (errors are logged).
  bool ParseFastMAC4(const std::vector<uint8_t>& buffer, size_t start, size_t end) override;
  // The data path of a message whose chain is in `headers`; throws on.
  bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<uint8_t>& bytes, size_t start, size_t end) override;

  // ---- protocol stack ----
  // The receive road's handler of the node that sends `addressing` (its
  // source, or its destination when the source is 0).
  std::shared_ptr<TransportReceiver> getTransportHandler(
      const AddressingProtocolHeader& addressing) override;
  std::pair<ServiceGroup, uint8_t> getServiceRequest(uint8_t requestID) override;
  void PostServiceResponse(uint32_t nodeID, std::shared_ptr<ServiceResponse> response) override;

  // ---- node validation ----
  boost::asio::io_context& GetTimerContext() override;

  // ---- listener fan-out (each calls every registered listener in turn) ----
  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void SendConfig(const std::wstring& port, uint32_t node,
                  std::shared_ptr<VelmoraConfig> config) const override;
  void SendCommand(const std::wstring& port, uint32_t node,
                   std::shared_ptr<VelmoraCommands> commands) const override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) const override;
  void ReceivedServiceResponse(const std::wstring& port, uint32_t node,
                               std::shared_ptr<ServiceResponse> response) const override;

  // The link frames and sends the message.
  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override;

  // The number of transport handlers held now.
  size_t TransportHandlerCount() const;

private:
  // A strong reference of this connection (std::bad_weak_ptr without owner).
  std::shared_ptr<QDPConnection> self();
  std::shared_ptr<const QDPConnection> self() const;

  struct Options {
    bool reliableUnrouted;
    bool logThread;
    uint32_t sourceID;
    uint32_t reconnectInterval;
    uint32_t keepAliveInterval;
  };
  Options options() const;

  // Timer completions, on the "Serial" thread.
  void AsyncConnect(bool firstAttempt, const boost::system::error_code& error);
  void AsyncDisconnect(const boost::system::error_code& error);
  void KeepAlive(const boost::system::error_code& error);
  void armFirstConnect();
  void armKeepAlive(uint32_t seconds);
  void armReOpen(uint32_t seconds);

  // The handler that sends to `nodeID` (outgoing traffic is keyed by its
  // destination), made on first use; empty once the link is closing.
  std::shared_ptr<TransportHandler> handlerFor(uint32_t nodeID);
  std::shared_ptr<TransportHandler> makeHandler(uint32_t key);  // stateMutex held
  bool reliableTo(uint32_t nodeID, const Options& o) const;
  std::shared_ptr<HeaderMap> addressedTo(uint32_t nodeID, const Options& o) const;

  // The start asked for as change `change`, on "Logging": nothing when a
  // later change was asked for meanwhile (true), else the old writer closed
  // and the new one made, attached unless a later change came meanwhile.
  bool SetLoggingSettings(const LogWriterSettings& settings, uint64_t change);
  // Hands the attached log writer an event about a received message:
  // `call` gets the writer's listener face, the source's name and the
  // message on this thread, or on "Logging" (in the order queued, the
  // message held until then) when the settings say logThread. The receiving thread never
  // waits for the writer: its gate drops what it cannot take at once.
  template <class Call>
  void offerToLog(const std::shared_ptr<DecodedMessage>& message, const Call& call);

  // Queues work on the "Listen" thread; work of one connection runs in the
  // order queued.
  template <class Work>
  void postListen(Work&& work) const {
    handOver.Queue(std::function<void()>(std::forward<Work>(work)), shared_from_this());
  }
  // A received message on "Listen", in one pass: each listener gets its
  // decoded vectors, then its record.
  void deliverReceived(const std::shared_ptr<DecodedMessage>& message) const;
  // One pass over the listeners: a listener's standard exception is logged
  // (at `where`, with `errorText`) and the next one is called.
  template <class Call>
  void fanOut(const char* errorText, const Call& call,
              std::source_location where = std::source_location::current()) const;

  // Declared first, so destroyed last: the port leaves the registry's
  // closing list only once every member that uses the I/O loops (the strand,
  // the timers, the hand-over, the transport handlers) is gone, since the end
  // of the registry's wait lets a shutdown destroy the loops at once.
  struct ClosingMark {
    std::wstring port;
    ~ClosingMark();
  } closingMark;
  // Destroyed first (the destructor resets it): the link's threads and
  // queued work call into the members below.
  std::unique_ptr<Link> link;
  const std::wstring name;
  std::shared_ptr<TransformSample> transformer;

  // The log writer, attached as a listener of this source: its listener
  // face gets what the receive road delivers (offerToLog).
  std::mutex logWriterMutex;
  std::shared_ptr<LogWriter> logWriter;               // logWriterMutex
  std::shared_ptr<const StreamListener> logListener;  // logWriterMutex
  // Whether logListener is set: written under logWriterMutex, read without.
  std::atomic<bool> logAttached{false};
  // Changes asked for so far, and whether a start among them is still
  // being made.
  uint64_t logChanges = 0;    // logWriterMutex
  bool startPending = false;  // logWriterMutex

  // The leaf of the tables below and of the timers (see the lock comment at
  // the top).
  mutable std::mutex stateMutex;
  std::map<uint32_t, std::shared_ptr<TransportHandler>> transportHandlers;  // stateMutex
  size_t receivedHandlers = 0;                                              // stateMutex

  ListenerSet listeners;

  std::map<uint8_t, std::pair<ServiceGroup, uint8_t>> serviceRequests;  // stateMutex
  uint8_t serviceRequestID = 0;                                         // stateMutex

  // The headers of the last message received, parsed over by the next one,
  // so that messages of one shape allocate no header; a map the transport
  // stage handed on stays with its holder, and the next message begins
  // another. The receive road's own: the link's receive gate lets one
  // message through at a time.
  CachedHeaders cachedHeaders;

  boost::asio::io_context& listenIo;
  // Received messages are taken from the pool and handed over with the
  // connection's other listener work, in one queue.
  const std::shared_ptr<DecodedMessagePool> messagePool = std::make_shared<DecodedMessagePool>();
  mutable ListenHandOver handOver;
  boost::asio::io_context& loggingIo;
  boost::asio::io_context& serialIo;
  // The one strand of every transport handler's ticks of this connection.
  const StrandTicks::Strand transportStrand;
  DeadlineTimer reOpenTimer;     // stateMutex
  DeadlineTimer keepAliveTimer;  // stateMutex

  std::atomic<bool> closing{false};
  std::atomic<bool> started{false};
  std::atomic<int64_t> keepAliveSent{0};
  std::atomic<uint32_t> keepAliveMissed{0};
};

}  // namespace velmora
