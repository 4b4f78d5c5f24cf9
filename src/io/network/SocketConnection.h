#pragma once
// A TCP forwarding link: passes the library's device traffic to programs on
// other computers. It is a StreamListener (registered by its creator with the
// connection registry) and turns what its filter selects into text lines or,
// in binary mode, raw byte blocks, written to every connected peer.
//
// With an empty host name it listens (on 127.0.0.1 unless the settings'
// "bind" says otherwise) and serves any number of peers (on loopback, only
// those of this process's own user or root); with a host name it
// is a client of that host, reconnecting after `reconnectDelay` seconds when
// that is not 0. With a reconnect delay, text no peer could take is kept in a
// buffer file (FileBuffer) and given to the next peer that takes every port.
//
// A registry of the context (io/Context.h) keyed by (host name, port) holds
// the links.
//
// Threads: connecting, accepting, reading, writing and the timers run on the
// "Network" I/O thread; the listener calls (and so Send) arrive on the
// threads that deliver traffic; creation, Stop and the registry functions on
// the caller's thread. Queued writes hold the link; timer waits and the
// streams' write ends hold only a weak reference.
//
// What a peer is sent goes in order or not at all: Send appends each text,
// as the wire's bytes, to the peer's inbox and queues one write step for
// the peer unless one is queued; the step (or the end of the peer's write,
// which the stream tells at once) moves the inbox behind what the peer has
// not yet taken and starts the next write with all of it. A peer whose
// queued bytes pass kMaxPeerBacklog is closed, with a logged reason, rather
// than left connected with lines missing from its stream.
//
// Locks, outermost first: `mutex` (peers, readers, IDs, inboxes, buffer
// file, the sample columns, the timers, the client or server pointer, and
// each peer's selected port, which the writes read with the peers), then the
// leaves: the registry lock (the context's leaf lock: the links and the
// peers' reader factory; never held while a link is created, stopped or
// released, nor while anything else is taken) and a stream's own locks.
// `mutex` is also the report lock of the link's tcp client or server: every
// report (OnConnection) runs under it and a client or server withdraws under
// it, so a client or server is made and destroyed with no lock held; only the
// pointer moves under `mutex`. `pendingBytes` belongs to the Network thread
// alone.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "dll/LogColumns.h"
#include "dll/SocketSettings.h"
#include "dll/StreamListener.h"
#include "io/AsyncStream.h"

namespace velmora {

class FileBuffer;
class SocketPeer;

class SocketConnection : public StreamListener, public SocketConnectionHandler {
public:
  // Creates a peer's reader in place of the text command console
  // (StreamReader), which every peer gets when no factory is set.
  using PeerFactory = std::function<std::shared_ptr<SocketPeer>(
      const std::shared_ptr<SocketConnection>& link, const std::shared_ptr<AsyncStream>& stream,
      const std::wstring& portName)>;

  // Bound of the buffer file's text handed to a peer with a first text.
  static constexpr size_t kMaxPending = 100000;
  // Bytes queued for one peer, beside its write in flight, beyond which the
  // peer is closed: a peer that takes nothing must not grow the process, and
  // a connected peer's stream never loses a line.
  static constexpr size_t kMaxPeerBacklog = size_t{4} << 20;

  // ---- the link registry ----
  // The registered link for (hostname, port), created and started when there
  // is none; an existing link keeps its settings and filter. Throws
  // std::invalid_argument for a port above 65535.
  static std::shared_ptr<StreamListener> UpdateConnection(const SocketSettings& settings,
                                                          const StreamFilter& filter);
  static bool FindConnection(const std::wstring& hostname, uint32_t port);
  // The registered link itself, or none.
  static std::shared_ptr<SocketConnection> GetConnection(const std::wstring& hostname,
                                                         uint32_t port);
  // Always true; a registered link is taken out and stopped (notify false).
  static bool RemoveConnection(const std::wstring& hostname, uint32_t port);
  // Always true; every link is taken out and stopped (notify true).
  static bool RemoveAll();

  // Sets the factory of the peers' readers (empty: the console);
  // returns the one it replaces.
  static PeerFactory SetPeerFactory(PeerFactory factory);

  // A started link that is not registered (the registry uses it too).
  // Throws std::invalid_argument for a port above 65535.
  static std::shared_ptr<SocketConnection> Create(const SocketSettings& settings,
                                                  const StreamFilter& filter);
  ~SocketConnection() override;

  // Stops for good: pending waits cancelled and the timers released, peers
  // closed and let go, client or server destroyed, buffer file removed, and
  // the link taken out of the connection registry's listener lists (every
  // name it was registered under). With notify, the readers are told first
  // that their link is closing. A stopped link holds nothing of the Network
  // event loop, so it may be destroyed after the loop is gone.
  void Stop(bool notify);
  // Queues `text` for every peer whose selected port is empty or `port`
  // now; a peer that changes its port later still gets it, after what it
  // was given before.
  void Send(const std::wstring& port, const std::wstring& text) const;
  // A connected, accepted or failed connection (SocketConnectionHandler);
  // `mutex` held.
  void OnConnection(std::shared_ptr<AsyncStream> stream) override;
  // The client's or server's reports run under `mutex`.
  std::mutex& ReportLock() override { return mutex; }

