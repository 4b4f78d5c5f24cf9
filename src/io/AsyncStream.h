#pragma once
// Asynchronous byte streams: one uniform object for a serial port or a TCP
// connection. A stream starts at most one read and one write at a time and
// completes them on the event loop of the I/O thread whose context it was
// made with; each completion goes to a member function of the link that
// started the operation, through a guard that logs the callback's standard
// exceptions so the loop keeps running.
//
// The streams never interpret the bytes and never start a read by
// themselves: the owner starts the next read, normally from its read
// callback. There is no write queue: a caller whose write is refused (one is
// still in flight) keeps its bytes and offers them again later, at the
// latest when the stream tells it the write ended (OnWritten).
//
// Ownership: a stream is owned by a shared pointer; every operation in
// flight holds the stream and the owner, so both live until the completion
// has run. Starting an operation on a stream that no shared pointer owns
// throws std::bad_weak_ptr.
//
// Threads and locks: `read`, `write` and `stop` may be called from any
// thread. Each stream has one lock, `ioMutex`, a leaf: it guards every use
// of the I/O object outside the event loop (opening, the open test, the
// start of a read or a write, the stop, endpoint queries) and the names. It
// is held only for such a short step, never across a wait or a callback, so
// a start that meets another start or a stop waits for it and then sees its
// result (an operation in flight, a stopped stream). Completions never take
// it.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "dll/SerialSettings.h"

namespace velmora {

// The target of a completion: the owner, kept alive by the operation in
// flight, and the member function called on it with the bytes and the error.
// The bytes are the stream's own buffer, valid only during the call.
class StreamCallback {
public:
  using Bytes = std::vector<uint8_t>;

  StreamCallback() = default;
  // `member` may be a member of a base of Owner (a console passes itself and
  // a member of SocketPeer). Its result is ignored.
  template <class Owner, class Base, class Result>
    requires std::is_base_of_v<Base, Owner>
  StreamCallback(std::shared_ptr<Owner> owner,
                 Result (Base::*member)(const Bytes&, const boost::system::error_code&))
      : owner_(owner),
        call_([raw = static_cast<Base*>(owner.get()), member](
                  const Bytes& bytes, const boost::system::error_code& error) {
          (raw->*member)(bytes, error);
        }) {}

  // No owner: the completion calls nothing.
  bool empty() const { return !owner_ || !call_; }
  void operator()(const Bytes& bytes, const boost::system::error_code& error) const {
    call_(bytes, error);
  }

private:
  std::shared_ptr<void> owner_;
  std::function<void(const Bytes&, const boost::system::error_code&)> call_;
};

class AsyncStream : public std::enable_shared_from_this<AsyncStream> {
public:
  using Bytes = std::vector<uint8_t>;

  virtual ~AsyncStream();
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;

  // Starts writing all of `data` (copied). True when started, false when a
  // write is still in flight (nothing else happens). Throws
  // std::runtime_error when the stream is stopped or not open. A successful
  // write calls nothing; a failed one calls `callback` with no bytes and the
  // error.
  virtual bool write(const StreamCallback& callback, const Bytes& data) = 0;
  // Starts one read of at most `size` bytes; its completion calls `callback`
  // with the bytes received and the error. False when a read is in flight;
  // throws like `write`.
  virtual bool read(const StreamCallback& callback, size_t size) = 0;
  // Completions, on the event loop.
  virtual void handle_write(const StreamCallback& callback, const boost::system::error_code& error,
                            size_t count) = 0;
  virtual void handle_read(const StreamCallback& callback, const boost::system::error_code& error,
                           size_t count) = 0;
  // The last text learned for the far and near end.
  virtual std::wstring GetRemoteName();
  virtual std::wstring GetLocalName();
  virtual bool isOpen() = 0;
  // Closes the port or socket once and marks the stream stopped for good;
  // operations in flight complete with the operation-aborted error.
  virtual void stop() = 0;

  // Called on the event loop after every write that ended well, once the
  // write in flight is cleared, so the owner can start its next write at
  // once. Set it before the stream's first write.
  void OnWritten(std::function<void()> handler) { written = std::move(handler); }

  bool isReading() const { return reading.load(); }
  bool isWriting() const { return writing.load(); }
  bool isStopped() const { return stopped.load(); }

protected:
  AsyncStream() = default;

  // The names as last learned; ioMutex held.
  std::wstring remoteName;
  std::wstring localName;

