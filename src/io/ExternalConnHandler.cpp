#include "io/ExternalConnHandler.h"

#include <exception>
#include <source_location>
#include <thread>
#include <utility>

#include "dll/DebugLog.h"
#include "io/ConnectionHandler.h"
#include "io/headers/SerialHeader.h"

namespace velmora {

namespace {

// The link's row of the link table.
[[maybe_unused]] const bool externalRegistered = [] {
  ConnectionHandler::RegisterLink(ConnectionType::External,
                                  &ConnectionHandler::MakeLink<ExternalConnHandler>);
  return true;
}();

constexpr int32_t kExternalFrameVersion = 4;

}  // namespace

// ---- the reader ----

MyExternalConnReader::MyExternalConnReader(std::weak_ptr<ExternalConnHandler> l)
    : link(std::move(l)) {}

void MyExternalConnReader::Read(const std::vector<uint8_t>& bytes) {
  // The last reference may end here, after the hand-over: no lock is held.
  if (const auto target = link.lock()) target->HandleIncoming(bytes, boost::system::error_code());
}

// ---- the link ----

ExternalConnHandler::ExternalConnHandler(const ConnectionSettings& s)
    : Link(s, SourceKind::External),
      receiveLoop(
          [this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t version) {
            lastVersion = version;
            owner().ParseFastMAC4(buffer, start, end);
          }) {}

ExternalConnHandler::~ExternalConnHandler() = default;

void ExternalConnHandler::Started() {
  // Only now is the link's weak reference to be had; the connection is not
  // yet handed to anyone, so no host can have asked for the reader before.
  auto made = std::make_shared<MyExternalConnReader>(weakSelfAs<ExternalConnHandler>());
  std::lock_guard<std::mutex> lock(stateMutex);
  reader = made;
  settings.Link<ExternalConnSettings>().reader = std::move(made);
}

std::shared_ptr<ExternalConnReader> ExternalConnHandler::GetReader() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return reader;
}

void ExternalConnHandler::Connect(bool /*firstAttempt*/) {
  {
    // From here bytes wait for this open, also while it waits for a
    // Disconnect: the gate is this open's, and a Read that tried it now
    // would drop them.
    std::lock_guard<std::mutex> state(stateMutex);
    opening = true;
  }
  bool opened = false;
  {
    // Not while a Disconnect runs, and not after the last one: a validator
    // bound to a closed link would hold it for ever.
    std::lock_guard<std::mutex> lock(linkMutex);
    if (!owner().IsClosing()) {
      // "opened" first: the validator's first request may be answered at
      // once, and listeners hear of the link before they hear what came
      // over it.
      owner().PostStatusUpdate(true, L"opened");
      owner().BindValidation();
      opened = true;
    }
  }
  bool pass = false;
  {
    std::lock_guard<std::mutex> state(stateMutex);
    opening = false;
    if (!opened) {
      waiting.clear();  // closed for good: its listeners have heard "stopped"
    } else if (!receiving && !waiting.empty()) {
      receiving = pass = true;
      turnHolder = std::this_thread::get_id();
    }
  }
  // What the host answered meanwhile, now that the gate is free.
  if (pass) passOn(nullptr, std::source_location::current());
}

void ExternalConnHandler::Disconnect(bool notify) {
  // The host's objects, once let go, are destroyed last, with no lock held:
  // the writer's destructor may end a host thread that is inside Read, which
  // takes the state lock and tries linkMutex.
  std::shared_ptr<ExternalConnReader> releasedReader;
  std::shared_ptr<ExternalConnWriter> releasedWriter;
  ++stopping;
  {
    std::lock_guard<std::mutex> lock(linkMutex);
    owner().Teardown(notify, L"");
    receiveLoop.Clear();  // a reopened link starts with an empty buffer
    if (owner().IsClosing()) {
      // Closed for good: the host's objects are let go. A reopen keeps
      // them, so the link can write again.
      std::lock_guard<std::mutex> settingsLock(stateMutex);
      if (auto* external = settings.LinkIf<ExternalConnSettings>()) {
        releasedReader = std::move(external->reader);
        releasedWriter = std::move(external->writer);
      }
    }
  }
  --stopping;
}

