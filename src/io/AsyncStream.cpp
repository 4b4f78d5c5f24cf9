#include "io/AsyncStream.h"

#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/write.hpp>
#include <cerrno>
#include <source_location>
#include <stdexcept>
#include <system_error>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

// ---- AsyncStream ----

AsyncStream::~AsyncStream() = default;

std::wstring AsyncStream::GetRemoteName() {
  std::lock_guard<std::mutex> guard(ioMutex);
  return remoteName;
}

std::wstring AsyncStream::GetLocalName() {
  std::lock_guard<std::mutex> guard(ioMutex);
  return localName;
}

// ---- TypedStream ----

template <class IoObject>
bool TypedStream<IoObject>::isOpen() {
  std::lock_guard<std::mutex> guard(ioMutex);
  return stream.is_open();
}

template <class IoObject>
bool TypedStream<IoObject>::read(const StreamCallback& callback, size_t size) {
  const char* refused = nullptr;
  {
    std::lock_guard<std::mutex> io(ioMutex);
    if (stopped) {
      refused = "stopped";
    } else if (!stream.is_open()) {
      refused = "closed";
    } else if (reading) {
      return false;  // the read in flight is not disturbed
    } else {
      // Before anything changes: a stream without owner throws bad_weak_ptr here.
      std::shared_ptr<AsyncStream> self = shared_from_this();
      reading = true;
      readBuffer.resize(size);
      try {
        stream.async_read_some(
            boost::asio::buffer(readBuffer),
            [self, callback](const boost::system::error_code& error, size_t count) {
              self->handle_read(callback, error, count);
            });
      } catch (...) {
        reading = false;
        throw;
      }
      return true;
    }
  }
  // The peer's name takes the lock again (a TCP stream asks its socket).
  throw std::runtime_error(std::string("TypedStream::read Connection is ") + refused +
                           ", peer=" + utils::wstr2str(GetRemoteName()));
}

template <class IoObject>
void TypedStream<IoObject>::handle_read(const StreamCallback& callback,
                                        const boost::system::error_code& error, size_t count) {
  readBuffer.resize(std::min(count, readBuffer.size()));
  deliveredBuffer.swap(readBuffer);
  // Cleared before the callback so that it may start the next read.
  reading = false;
  if (error) {
    VM_LOG(0, "AsyncStream::handle_read error: " << error.message());
  }
  safe_callback(callback, deliveredBuffer, error);
}

template <class IoObject>
bool TypedStream<IoObject>::write(const StreamCallback& callback, const Bytes& data) {
  std::lock_guard<std::mutex> io(ioMutex);
  if (stopped) {
    throw std::runtime_error("TypedStream::write Connection is stopped");
  }
  if (!stream.is_open()) {
    throw std::runtime_error("TypedStream::write Connection is closed");
  }
  if (writing) {
    return false;
  }
  std::shared_ptr<AsyncStream> self = shared_from_this();
  writing = true;
  writeBuffer = data;
  try {
    boost::asio::async_write(
        stream, boost::asio::buffer(writeBuffer),
        [self, callback](const boost::system::error_code& error, size_t count) {
          self->handle_write(callback, error, count);
        });
  } catch (...) {
    writing = false;
    throw;
  }
  return true;
}

template <class IoObject>
void TypedStream<IoObject>::handle_write(const StreamCallback& callback,
                                         const boost::system::error_code& error, size_t) {
  if (!error) {
    writing = false;
    // A successful write calls only the owner's hand-over to its next one.
    if (written) {
      try {
        written();
      } catch (const std::exception& e) {
        // The event loop must keep running for the other streams and timers.
        VM_LOG(0, "AsyncStream::handle_write next write: " << e);
      }
    }
    return;
  }
  writeBuffer.clear();
  writing = false;
  VM_LOG(0, "AsyncStream::handle_write error: " << error.message());
  // The stream's buffer may be refilled by the next write as soon as the
  // flag is clear, so the callback gets an empty vector of its own.
  const Bytes none;
  safe_callback(callback, none, error);
}

