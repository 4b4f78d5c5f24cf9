#pragma once
// The Bluetooth LE link (connection type 3): the node connection over the
// serial-port service of a Bluetooth LE device, reached through a
// BLEWrapper. Outgoing messages are framed as version 4 serial frames
// (zero-padded to paddingMultiple) and queued on the wrapper, whose send
// thread writes them in chunks of the link's payloadSize; received bytes are
// cut into frames by the shared receive loop and every message goes to
// ParseFastMAC4. The device is the one whose address equals macAddress
// exactly.
//
// Each open attempt makes a new wrapper; a failed attempt keeps none, a
// closed link keeps its closed wrapper until the next attempt (or its end),
// and writes to a closed wrapper answer false.
//
// Threads: Connect runs on the "Serial" thread (the node connection's
// timers); Disconnect there or on a closer's thread; the byte path of
// HandleIncoming on the wrapper's receive thread; a transport error arrives
// on the wrapper's send thread and is handed to the "Serial" thread, because
// reopening or closing the link joins that very thread; WriteMessage on any
// sending thread.
//
// Locks, outermost first: linkMutex (Connect's and Disconnect's whole run,
// so a close waits for an open in progress and two closes do not overlap;
// the receive buffer; the byte path only tries it, and a wrapper that
// Connect opens holds its received bytes until Connect has let the lock go,
// so bytes answering the validator's first request are not dropped) -> the
// node connection's locks -> the link's state lock (Link::stateMutex: the
// settings, the wrapper pointer, errorText and reportedOpen, a leaf held only
// to copy or replace them). The wrapper asks for payloadSize under its send
// lock, so nothing here calls into the wrapper while holding the state lock.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/BLEWrapper.h"
#include "io/Link.h"
#include "io/headers/SerialReceiveLoop.h"

namespace velmora {

class BLEHandler : public Link, public BLEWrapperHost {
public:
  // The first Connect follows 50 ms after Start.
  explicit BLEHandler(const ConnectionSettings& settings);
  ~BLEHandler() override;

  void Disconnect(bool notify) override;
  // Opens the device of macAddress; "opened", or the failure's text (or a
  // new attempt, see Link.h).
  void Connect(bool firstAttempt) override;
  // Takes the whole record: a new payloadSize applies to the next chunk, a
  // new macAddress to the next open attempt. Always true.
  bool UpdateSettings(const ConnectionSettings& settings) override;
  // Received bytes (wrapper's receive thread) or a transport error (its send
  // thread).
  bool HandleIncoming(const std::vector<uint8_t>& bytes,
                      const boost::system::error_code& error) override;
  // True when the frame was queued on an open wrapper.
  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override;

  // ---- what the wrapper asks of the link ----
  std::wstring BLEMacAddress() const override;
  uint32_t BLEPayloadSize() const override;

  // ---- observation ----
  // The wrapper held now (empty before the first attempt and after a failed one).
  std::shared_ptr<BLEWrapper> CurrentWrapper() const;
  // The text of the last failure (empty after a successful open).
  std::wstring ErrorText() const;

private:
  // On the "Serial" thread: the transport error the send thread of
  // `reporter` reported.
  void TransportFailed(const std::weak_ptr<BLEWrapper>& reporter, const std::wstring& message);

  std::mutex linkMutex;
  std::shared_ptr<BLEWrapper> wrapper;  // stateMutex
  std::wstring errorText;               // stateMutex
  // The listeners last heard "opened": the next notifying close reports once.
  bool reportedOpen = false;  // stateMutex
  // Set while a transport error waits on the "Serial" thread: the send thread
  // reports every failed write after the fifth, and one hand-over is enough.
  std::atomic<bool> errorQueued{false};

  SerialReceiveLoop receiveLoop;  // linkMutex: the receive buffer
};

}  // namespace velmora