  // ---- the forwarded traffic (StreamListener) ----
  void StatusUpdate(const std::wstring& port, bool open,
                    const std::wstring& message) const override;
  void Received(const std::wstring& port, const std::vector<uint8_t>& bytes) const override;
  void Received(const std::wstring& port, uint32_t node,
                std::shared_ptr<std::vector<VelmoraConfig>> configs,
                std::shared_ptr<std::vector<VelmoraCommands>> commands,
                std::shared_ptr<std::vector<Sample>> samples) const override;
  void ProgressUpdate(const std::wstring& port, uint32_t node, ProgressUpdateType type, int value,
                      const std::wstring& text) const override;
  void ReceivedConfig(const std::wstring& port, uint32_t node,
                      const std::shared_ptr<VelmoraConfig>& config) const;
  void ReceivedCommand(const std::wstring& port, uint32_t node,
                       const std::shared_ptr<VelmoraCommands>& commands) const;
  void ReceivedSample(const std::wstring& port, uint32_t node, const Sample& sample) const;

  // ---- the filter, changed at run time by the consoles ----
  StreamFilter GetFilter() const;
  void SetForwardSamples(SamplingType type);
  void SetForwardConfig(bool on) { forwardConfig = on; }
  void SetForwardCommand(bool on) { forwardCommand = on; }
  void SetForwardState(bool on) { forwardState = on; }
  void SetForwardProgress(bool on) { forwardProgress = on; }

  const SocketSettings& GetSettings() const { return settings; }
  // The port listened on (a server asked for port 0 gets one), else 0.
  uint16_t GetListeningPort() const;
  // Peers connected now.
  size_t PeerCount() const;
  bool IsStopped() const { return stopped.load(); }
  // The buffer file's name, empty when the host name may not name one.
  std::wstring GetBufferFileName() const;

  // The columns of sample lines for a sampling type (1 to 5).
  static LogColumns ColumnsFor(SamplingType type);
  // Every character whose byte on the wire (its low 8 bits) is a control
  // character, below 0x20 or 0x7F, becomes a blank, so no field can end a
  // line or forge one.
  static std::wstring FieldText(const std::wstring& text);

protected:
  SocketConnection(const SocketSettings& settings, const StreamFilter& filter);

private:
  // A peer changes its selected port under `mutex`.
  friend class SocketPeer;

  using Streams = std::map<uint32_t, std::shared_ptr<AsyncStream>>;
  using Peers = std::map<uint32_t, std::shared_ptr<SocketPeer>>;

  void Start();
  void MakeClient();
  void OnStatusUpdate(bool open, const std::wstring& remote, const std::wstring& local) const;
  void ArmCheck(bool setExpiry);
  void armCheckHeld(bool setExpiry);  // `mutex` held
  // This link as its client's or server's handler (held weakly by it).
  std::shared_ptr<SocketConnectionHandler> reportTarget();
  // The write step of peer `id`: moves what Send gave the peer (its inbox)
  // behind what it has not yet taken and starts a write of all of it unless
  // one is in flight (that write's end runs this step again). `queuedStep`:
  // the step Send queued, else a write's end. Closes a peer marked
  // overflowing or whose bytes pass the bound.
  void TimedWrite(uint32_t id, bool queuedStep);
  // Starts writing `bytes` to peer `id`; false while an earlier write is in
  // flight; throws when the peer is gone or broken.
  bool SendBytes(uint32_t id, const std::vector<uint8_t>& bytes);
  // Closes peer `id`'s stream for `reason` (logged); its read ends and the
  // link lets the peer go as any peer that left.
  void ClosePeer(uint32_t id, const std::string& reason);
  std::shared_ptr<AsyncStream> GetConnection(uint32_t id) const;
  std::shared_ptr<SocketPeer> GetReader(uint32_t id) const;
  void CheckConnections(const boost::system::error_code& error);
  void ReConnect(const boost::system::error_code& error);
  // Under `mutex`: drops the peers whose stream is gone or closed; returns
  // their IDs.
  std::vector<uint32_t> RemoveClosedConnections(bool notify);
  // Under `mutex`: the buffer file object, made when the host name allows.
  FileBuffer* BufferFile() const;

  const SocketSettings settings;
  boost::asio::io_context& io;

  std::atomic<bool> forwardConfig;
  std::atomic<bool> forwardCommand;
  std::atomic<bool> forwardState;
  std::atomic<bool> forwardProgress;
  std::atomic<uint32_t> forwardSamples;

  std::atomic<bool> stopped{false};

  mutable std::mutex mutex;
  // The client or server; replaced only on the Network thread (reconnect)
  // or by Stop. Made and destroyed outside `mutex`, moved under it.
  std::unique_ptr<tcp_server> server;
  std::unique_ptr<tcp_client> client;
  Streams connections;
  Peers readers;
  // What Send gave each peer since its last write step (the wire's bytes),
  // the peers with a step queued (at most one each), and those whose queue
  // passed the bound, to be closed by their step.
  mutable std::map<uint32_t, std::vector<uint8_t>> inbox;
  mutable std::set<uint32_t> stepQueued;
  mutable std::set<uint32_t> overflowed;
  uint32_t nextConnectionID = 0;
  mutable std::unique_ptr<FileBuffer> fileBuffer;

  // The Network thread only: bytes accepted for a peer and not yet handed
  // to its stream.
  std::map<uint32_t, std::vector<uint8_t>> pendingBytes;

  // The sample columns and the type they were chosen for (`mutex`).
  mutable LogColumns sampleColumns;
  mutable uint32_t appliedSamplingType = 0;

  // Under `mutex`: every use of the timers. Both live on the Network loop
  // and are released by Stop (none afterwards), so a stopped link touches no
  // loop.
  std::unique_ptr<boost::asio::steady_timer> checkTimer;
  std::unique_ptr<boost::asio::steady_timer> reconnectTimer;
};

}  // namespace velmora