template <class IoObject>
void TypedStream<IoObject>::safe_callback(const StreamCallback& callback, const Bytes& bytes,
                                          const boost::system::error_code& error) {
  if (callback.empty()) {
    return;
  }
  try {
    callback(bytes, error);
  } catch (const std::exception& e) {
    // The event loop must keep running for the other streams and timers.
    VM_LOG(0, "serial_AsyncStream:safe_callback exception: " << e.what()
                                                             << " error=" << error.message());
  }
}

template class TypedStream<boost::asio::serial_port>;
template class TypedStream<boost::asio::ip::tcp::socket>;

// ---- serial_AsyncStream ----

namespace {

// Holds the port for this process alone: TIOCEXCL (unprivileged openers get
// EBUSY) and an exclusive flock (refused to anyone else who asks for it,
// privileged or not). Returns the error of the step that failed.
std::error_code lockPort(int fd) {
  if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY && errno != EINVAL) {
    return std::error_code(errno, std::system_category());
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    return std::error_code(errno, std::system_category());
  }
  return {};
}

}  // namespace

serial_AsyncStream::serial_AsyncStream(boost::asio::io_context& io, const SerialSettings& settings)
    : TypedStream<boost::asio::serial_port>(io), device(settings.device) {
  try {
    std::string failure;
    {
      std::lock_guard<std::mutex> guard(ioMutex);
      boost::system::error_code error;
      stream.open(utils::wstr2str(device), error);
      if (error) {
        failure = error.message();
      } else if (const std::error_code held = lockPort(stream.native_handle())) {
        failure = held.message();
        boost::system::error_code ignored;
        stream.close(ignored);
      }
    }
    if (!failure.empty()) {
      VM_LOG(0, "serial_AsyncStream: open failed: " << failure);
      throw std::runtime_error(failure);
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "serial_AsyncStream: exception: " << e.what());
    throw;
  }
  setOptions(settings);
}

serial_AsyncStream::~serial_AsyncStream() { stopStream(); }

std::wstring serial_AsyncStream::GetRemoteName() { return L"serial"; }

std::wstring serial_AsyncStream::GetLocalName() { return device; }

void serial_AsyncStream::setOptions(const SerialSettings& settings) {
  if (!isOpen()) {
    throw std::runtime_error("setOptions Connection is closed");
  }
  using base = boost::asio::serial_port_base;
  const std::source_location here = std::source_location::current();
  std::lock_guard<std::mutex> guard(ioMutex);
  // Each option on its own: a driver that refuses one still gets the others.
  const auto set = [this, &here](const char* prefix, const auto& option) {
    try {
      stream.set_option(option);
    } catch (const std::exception& e) {
      VM_LOG_AT(here, 0, prefix << e.what());
    }
  };
  set("setting baud_rate: ", base::baud_rate(settings.baudrate));
  set("setting flow_control: ",
      base::flow_control(settings.flowControl != FlowControl::None ? base::flow_control::hardware
                                                                   : base::flow_control::none));
  set("setting parity: ", base::parity(base::parity::none));
  set("setting stop_bits: ", base::stop_bits(base::stop_bits::one));
  set("setting character_size: ", base::character_size(8));
}

void serial_AsyncStream::stop() { stopStream(); }

void serial_AsyncStream::stopStream() {
  // A read or write start in progress finishes first; one that comes later
  // finds the stream stopped.
  std::lock_guard<std::mutex> io(ioMutex);
  if (!stopped && stream.is_open()) {
    try {
      stream.close();
    } catch (const std::exception& e) {
      VM_LOG(0, "serial_AsyncStream:stop exception: " << e.what());
    }
  }
  stopped = true;
}

// ---- tcp_AsyncStream ----

