#pragma once
// The serial links (connection type 0): COM-style ports, USB serial adapters
// and paired Bluetooth serial devices. SerialHandler is what both share: it
// cuts the received bytes into serial frames (SerialReceiveLoop) and hands
// each checked message to its connection; every outgoing message is framed
// in the version the node speaks (both 4 and 3 until the node's first
// checked frame tells, or the forced version) and written through a write
// queue on the link's write strand. Two links, chosen once by the link
// table from the port's description (deviceName, see SelectsStream):
// - SerialStreamLink, the Boost.Asio stream on the "Serial" thread, when the
//   description, lower-cased, begins with "usb serial port" or
//   "ft232r usb uart": reads and writes complete on the "Serial" thread;
// - SerialPortLink, the link's own SerialPort otherwise, read by a reader
//   thread of the link ("read <device>"), written on the write strand.
//
// Threads: the "Serial" thread runs Connect, the delayed close, the
// keep-alive and (stream) every read completion; the link's write strand of
// the "Serial" loop runs every write: the write queue, the port writes and
// their retries; the reader thread (own port) runs the read loop, the
// receive road and, after a read failure, the whole Disconnect of a timed
// reopen. Senders run WriteMessage on their own threads: it frames the
// message there and hands the frame to the write strand, so a sender never
// waits for a port write, an open or a close (once the loop has stopped, the
// sender writes itself). The strand waits for nothing either: each write
// takes what the port takes now (the own port's writeAvailable, the stream's
// asynchronous write), the rest waits for the retry, which carries every
// frame queued meanwhile.
//
// Locks, outermost first: linkLock (Connect and Disconnect, each for its
// whole run; the own port's reader slots, which joinStoppedReaders takes out
// under it and joins after letting it go; the receive buffer and the
// stream's read timer: the receive road only tries it and drops the bytes
// when it is held), then the link's state lock (Link::stateMutex, a leaf:
// the settings, the port object, replaced there by Connect, and the stored
// read error; held only to copy or replace them), then the stream's lock.
// The write queue and the retry timer are the write strand's alone: the
// port writes never overlap because that one strand makes them all (the
// port itself takes no lock). Answers of the receive road (under linkLock)
// only hand their frames to the strand. The receive road never meets a
// Connect at linkLock: the stream's reads and Connect both run on the
// "Serial" thread, and the own port's reader, made by Connect, reads only
// once Connect has let linkLock go; a Connect while that reader hands on (an
// atomic tells) has nothing to do and takes no lock. The strand, the reader
// and senders take their own strong reference to the port object under the
// state lock and use it unlocked, so Connect can replace it meanwhile.
//
// Lifetime: every asynchronous operation, write handed to the strand, retry
// and timer wait the link starts holds its connection (and so the link);
// bytes a port does not take stay queued until it does, or until a reopen
// writes them. The reader thread holds a plain pointer: Disconnect (which
// the connection's destructor runs) stops and joins it before the link can
// go. A Disconnect that runs on the reader thread itself (a reopen after a
// read failure) cannot join it; the thread ends as soon as its read
// callback returns and is joined by the next Connect or Disconnect. When the
// last owner lets the connection go on the reader itself, the link's
// destructor hands the join to the "Serial" thread, which joins it once it
// has returned: no reader is detached. No reader is joined under a lock of
// the link: it may be waiting for linkLock inside its own Disconnect.

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/DeadlineTimer.h"
#include "io/Link.h"
#include "io/headers/SerialReceiveLoop.h"

namespace velmora {

class SerialPort;
class serial_AsyncStream;

class SerialHandler : public Link {
public:
  // Write retry period after a failed or incomplete write.
  static constexpr std::chrono::milliseconds kWriteRetry{3};

  void Disconnect(bool notify) override;
  void Connect(bool reportErrors) override;
  // Always true. A link without a port object (never opened, or its last
  // open failed) is reopened; an open one only when baudrate or flowControl
  // changed. The link stays the one the table chose.
  bool UpdateSettings(const ConnectionSettings& settings) override;
  bool HandleIncoming(const std::vector<uint8_t>& bytes,
                      const boost::system::error_code& error) override;
  // True when at least one frame was handed to the write strand.
  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override;

  // Frames one message in `version` and hands it to the write strand; false
  // when the frame was refused (nothing queued).
  bool QueueFrame(const std::shared_ptr<HeaderMap>& headers, const std::vector<uint8_t>& payload,
                  int32_t version);

  // True for the link's own port, false for the Boost.Asio stream.
  virtual bool UsesOwnPort() const = 0;
  // The version of the latest checked frame received (-1 before the first).
  int32_t LastReceivedVersion() const { return lastVersion.load(); }
  // Whether the port object exists and is open.
  bool IsPortOpen() const;
  // Bytes still waiting in the write queue once the writes handed to the
  // strand before this call have run: asked on the strand, so not from a
  // thread of the "Serial" loop, and only while that loop runs.
  size_t QueuedBytes() const;

  // True when a description selects the Boost.Asio stream.
  static bool SelectsStream(const std::wstring& deviceName);

protected:
  explicit SerialHandler(const ConnectionSettings& settings);

  struct LinkConfig {
    SerialSettings serial;
    uint32_t reconnectInterval = 0;
    uint32_t paddingMultiple = 0;
  };
  LinkConfig config() const;
  std::shared_ptr<SerialHandler> selfLink() { return selfAs<SerialHandler>(); }