  // The stream's one lock (see above).
  std::mutex ioMutex;
  // Set when an operation starts, cleared by its completion before the
  // callback runs; tested by starters on other threads.
  std::atomic<bool> writing{false};
  std::atomic<bool> reading{false};
  std::atomic<bool> stopped{false};
  // Target of the read in flight. The completion hands the received bytes on
  // in `deliveredBuffer` (the two swap), so a read started from the callback
  // or from another thread never writes into the bytes being delivered; both
  // keep their storage from read to read.
  Bytes readBuffer;
  Bytes deliveredBuffer;
  // The stream's own copy of the bytes being written.
  Bytes writeBuffer;
  // See OnWritten; the event loop alone calls it.
  std::function<void()> written;
};

// The read, write and completion logic over one Boost.Asio I/O object
// (serial port or TCP socket); the open test and stop stay with the stream.
template <class IoObject>
class TypedStream : public AsyncStream {
public:
  bool write(const StreamCallback& callback, const Bytes& data) override;
  bool read(const StreamCallback& callback, size_t size) override;
  void handle_write(const StreamCallback& callback, const boost::system::error_code& error,
                    size_t count) override;
  void handle_read(const StreamCallback& callback, const boost::system::error_code& error,
                   size_t count) override;
  bool isOpen() override;

protected:
  explicit TypedStream(boost::asio::io_context& io) : stream(io) {}
  // Calls `callback` unless it has no owner; a standard exception from it is
  // logged and absorbed.
  void safe_callback(const StreamCallback& callback, const Bytes& bytes,
                     const boost::system::error_code& error);

  IoObject stream;  // ioMutex outside the event loop
};

extern template class TypedStream<boost::asio::serial_port>;
extern template class TypedStream<boost::asio::ip::tcp::socket>;

// A serial port, opened from SerialSettings at construction. The port is
// put in raw mode (by the Asio port) and held exclusively: TIOCEXCL refuses
// further opens by unprivileged processes, and an exclusive flock refuses
// them to every process that asks for the same lock, so a port in use
// fails to open with the system's text for the error.
class serial_AsyncStream : public TypedStream<boost::asio::serial_port> {
public:
  // Opens `settings.device` and applies the line options; throws
  // std::runtime_error with the system's text when the port cannot be
  // opened. Make it with std::make_shared.
  serial_AsyncStream(boost::asio::io_context& io, const SerialSettings& settings);
  ~serial_AsyncStream() override;

  // "serial".
  std::wstring GetRemoteName() override;
  // The device name as configured.
  std::wstring GetLocalName() override;
  void stop() override;
  // Baud rate and flow control from the settings, no parity, one stop bit,
  // 8 data bits; each option that fails is logged and the rest still set.
  // Throws "setOptions Connection is closed" when the port is not open.
  void setOptions(const SerialSettings& settings);

private:
  void stopStream();

  const std::wstring device;
};

class SocketConnectionHandler;
struct ConnectTarget;

// A TCP connection; constructed unconnected (the TCP client and server
// connect it or accept into it).
class tcp_AsyncStream : public TypedStream<boost::asio::ip::tcp::socket> {
public:
  explicit tcp_AsyncStream(boost::asio::io_context& io);
  ~tcp_AsyncStream() override;

  // Resolves host and port on the calling thread (any family) and starts
  // connecting to the first address; each failing address is followed by the
  // next. The result goes to `target` on the event loop: the open stream, or
  // the stopped one once every address failed. Throws (and logs) when the
  // name does not resolve or the connect cannot be started.
  void connect(const std::shared_ptr<ConnectTarget>& target, boost::asio::io_context& io,
               const std::wstring& host, const std::wstring& port);
  // The same over addresses already known, tried in order (none: throws).
  void connect(const std::shared_ptr<ConnectTarget>& target,
               std::vector<boost::asio::ip::tcp::endpoint> addresses);

  // "address:port" of the peer (IPv6 without brackets); the last text
  // learned once the socket is closed, empty when never learned.
  std::wstring GetRemoteName() override;
  std::wstring GetLocalName() override;
  // Closes the socket once; a stop that finds the stream stopped (by another
  // thread a moment ago or long before) does nothing. A failing close throws
  // boost::system::system_error.
  void stop() override;

  // The socket, for the TCP client and server to connect or accept into;
  // use it under `lockIo`.
  boost::asio::ip::tcp::socket& socket() { return stream; }
  std::unique_lock<std::mutex> lockIo() { return std::unique_lock<std::mutex>(ioMutex); }