tcp_AsyncStream::tcp_AsyncStream(boost::asio::io_context& io)
    : TypedStream<boost::asio::ip::tcp::socket>(io) {}

tcp_AsyncStream::~tcp_AsyncStream() {
  try {
    stopStream();
  } catch (const std::exception& e) {
    // A destructor must not throw; the socket goes with the stream anyway.
    VM_LOG(0, "tcp_AsyncStream: stop failed: " << e.what());
  }
}

std::wstring tcp_AsyncStream::EndpointText(const boost::asio::ip::tcp::endpoint& endpoint) {
  return utils::str2wstr(endpoint.address().to_string() + ":" + std::to_string(endpoint.port()));
}

std::wstring tcp_AsyncStream::GetRemoteName() {
  std::lock_guard<std::mutex> guard(ioMutex);
  boost::system::error_code error;
  const auto endpoint = stream.remote_endpoint(error);
  if (!error) {
    remoteName = EndpointText(endpoint);
  }
  return remoteName;
}

std::wstring tcp_AsyncStream::GetLocalName() {
  std::lock_guard<std::mutex> guard(ioMutex);
  boost::system::error_code error;
  const auto endpoint = stream.local_endpoint(error);
  if (!error) {
    localName = EndpointText(endpoint);
  }
  return localName;
}

void tcp_AsyncStream::stop() { stopStream(); }

void tcp_AsyncStream::stopStream() {
  boost::system::error_code error;
  {
    std::lock_guard<std::mutex> io(ioMutex);
    if (stopped) {
      return;
    }
    stopped = true;
    stream.close(error);
  }
  if (error) {
    throw boost::system::system_error(error);
  }
}

void tcp_AsyncStream::connect(const std::shared_ptr<ConnectTarget>& target,
                              boost::asio::io_context& io, const std::wstring& host,
                              const std::wstring& port) {
  std::vector<boost::asio::ip::tcp::endpoint> addresses;
  try {
    boost::asio::ip::tcp::resolver resolver(io);
    for (const auto& entry : resolver.resolve(utils::wstr2str(host), utils::wstr2str(port))) {
      addresses.push_back(entry.endpoint());
    }
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp_AsyncStream: exception: " << e);
    throw;
  }
  connect(target, std::move(addresses));
}

void tcp_AsyncStream::connect(const std::shared_ptr<ConnectTarget>& target,
                              std::vector<boost::asio::ip::tcp::endpoint> addresses) {
  try {
    if (addresses.empty()) {
      throw std::runtime_error("no address to connect to");
    }
    auto shared =
        std::make_shared<const std::vector<boost::asio::ip::tcp::endpoint>>(std::move(addresses));
    std::lock_guard<std::mutex> io(ioMutex);
    connectTo(shared, 0, target);
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp_AsyncStream: exception: " << e);
    throw;
  }
}

void tcp_AsyncStream::connectTo(const Addresses& addresses, size_t index,
                                const std::shared_ptr<ConnectTarget>& target) {
  auto self = std::static_pointer_cast<tcp_AsyncStream>(shared_from_this());
  stream.async_connect((*addresses)[index],
                       [self, addresses, index, target](const boost::system::error_code& error) {
                         self->handle_connect(error, addresses, index + 1, target);
                       });
}