bool ExternalConnHandler::UpdateSettings(const ConnectionSettings& newSettings) {
  ConnectionSettings replaced = newSettings;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    std::swap(settings, replaced);
  }
  return true;  // the old record's host objects go here, with no lock held
}

bool ExternalConnHandler::HandleIncoming(const std::vector<uint8_t>& bytes,
                                         const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "error=" << error.message());
    owner().HandleReadError(error);
    return false;
  }
  {
    std::unique_lock<std::mutex> state(stateMutex);
    const std::thread::id self = std::this_thread::get_id();
    // A Read on another thread than the turn's waits for it: Reads follow
    // one another, and the thread holding the turn passes on only what came
    // during an open or from itself (an answer made inside the host's
    // Write), so a host that streams on cannot keep it, "Serial" after an
    // open among them, for ever.
    if (receiving && !opening && turnHolder != self) {
      turnFree.wait(state, [this] { return !receiving || opening; });
    }
    if (receiving || opening) {
      // Their turn comes on the thread that holds it, before it returns.
      waiting.insert(waiting.end(), bytes.begin(), bytes.end());
      return true;
    }
    receiving = true;
    turnHolder = self;
  }
  return passOn(&bytes, std::source_location::current());
}

bool ExternalConnHandler::passOn(const std::vector<uint8_t>* first, std::source_location where) {
  std::vector<uint8_t> taken;
  if (first == nullptr) {
    std::lock_guard<std::mutex> state(stateMutex);
    taken.swap(waiting);
  }
  const std::vector<uint8_t>* next = first != nullptr ? first : &taken;
  bool result = true;
  for (;;) {
    const bool passed = deliver(*next, where);
    if (next == first) result = passed;
    std::lock_guard<std::mutex> state(stateMutex);
    if (!passed) {
      if (opening) {
        // The gate was the open's: these bytes go first when it ends.
        waiting.insert(waiting.begin(), next->begin(), next->end());
      } else {
        waiting.clear();  // a Disconnect runs, or the link is closed: dropped
      }
    }
    if (waiting.empty() || opening) {
      receiving = false;
      turnHolder = {};
      turnFree.notify_all();
      return result;
    }
    taken.swap(waiting);
    waiting.clear();  // keeps its room for the next bytes that wait
    next = &taken;
  }
}

bool ExternalConnHandler::deliver(const std::vector<uint8_t>& bytes, std::source_location where) {
  // While a Disconnect runs these bytes are dropped (an open that took the
  // gate between the turn's check and this try keeps them, though the gate
  // logs its refusal all the same).
  return owner().PassReceiveGate(
      linkMutex,
      [this, &bytes] {
        // A link closed for good takes nothing more: its listeners have heard
        // "stopped". Checked under linkMutex, which its last Disconnect held
        // after `closing` was set.
        if (owner().IsClosing()) return false;
        receiveLoop.Receive(bytes);
        return true;
      },
      where);
}

bool ExternalConnHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                       const std::vector<uint8_t>& payload) {
  if (!headers) {
    VM_LOG(0, "WriteMessage: HeaderMap=nullptr");
    return false;
  }
  if (stopping.load() > 0) {
    VM_LOG(0, "Write: " << owner().GetName() << " is being stopped");
    return false;
  }
  uint32_t padding = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    padding = settings.paddingMultiple;
  }
  const std::vector<uint8_t> frame =
      SerialHeader::Create(headers, payload, padding, kExternalFrameVersion);
  if (frame.empty()) return false;  // too long for a frame; logged by Create
  // Declared before the lock: a writer whose last reference this is (a
  // close let it go meanwhile) is destroyed after writerMutex is let go.
  std::shared_ptr<ExternalConnWriter> writer;
  std::lock_guard<std::mutex> lock(writerMutex);
  {
    std::lock_guard<std::mutex> settingsLock(stateMutex);
    writer = settings.LinkOr<ExternalConnSettings>().writer;
  }
  if (!writer) {
    VM_LOG(0, "Write: " << owner().GetName() << " externalConnSettings.writer==nullptr");
    return false;
  }
  try {
    writer->Write(frame);  // handing the frame over counts as sent
  } catch (const std::exception& e) {
    VM_LOG(0, "Write: " << owner().GetName() << " host writer failed: " << e.what());
    return false;
  }
  return true;
}

}  // namespace velmora