  // "address:port" as the streams write an endpoint.
  static std::wstring EndpointText(const boost::asio::ip::tcp::endpoint& endpoint);

private:
  void stopStream();
  using Addresses = std::shared_ptr<const std::vector<boost::asio::ip::tcp::endpoint>>;
  // Starts connecting to addresses[index]; under ioMutex.
  void connectTo(const Addresses& addresses, size_t index,
                 const std::shared_ptr<ConnectTarget>& target);
  void handle_connect(const boost::system::error_code& error, const Addresses& addresses,
                      size_t next, const std::shared_ptr<ConnectTarget>& target);
};

// The owner of a TCP client or server: told of every connected, accepted or
// failed connection. Its reports and its client's or server's withdrawal
// meet at the handler's own lock (ReportLock), which its report handling
// takes anyway: one lock, not a second one beside it.
class SocketConnectionHandler {
public:
  // An open stream, a stopped one (every address failed) or none (it could
  // not be created or started, or an accept failed). Runs under
  // ReportLock(), so it must not take that lock again.
  virtual void OnConnection(std::shared_ptr<AsyncStream> stream) = 0;
  // The lock every report holds while OnConnection runs.
  virtual std::mutex& ReportLock() = 0;

protected:
  ~SocketConnectionHandler() = default;
};

// Where a connect or accept completion reports: the handler, until its
// client or server withdraws it. Withdrawing takes the handler's report lock,
// so it waits for a report in progress, and once the client or server is gone
// no late completion reaches its owner. The handler is held weakly: a
// completion that outlives its handler finds nobody and touches none of its
// state, and a report holds the handler until its lock is let go, so a last
// reference that ends in the report ends after it.
struct ConnectTarget {
  explicit ConnectTarget(const std::shared_ptr<SocketConnectionHandler>& owner)
      : handler(owner), lock(owner->ReportLock()) {}
  // Calls the handler, then `afterwards` (the server arms its next accept
  // there), both under the handler's report lock, unless withdrawn or the
  // handler is gone; false then. `afterwards` takes no lock but a new
  // stream's.
  bool Report(const std::shared_ptr<AsyncStream>& stream,
              const std::function<void()>& afterwards = {});
  // Called by the client or server while its handler lives (its owner).
  void Withdraw();
  // A look without the lock; Report asks again under it.
  bool Withdrawn() const { return withdrawn.load(); }

private:
  const std::weak_ptr<SocketConnectionHandler> handler;
  std::mutex& lock;                    // the handler's report lock
  std::atomic<bool> withdrawn{false};  // set under `lock`
};

// One outgoing connection attempt to host:port (every resolved address in
// turn); never retries. Exactly one report reaches the handler: an empty
// pointer before the constructor returns when the attempt cannot start, else
// the stream on the event loop.
class tcp_client {
public:
  tcp_client(const std::shared_ptr<SocketConnectionHandler>& handler, boost::asio::io_context& io,
             const std::wstring& host, uint16_t port);
  ~tcp_client();
  tcp_client(const tcp_client&) = delete;
  tcp_client& operator=(const tcp_client&) = delete;

  // Withdraws the handler (waiting for a report in progress on the event
  // loop), then stops and releases the stream.
  void stop();

private:
  void connect(boost::asio::io_context& io, const std::wstring& host, const std::wstring& port);

  std::shared_ptr<ConnectTarget> target;
  std::shared_ptr<tcp_AsyncStream> stream;
};

// Accepts any number of connections on one address and port, one accept
// outstanding at a time, each stream handed to the handler on the event loop.
class tcp_server {
public:
  // Listens on `bindAddress` (an address literal; empty: 127.0.0.1).
  // "::" listens on IPv6 and IPv4 alike. Throws boost::system::system_error
  // when the socket cannot be opened, bound or put to listening, and
  // std::invalid_argument for an address that is no literal.
  tcp_server(const std::shared_ptr<SocketConnectionHandler>& handler, boost::asio::io_context& io,
             uint16_t port, const std::wstring& bindAddress = L"");
  // Closes the listening socket; the outstanding accept ends with
  // operation-aborted and no completion reaches the handler afterwards.
  ~tcp_server();
  tcp_server(const tcp_server&) = delete;
  tcp_server& operator=(const tcp_server&) = delete;

  // The port actually listened on (the one chosen when 0 was asked for).
  uint16_t LocalPort() const;

private:
  struct Shared;
  static void start_accept(const std::shared_ptr<Shared>& shared);
  static void handle_accept(const std::shared_ptr<Shared>& shared,
                            std::shared_ptr<tcp_AsyncStream> stream,
                            const boost::system::error_code& error);

  std::shared_ptr<Shared> shared;
  uint16_t localPort = 0;  // fixed once listening
};

}  // namespace velmora