void tcp_AsyncStream::handle_connect(const boost::system::error_code& error,
                                     const Addresses& addresses, size_t next,
                                     const std::shared_ptr<ConnectTarget>& target) {
  // A client stopped meanwhile has closed the socket: nobody waits for the
  // result, and the next address must not be tried.
  if (target->Withdrawn() || stopped) {
    return;
  }
  if (error) {
    if (next < addresses->size()) {
      std::lock_guard<std::mutex> io(ioMutex);
      // Asked again under the lock the stop holds: a stop that came since the
      // test above must not see the socket opened again.
      if (stopped) {
        return;
      }
      boost::system::error_code ignored;
      stream.close(ignored);
      connectTo(addresses, next, target);
      return;
    }
    VM_LOG(0, "tcp_AsyncStream: handle_connect failed: " << error.message());
    stop();
    target->Report(shared_from_this());
    return;
  }
  VM_LOG(1, "tcp_AsyncStream: handle_connect setting TCP options");
  {
    std::lock_guard<std::mutex> io(ioMutex);
    if (stopped) {
      return;  // closed since the test above: the options would throw
    }
    stream.set_option(boost::asio::ip::tcp::no_delay(true));
    stream.set_option(boost::asio::socket_base::keep_alive(true));
  }
  // Learn the names while the socket is connected: they stay readable after
  // it closes.
  GetRemoteName();
  GetLocalName();
  VM_LOG(1, "tcp_AsyncStream: handle_connect ok");
  target->Report(shared_from_this());
}

// ---- ConnectTarget ----

bool ConnectTarget::Report(const std::shared_ptr<AsyncStream>& stream,
                           const std::function<void()>& afterwards) {
  // Declared before the guard: a last reference of the handler ends only
  // after its lock is let go.
  const std::shared_ptr<SocketConnectionHandler> owner = handler.lock();
  if (!owner) {
    return false;
  }
  std::lock_guard<std::mutex> guard(lock);
  if (withdrawn) {
    return false;
  }
  owner->OnConnection(stream);
  if (afterwards) {
    afterwards();
  }
  return true;
}

void ConnectTarget::Withdraw() {
  std::lock_guard<std::mutex> guard(lock);
  withdrawn = true;
}

// ---- tcp_client ----

tcp_client::tcp_client(const std::shared_ptr<SocketConnectionHandler>& handler,
                       boost::asio::io_context& io, const std::wstring& host, uint16_t port)
    : target(std::make_shared<ConnectTarget>(handler)) {
  try {
    connect(io, host, std::to_wstring(port));
  } catch (const std::exception& e) {
    // Every failure ends in a report: the owner waits for exactly one.
    VM_LOG(0, "tcp_client: connect error: " << e);
    target->Report(nullptr);
  }
}

tcp_client::~tcp_client() {
  try {
    stop();
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp_client: stop failed: " << e);
  }
}

void tcp_client::connect(boost::asio::io_context& io, const std::wstring& host,
                         const std::wstring& port) {
  try {
    auto created = std::make_shared<tcp_AsyncStream>(io);
    created->connect(target, io, host, port);
    stream = created;
  } catch (const std::exception& e) {
    VM_LOG(0, "tcp_client: not connected: " << e);
    stream.reset();
  }
  if (!stream) {
    VM_LOG(1, "tcp_client: AsyncStream is nullptr");
    target->Report(nullptr);
  } else {
    VM_LOG(1, "tcp_client: AsyncStream is created");
  }
}

void tcp_client::stop() {
  // First the handler goes (a report running on the loop finishes first), so
  // the connect completion finds nobody to tell.
  target->Withdraw();
  if (!stream) {
    return;
  }
  auto held = std::move(stream);
  stream.reset();
  held->stop();
  VM_LOG_AT(std::source_location::current(), 0, "tcp_client: client stopped");
}

// ---- tcp_server ----

struct tcp_server::Shared {
  Shared(const std::shared_ptr<SocketConnectionHandler>& handler, boost::asio::io_context& context)
      : target(std::make_shared<ConnectTarget>(handler)), io(context), acceptor(context) {}

  std::shared_ptr<ConnectTarget> target;
  boost::asio::io_context& io;
  // Armed by the constructor, then only inside a report the target lets
  // through (under the handler's report lock), and closed once the target is
  // withdrawn: that lock keeps the loop's arming and the destructor's close
  // apart.
  boost::asio::ip::tcp::acceptor acceptor;
};

