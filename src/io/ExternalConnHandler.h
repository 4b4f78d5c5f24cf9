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
// Threads: Read runs the receive road on the host's thread; WriteMessage on
// the sender's thread (a registry caller, the "Serial" thread, a transport
// handler's tick on "Serial", or the host's thread inside Read). Bytes handed
// over while the link opens, or from inside the host's Write on the thread
// that is receiving, wait in the link and are passed on, in the order they
// came, by the thread that is opening or receiving, before it returns: such
// a Read returns at once and its bytes take the receive road on that thread
// ("Serial" for an open). A Read on another thread while one receives waits
// for its turn, so the thread passing bytes on passes only a bounded run and
// a host streaming on never keeps "Serial".
//
// What the host may count on: Reads follow one another (none overlaps
// another, none is lost to another, and one made from inside the host's
// Write, even inside a Read, is taken in turn without waiting);
// receiving never waits for a disconnect (bytes that come while one runs are
// dropped, "mutex already locked"); the host may answer from inside its
// Write while the link opens; Write is never entered twice at once.
//
// Locks: linkMutex (Connect's and Disconnect's whole run, so a close waits
// for an open under way and an open never follows the last close; the
// receive buffer; the receive road tries it, through the connection's gate)
// before the connection's locks; writerMutex after them, held only around
// the host's Write; the link's state lock (Link::stateMutex, a leaf) also
// holds the bytes waiting for their turn and who passes them on. A running
// Disconnect is seen by WriteMessage through a counter, so a reply written
// from inside Read goes out while the receive road holds linkMutex.
//
// The writer and the reader stay across a reopen (a keep-alive or read-error
// reconnect writes again); a link closed for good releases both, as a
// replaced settings record does, with no lock of the link held (a host
// object's destructor may end a host thread that is inside Read).

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <source_location>
#include <thread>
#include <vector>

#include "io/Link.h"
#include "io/headers/SerialReceiveLoop.h"

namespace velmora {

class ExternalConnHandler;

class MyExternalConnReader : public ExternalConnReader {
public:
  // `link` holds the link's connection; it is made as the connection starts,
  // before a host can reach it, and stays fixed.
  explicit MyExternalConnReader(std::weak_ptr<ExternalConnHandler> link);
  // Hands the bytes to the link, when it still lives; nothing otherwise.
  void Read(const std::vector<uint8_t>& bytes) override;

private:
  const std::weak_ptr<ExternalConnHandler> link;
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

  // The reader this link made as its connection started (empty before).
  std::shared_ptr<ExternalConnReader> GetReader() const;
  // The serial frame version last received (0 before the first frame).
  int32_t LastReceivedVersion() const { return lastVersion.load(); }

  // Makes the reader and puts it in the settings.
  void Started() override;

private:
  // With the receive turn taken: `first` (when given), then whatever waits,
  // through the connection's gate, until nothing waits or an open takes the
  // rest; then the turn is let go. The first bytes' result.
  // A drop is logged at `where`.
  bool passOn(const std::vector<uint8_t>* first, std::source_location where);
  bool deliver(const std::vector<uint8_t>& bytes, std::source_location where);

  // Connect's and Disconnect's whole run; the receive road (see above).
  std::mutex linkMutex;
  std::atomic<int32_t> stopping{0};  // Disconnects running
  std::mutex writerMutex;
  SerialReceiveLoop receiveLoop;  // linkMutex
  std::atomic<int32_t> lastVersion{0};
  // Under stateMutex: bytes waiting for their turn; a thread passes them on
  // (`receiving`), or an open is under way or waiting to start (`opening`)
  // and passes them on when it ends. Bytes wait only while one is set.
  std::vector<uint8_t> waiting;
  bool receiving = false;
  bool opening = false;
  std::thread::id turnHolder;                    // the thread passing them on, while `receiving`
  std::condition_variable turnFree;              // told as `receiving` ends
  std::shared_ptr<MyExternalConnReader> reader;  // stateMutex
};

}  // namespace velmora