  // ---- what each link does (the lock each runs under in brackets) ----
  // [linkLock] Makes and opens a new port object for `serial`, replacing the
  // old one under the state lock; whether it opened. Throws when it cannot
  // open.
  virtual bool openPort(const SerialSettings& serial) = 0;
  // [linkLock] The port object is let go (its open failed).
  virtual void dropPort() = 0;
  // [no lock; each takes the state lock to copy the port object] Whether a
  // port object exists, and whether it is open.
  virtual bool portExists() const = 0;
  virtual bool portOpen() const = 0;
  // [linkLock] Reading starts after a successful Connect.
  virtual void startReceiving() = 0;
  // No lock held: the end of a successful Connect, once linkLock is free.
  virtual void receivingStarted() {}
  // [linkLock] Disconnect's first step: nothing is handed on from here.
  virtual void stopReceiving() {}
  // [linkLock] Disconnect's last step: the port object stays,
  // closed (a reopen replaces it).
  virtual void closePort() = 0;
  // [linkLock] After the received bytes were handed on.
  virtual void afterReceive() {}
  // [write strand] Writes from the front of the queue what the port takes
  // now, waiting for nothing: the bytes written, or -1 when a write is still
  // pending.
  virtual int64_t writeSome(const std::vector<uint8_t>& queue) = 0;
  // No lock held: before Connect and after Disconnect (readers that ended);
  // takes linkLock only to take them out.
  virtual void joinStoppedReaders() {}
  // No lock held: whether a reader thread of the link hands on what it reads.
  virtual bool reading() const { return false; }

  // Connect and Disconnect, each whole; the reader slots and the receive
  // buffer; tried by the receive road.
  std::mutex linkLock;

private:
  // ---- on the write strand ----
  // Appends one frame and writes what is queued.
  void queueAndWrite(const std::vector<uint8_t>& frame);
  // The retry timer's completion: writes what is queued (named as its log
  // lines have always named it).
  void WriteBytes(const boost::system::error_code& error);
  void writeQueued();
  void armWriteRetry();
  // Calls off a pending retry (from any thread; run on the strand).
  void cancelWriteRetry();

  boost::asio::io_context& serialIo;
  // Runs every write of this link, one at a time, in the order handed over.
  const boost::asio::strand<boost::asio::io_context::executor_type> writeStrand;
  SerialReceiveLoop receiveLoop;    // linkLock; the received bytes not yet consumed
  std::vector<uint8_t> writeQueue;  // write strand
  std::wstring lastError;           // stateMutex: the read error a closing report names
  std::atomic<int32_t> lastVersion{-1};
  DeadlineTimer writeRetryTimer;  // write strand
  bool retryPending = false;      // write strand: armed and not yet completed
};

// The link's own SerialPort, read by a reader thread.
class SerialPortLink final : public SerialHandler {
public:
  explicit SerialPortLink(const ConnectionSettings& settings);
  ~SerialPortLink() override;
  bool UsesOwnPort() const override { return true; }

private:
  bool openPort(const SerialSettings& serial) override;
  void dropPort() override;
  bool portExists() const override;
  bool portOpen() const override;
  void startReceiving() override;
  void stopReceiving() override;
  void closePort() override;
  int64_t writeSome(const std::vector<uint8_t>& queue) override;
  void joinStoppedReaders() override;
  bool reading() const override;
  void receivingStarted() override;
  // Lets a reader that waits for its start go; linkLock held (or no other
  // thread left, in the destructor).
  void releasePendingStart();

  std::shared_ptr<SerialPort> currentPort() const;  // takes the state lock
  // The reader's body.
  void readLoop(const std::shared_ptr<SerialPort>& port,
                const std::shared_ptr<std::atomic<bool>>& stop);
  // Tells the active reader to stop (it no longer hands anything on);
  // linkLock held.
  void stopReader();

  // One reader thread and its stop flag, which the reader also sets when it
  // ends by itself.
  struct Reader {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
  };

  std::shared_ptr<SerialPort> serialPort;  // stateMutex; replaced by Connect
  Reader activeReader;                     // linkLock
  std::vector<Reader> stoppedReaders;      // linkLock; ended or ending, not joined yet
  uint64_t readersStarted = 0;             // linkLock
  // The start of the reader the running Connect made, which it gives once
  // it has let linkLock go.
  std::shared_ptr<std::promise<void>> pendingStart;  // linkLock
  // The number of the reader handing on now (0: none): set when it starts,
  // cleared when it is stopped or, by the reader itself, when it ends. Shared
  // with the readers, so one that ends after the link went touches nothing of
  // it.
  const std::shared_ptr<std::atomic<uint64_t>> liveReader =
      std::make_shared<std::atomic<uint64_t>>(0);
};

// The Boost.Asio stream, read and written on the "Serial" thread.
class SerialStreamLink final : public SerialHandler {
public:
  explicit SerialStreamLink(const ConnectionSettings& settings);
  ~SerialStreamLink() override;
  bool UsesOwnPort() const override { return false; }

  // Starts the next read.
  void StartReading(const boost::system::error_code& error);

private:
  bool openPort(const SerialSettings& serial) override;
  void dropPort() override;
  bool portExists() const override;
  bool portOpen() const override;
  void startReceiving() override;
  void closePort() override;
  void afterReceive() override;
  int64_t writeSome(const std::vector<uint8_t>& queue) override;

  std::shared_ptr<serial_AsyncStream> currentStream() const;  // takes the state lock

  std::shared_ptr<serial_AsyncStream> serialStream;  // stateMutex; replaced by Connect
  DeadlineTimer readTimer;                           // linkLock
};

}  // namespace velmora