tcp_server::tcp_server(const std::shared_ptr<SocketConnectionHandler>& handler,
                       boost::asio::io_context& io, uint16_t port, const std::wstring& bindAddress)
    : shared(std::make_shared<Shared>(handler, io)) {
  using boost::asio::ip::tcp;
  // Loopback unless the user chose otherwise: a listening console must not
  // be reachable from the network by accident.
  const auto address = bindAddress.empty()
                           ? boost::asio::ip::address(boost::asio::ip::address_v4::loopback())
                           : boost::asio::ip::make_address(utils::wstr2str(bindAddress));
  const tcp::endpoint endpoint(address, port);
  // Nothing else sees the acceptor before the first accept is armed.
  shared->acceptor.open(endpoint.protocol());
  shared->acceptor.set_option(tcp::acceptor::reuse_address(true));
  if (address.is_v6() && address.is_unspecified()) {
    // "::" means every interface: IPv4 clients too, whatever the default.
    shared->acceptor.set_option(boost::asio::ip::v6_only(false));
  }
  shared->acceptor.bind(endpoint);
  shared->acceptor.listen(boost::asio::socket_base::max_listen_connections);
  boost::system::error_code error;
  const auto bound = shared->acceptor.local_endpoint(error);
  localPort = error ? 0 : bound.port();
  start_accept(shared);
}

tcp_server::~tcp_server() {
  // Waits for a report in progress and the accept it arms; afterwards no
  // completion touches the acceptor.
  shared->target->Withdraw();
  boost::system::error_code ignored;
  shared->acceptor.close(ignored);
}

uint16_t tcp_server::LocalPort() const { return localPort; }

void tcp_server::start_accept(const std::shared_ptr<Shared>& shared) {
  std::shared_ptr<tcp_AsyncStream> stream;
  try {
    stream = std::make_shared<tcp_AsyncStream>(shared->io);
  } catch (const std::exception& e) {
    // No accept without a stream: the server stops accepting (it keeps its
    // socket; the owner sees the peers it has).
    VM_LOG(0, "start tcp accept AsyncStream error: " << e);
    return;
  }
  auto lockIo = stream->lockIo();
  shared->acceptor.async_accept(stream->socket(),
                                [shared, stream](const boost::system::error_code& error) {
                                  handle_accept(shared, stream, error);
                                });
}

void tcp_server::handle_accept(const std::shared_ptr<Shared>& shared,
                               std::shared_ptr<tcp_AsyncStream> stream,
                               const boost::system::error_code& error) {
  if (error == boost::asio::error::operation_aborted) {
    VM_LOG(0, "tcp_server: server stopped");
    return;
  }
  if (!error) {
    VM_LOG(1, "tcp_server: handle_accept from " << stream->GetRemoteName());
    try {
      auto lockIo = stream->lockIo();
      stream->socket().set_option(boost::asio::ip::tcp::no_delay(true));
      stream->socket().set_option(boost::asio::socket_base::keep_alive(true));
    } catch (const std::exception& e) {
      // The peer may already have gone; its first read will say so.
      VM_LOG(0, "tcp_server: setting TCP options failed: " << e);
    }
    stream->GetLocalName();
    VM_LOG(1, "tcp_server: new tcp AsyncStream accepted");
  } else {
    VM_LOG(0, "tcp_server: handle_accept error " << error.message());
    stream.reset();
  }
  // A server destroyed after this accept completed withdrew its handler:
  // the stream goes with the completion and no accept is armed again. The
  // next accept is armed inside the report, so a destructor that withdraws
  // meanwhile waits for it before closing the acceptor.
  if (!shared->target->Report(stream, [&shared] { start_accept(shared); })) {
    VM_LOG(0, "tcp_server: server stopped");
    if (stream) {
      try {
        stream->stop();
      } catch (const std::exception& e) {
        // Only a failing close throws; the stream goes with this completion.
        VM_LOG(1, "tcp_server: stop failed: " << e);
      }
    }
    return;
  }
}

}  // namespace velmora
