#pragma once
// The external byte pipe link (connection type 2): a host program carries the
// bytes over a channel of its own. The host supplies the writer
// (ExternalConnWriter, in the settings), which gets one finished version 4
// serial frame per call, zero-padded to paddingMultiple; the link supplies
// the reader (MyExternalConnReader, stored in its own copy of the settings,
// where ConnectionHandler::GetSettings finds it), into which the host pushes
// what it receives, in order. Between the two the link behaves like the
// serial port link.
//
// Host side, in short: ConnectionSettings whose link is ExternalConnSettings
// carrying a name and the writer; AddConnection; take the reader from
// GetSettings(name).Link<ExternalConnSettings>().reader; call Read with
// every run of received bytes.
//
// Threads: Read (and all of the receive road) runs on the host's thread;
// WriteMessage on the sender's thread (a registry caller, the "Serial"
// thread, a transport handler's tick on "Serial", or the host's thread
// inside Read).
// Locks: lifeMutex (Connect, Disconnect) before stopMutex; the reader's lock
// before stopMutex (a Read); stopMutex before the
// connection's locks; writerMutex last, held only around the host's
// Write. A running Disconnect is seen by WriteMessage through a flag, so a
// reply written from inside Read goes out while the receive road holds
// stopMutex.
//
// The writer and the reader stay across a reopen (a keep-alive or read-error
// reconnect writes again); a link closed for good releases both.

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "io/Link.h"
#include "io/headers/SerialReceiveLoop.h"

namespace velmora {

class ExternalConnHandler;

class MyExternalConnReader : public ExternalConnReader {
public:
  MyExternalConnReader() = default;
  // Hands the bytes to the link, when it still lives; nothing otherwise.
  void Read(const std::vector<uint8_t>& bytes) override;
  // `link` holds the link's connection.
  void Bind(std::weak_ptr<ExternalConnHandler> link);
  void Detach();

private:
  std::mutex readerMutex;  // around every hand-over, so Reads follow one another
  std::weak_ptr<ExternalConnHandler> link;
};

class ExternalConnHandler : public Link {
public:
  // The first Connect follows 50 ms after Start.
  explicit ExternalConnHandler(const ConnectionSettings& settings);
  ~ExternalConnHandler() override;

  void Disconnect(bool notify) override;
  // Binds node validation and reports "opened"; it cannot fail.
  void Connect(bool firstAttempt) override;
  // Takes the whole record, writer and reader included; reopens nothing.
  bool UpdateSettings(const ConnectionSettings& settings) override;
  bool HandleIncoming(const std::vector<uint8_t>& bytes,
                      const boost::system::error_code& error) override;
  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override;

  // The reader this link made.
  std::shared_ptr<ExternalConnReader> GetReader() const { return reader; }
  // The serial frame version last received (0 before the first frame).
  int32_t LastReceivedVersion() const { return lastVersion.load(); }

  void Started() override;

private:
  // Connect and Disconnect one at a time (taken before stopMutex).
  std::mutex lifeMutex;
  std::mutex stopMutex;              // Disconnect's whole run; the receive road
  std::atomic<int32_t> stopping{0};  // Disconnects running
  std::mutex writerMutex;
  SerialReceiveLoop receiveLoop;  // stopMutex
  std::atomic<int32_t> lastVersion{0};
  const std::shared_ptr<MyExternalConnReader> reader;
};

}  // namespace velmora
