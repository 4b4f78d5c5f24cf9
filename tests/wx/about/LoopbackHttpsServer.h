#pragma once
// An HTTPS server on the loopback address for the update check's tests
// (Boost.Asio over OpenSSL), with the test authority whose certificates it
// serves, made by the openssl command in a test's own directory.
//
// The server answers each request with what the test's route gives for its
// path; a stalled route answers nothing and holds the connection until the
// client closes it. It runs on one thread of its own, "https server", from
// construction to destruction; the recorded paths and the stall count are
// guarded by one lock, which no callback holds.

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::test {

// A certificate authority and server certificates it signed, as PEM files.
class TestAuthority {
public:
  // Makes the authority's key and certificate in `dir` (named `name`).
  TestAuthority(const std::filesystem::path& dir, const std::string& name);
  // The authority's certificate: the CA file a client trusts.
  const std::filesystem::path& CertificateFile() const { return certificate_; }
  struct ServerFiles {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };
  // A server certificate for the subject alternative names given
  // ("IP:127.0.0.1", "DNS:localhost").
  ServerFiles Issue(const std::string& name, const std::string& alternativeNames) const;

private:
  std::filesystem::path dir_;
  std::string name_;
  std::filesystem::path certificate_;
  std::filesystem::path key_;
};

struct HttpsReply {
  std::string bytes;   // the whole response, status line first
  bool stall = false;  // answer nothing
};
// A response with the status, the extra header lines ("Location: ...") and
// the body; Content-Length only when withLength, else the end of the body
// is the end of the connection.
HttpsReply HttpResponse(int status, const std::vector<std::string>& headers,
                        const std::string& body, bool withLength = true);

class LoopbackHttpsServer {
public:
  using Route = std::function<HttpsReply(const std::string& path)>;
  LoopbackHttpsServer(const TestAuthority::ServerFiles& files, Route route);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  uint16_t Port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by the path.
  std::string Address(const std::string& path) const;
  // The paths requested so far, in order.
  std::vector<std::string> Paths() const;
  // Waits until `count` requests have stalled (true), or the time limit
  // passes (a watchdog, not a pace).
  bool WaitForStalls(size_t count, std::chrono::seconds limit = std::chrono::seconds(30)) const;
  // Waits until `count` stalled connections were closed by their clients.
  bool WaitForStallsClosed(size_t count,
                           std::chrono::seconds limit = std::chrono::seconds(30)) const;

private:
  struct Connection;
  void Accept();
  void Serve(std::shared_ptr<Connection> connection);
  void Record(const std::string& path, bool stalled);
  void StallEnded();

  Route route_;
  boost::asio::ssl::context ssl_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> paths_;
  size_t stalls_ = 0;
  size_t stallsClosed_ = 0;
  std::thread thread_;
};

}  // namespace velmora::test
