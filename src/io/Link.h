#pragma once
// A link: how one connection's bytes reach its nodes (serial port, serial
// stream, raw Ethernet, Bluetooth LE, external byte pipe). A link only moves
// bytes: it opens and closes its channel, frames and writes one message, and
// hands every received message and every read error to the connection that
// owns it (QDPConnection, through LinkOwner). Everything above the bytes (the
// transformer, listeners, transport handlers, timers, the log writer, the
// receive gate and the read-error rule) is the connection's.
//
// What a link implements:
// - Connect(firstAttempt): unless owner().IsClosing() (checked under the lock
//   that serialises it with Disconnect: a validator bound to a closed link
//   would keep it alive), open the channel, owner().BindValidation() and
//   owner().PostStatusUpdate(true, "opened"); a channel that cannot open
//   reports PostStatusUpdate(false, error) when firstAttempt or
//   reconnectInterval is 0, else calls owner().TimedReOpen().
// - Disconnect(notify): close the channel and run owner().Teardown(notify,
//   message).
// - HandleIncoming(bytes, error): the receive entry; an error goes to
//   owner().HandleReadError(), bytes through owner().PassReceiveGate(), each
//   message cut out of them to owner().ParseFastMAC4(buffer, start, end), one
//   message at a time per link.
// - WriteMessage(headers, payload): frame and send one message. It may be
//   entered from two threads at once (a transport handler's two sides) and
//   must neither block on a transport handler nor call back into one.
// - UpdateSettings(settings): take new settings.
//
// Settings and state: the link keeps the connection's settings record (one
// link's settings in it), read and replaced under stateMutex, the link's
// state lock. A link keeps its other small state there too (pointers,
// addresses, texts, flags it reads and replaces together with or beside the
// settings): a leaf, held only to copy or replace, never across a call into
// the channel, the connection or a callback. The receive road takes it
// (the connection reads its options there per message), so no sender or
// Disconnect holds it for long.
//
// Lifetime: the connection owns its link and outlives every call it makes
// into it; the connection's destructor closes the link and destroys it
// before anything else of the connection goes. Work a link queues for later
// holds the connection (selfAs), which holds the link.

#include <boost/system/error_code.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "data/SourceKind.h"
#include "dll/ConnectionSettings.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora {

// What a link calls on the connection that owns it.
class LinkOwner {
public:
  virtual ~LinkOwner() = default;

  virtual std::wstring GetName() const = 0;
  // Closing for good: no Connect opens the link again.
  virtual bool IsClosing() const = 0;
  // Binds node validation to the connection (a link that opened).
  virtual void BindValidation() = 0;
  // Queues StatusUpdate(port, open, trimmed message) to the listeners.
  virtual void PostStatusUpdate(bool open, const std::wstring& message) = 0;
  // Disconnect(false) now, Connect(false) after reconnectInterval seconds.
  virtual void TimedReOpen() = 0;
  // The disconnect steps above the link: transport handlers, flash transfers,
  // orientation engines, request table, validation, timers, the status report
  // (with `notify`: the message, or "stopped"), sample buffers, log writer.
  virtual void Teardown(bool notify, const std::wstring& message) = 0;

  // The receive callback: one message buffer[start, end) cut out by the link.
  virtual bool ParseFastMAC4(const std::vector<uint8_t>& buffer, size_t start, size_t end) = 0;
  // The error callback, the one rule for a read error: nothing for a read
  // that the link's own Disconnect cancelled (operation_aborted), nothing
  // while closing; TimedReOpen when reconnectInterval is set; else
  // `beforeRemoval` runs (a link keeps the error's text there for its closing
  // report) and the registry removes the connection.
  virtual void HandleReadError(const boost::system::error_code& error,
                               const std::function<void()>& beforeRemoval = {}) = 0;
  // The one receive gate: `deliver` runs, and its result is returned, only
  // while `gate` (the lock the link's Disconnect holds) is free. Otherwise a
  // Disconnect runs, which may be joining the receiving thread: the bytes are
  // dropped, "mutex already locked" is logged at `where`, and the result is
  // false. Receiving never waits for a disconnect.
  virtual bool PassReceiveGate(std::mutex& gate, const std::function<bool()>& deliver,
                               std::source_location where = std::source_location::current()) = 0;

  // The connection's own weak reference (empty before it has an owner).
  virtual std::weak_ptr<void> WeakOwner() = 0;
};

class Link {
public:
  Link(const ConnectionSettings& settings, SourceKind kind);
  virtual ~Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // How this link reaches its nodes, for the transformer.
  SourceKind Kind() const { return kind; }
  // Called once, by the connection that takes this link, before any other
  // call.
  void Bind(LinkOwner& owner);
  // Runs when the owning connection has been started (it has its owner).
  virtual void Started() {}

  virtual void Connect(bool firstAttempt) = 0;
  virtual void Disconnect(bool notify) = 0;
  virtual bool UpdateSettings(const ConnectionSettings& settings) = 0;
  virtual bool HandleIncoming(const std::vector<uint8_t>& bytes,
                              const boost::system::error_code& error) = 0;
  virtual bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<uint8_t>& payload) = 0;

  // A copy of the settings.
  ConnectionSettings GetSettings() const;
  // `read` applied to the settings under their lock.
  template <class Read>
  auto ReadSettings(const Read& read) const {
    std::lock_guard<std::mutex> lock(stateMutex);
    return read(settings);
  }

protected:
  LinkOwner& owner() const { return *owner_; }
  // A strong reference of this link that holds its connection, for work the
  // link queues (std::bad_weak_ptr when the connection has no owner).
  template <class L>
  std::shared_ptr<L> selfAs() {
    return std::shared_ptr<L>(std::shared_ptr<void>(owner_->WeakOwner()), static_cast<L*>(this));
  }
  // The same, weak; empty when the connection has no owner.
  template <class L>
  std::weak_ptr<L> weakSelfAs() {
    const std::shared_ptr<void> held = owner_->WeakOwner().lock();
    if (!held) return {};
    return std::shared_ptr<L>(held, static_cast<L*>(this));
  }

  // The link's state lock (see above): the settings, and the small state a
  // link keeps beside them.
  mutable std::mutex stateMutex;
  ConnectionSettings settings;

private:
  LinkOwner* owner_ = nullptr;
  const SourceKind kind;
};

}  // namespace velmora
