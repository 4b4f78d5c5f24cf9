/*
 * Runs a small HTTPS server on the loopback interface, with certificates made by the openssl
 * command line, so that tests can exercise a client over real TLS. An authority signs a server
 * certificate, and the server loads those files and answers on its own thread, asking the route
 * callback for a reply to each request path. A reply is either bytes to send or a stall, which
 * leaves the client waiting until it gives up. The test thread reads the recorded paths and stall
 * counts under a mutex, and a condition variable wakes it when they change.
 */
#include "LoopbackHttpsServer.h"

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "data/Utils.h"
#include "support/TempDir.h"

namespace velmora::test {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Folds stderr into the captured output so that the exception carries openssl's own message.
void RunOpenssl(const std::string& arguments) {
  int status = 0;
  const std::vector<uint8_t> out = RunCommand("openssl " + arguments + " 2>&1", status);
  if (status != 0) {
    throw std::runtime_error("openssl " + arguments +
                             " failed: " + std::string(out.begin(), out.end()));
  }
}

// Single quotes keep spaces in a path within one argument; the path itself must not contain a
// single quote.
std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace

TestAuthority::TestAuthority(const std::filesystem::path& dir, const std::string& name)
    : dir_(dir), name_(name), certificate_(dir / (name + ".pem")), key_(dir / (name + ".key")) {
  RunOpenssl(
      "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
      " -subj '/CN=" +
      name +
      "' -addext 'basicConstraints=critical,CA:TRUE'"
      " -addext 'keyUsage=critical,keyCertSign,cRLSign' -keyout " +
      Quoted(key_) + " -out " + Quoted(certificate_));
}

// Makes a key and a signing request, then has the authority sign it. File names derive from name,
// so reusing one, or the authority's own, overwrites the earlier files. alternativeNames uses
// openssl's syntax, such as IP:127.0.0.1.
TestAuthority::ServerFiles TestAuthority::Issue(const std::string& name,
                                                const std::string& alternativeNames) const {
  ServerFiles files{dir_ / (name + ".pem"), dir_ / (name + ".key")};
  const auto request = dir_ / (name + ".csr");
  const auto extensions = dir_ / (name + ".ext");
  // The temporary stream closes at the end of this statement, so the file is complete before
  // openssl reads it.
  std::ofstream(extensions) << "subjectAltName=" << alternativeNames
                            << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  RunOpenssl("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=" + name +
             "' -keyout " + Quoted(files.key) + " -out " + Quoted(request));
  RunOpenssl("x509 -req -days 2 -in " + Quoted(request) + " -CA " + Quoted(certificate_) +
             " -CAkey " + Quoted(key_) + " -CAcreateserial -extfile " + Quoted(extensions) +
             " -out " + Quoted(files.certificate));
  return files;
}

HttpsReply HttpResponse(int status, const std::vector<std::string>& headers,
                        const std::string& body, bool withLength) {
  std::string bytes = "HTTP/1.1 " + std::to_string(status) + " Test\r\n";
  for (const std::string& header : headers) bytes += header + "\r\n";
  // A body of "hi" gives Content-Length: 2; without the header, the client finds the end of the
  // body by the connection closing.
  if (withLength) bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  bytes += "Connection: close\r\n\r\n" + body;
  return {bytes, false};
}

// Per-client state, kept alive by the shared pointer that the pending handlers capture.
struct LoopbackHttpsServer::Connection {
  Connection(tcp::socket socket, asio::ssl::context& ssl) : stream(std::move(socket), ssl) {}
  asio::ssl::stream<tcp::socket> stream;
  asio::streambuf request;
  std::string reply;
  char byte = 0;
};

// Port 0 lets the system pick a free port, which is read back for Address.
LoopbackHttpsServer::LoopbackHttpsServer(const TestAuthority::ServerFiles& files, Route route)
    : route_(std::move(route)),
      ssl_(asio::ssl::context::tls_server),
      acceptor_(io_, tcp::endpoint(asio::ip::address_v4::loopback(), 0)) {
  ssl_.use_certificate_chain_file(files.certificate.string());
  ssl_.use_private_key_file(files.key.string(), asio::ssl::context::pem);
  port_ = acceptor_.local_endpoint().port();
  // Queued before the thread starts, since run() returns at once when it has no work.
  Accept();
  thread_ = std::thread([this] {
    utils::nameThisThread(L"https server");
    io_.run();
  });
}

LoopbackHttpsServer::~LoopbackHttpsServer() {
  // Abandons pending operations, so open stalls cannot hold up the join; the thread must end
  // before the members it uses are destroyed.
  io_.stop();
  thread_.join();
}

std::string LoopbackHttpsServer::Address(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpsServer::Paths() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

// Counts stalls since construction, so one that began before the call still counts; returns false
// if the limit passes first.
bool LoopbackHttpsServer::WaitForStalls(size_t count, std::chrono::seconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return stalls_ >= count; });
}

bool LoopbackHttpsServer::WaitForStallsClosed(size_t count, std::chrono::seconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return stallsClosed_ >= count; });
}

void LoopbackHttpsServer::Record(const std::string& path, bool stalled) {
  {
    std::lock_guard lock(mutex_);
    paths_.push_back(path);
    if (stalled) ++stalls_;
  }
  changed_.notify_all();
}

void LoopbackHttpsServer::StallEnded() {
  {
    std::lock_guard lock(mutex_);
    ++stallsClosed_;
  }
  changed_.notify_all();
}

void LoopbackHttpsServer::Accept() {
  acceptor_.async_accept([this](boost::system::error_code error, tcp::socket socket) {
    if (error) return;
    Serve(std::make_shared<Connection>(std::move(socket), ssl_));
    // Each accept takes one client, so it is queued again; after an error the loop ends.
    Accept();
  });
}

// Handshake, the request's head, then the route's reply (or, stalled, a read
// that ends when the client closes).
void LoopbackHttpsServer::Serve(std::shared_ptr<Connection> c) {
  c->stream.async_handshake(asio::ssl::stream_base::server, [this, c](auto error) {
    if (error) return;  // a client that refused the certificate
    asio::async_read_until(c->stream, c->request, "\r\n\r\n", [this, c](auto error, size_t) {
      if (error) return;
      std::istream head(&c->request);
      std::string method, path;
      head >> method >> path;
      // Runs on the server thread, so state the route shares with the test needs its own
      // synchronization.
      const HttpsReply reply = route_(path);
      // Recorded before anything is sent, so a client holding its reply will find its path in
      // Paths().
      Record(path, reply.stall);
      if (reply.stall) {
        // The outcome is ignored because the client closing normally surfaces as an error here.
        asio::async_read(c->stream, asio::buffer(&c->byte, 1),
                         [this, c](auto, size_t) { StallEnded(); });
        return;
      }
      // async_write does not copy the bytes, so they move to the connection, which outlives this
      // handler's local reply.
      c->reply = reply.bytes;
      asio::async_write(c->stream, asio::buffer(c->reply), [c](auto error, size_t) {
        if (error) return;
        // close_notify, so that a body without a length ends cleanly.
        c->stream.async_shutdown([c](auto) {});
      });
    });
  });
}

}  // namespace velmora::test
