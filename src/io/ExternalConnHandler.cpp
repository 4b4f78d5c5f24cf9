#include "io/ExternalConnHandler.h"

#include <exception>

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

void MyExternalConnReader::Read(const std::vector<uint8_t>& bytes) {
  // Declared before the lock, so the link is let go after the lock is: the
  // last reference may end here, and the link's destructor detaches this
  // reader under the same lock.
  std::shared_ptr<ExternalConnHandler> target;
  std::lock_guard<std::mutex> lock(readerMutex);
  target = link.lock();
  if (target) target->HandleIncoming(bytes, boost::system::error_code());
}

void MyExternalConnReader::Bind(std::weak_ptr<ExternalConnHandler> l) {
  std::lock_guard<std::mutex> lock(readerMutex);
  link = std::move(l);
}

void MyExternalConnReader::Detach() {
  std::lock_guard<std::mutex> lock(readerMutex);
  link.reset();
}

// ---- the link ----

ExternalConnHandler::ExternalConnHandler(const ConnectionSettings& s)
    : Link(s, SourceKind::External),
      receiveLoop(
          [this](const std::vector<uint8_t>& buffer, size_t start, size_t end, int32_t version) {
            lastVersion = version;
            owner().ParseFastMAC4(buffer, start, end);
          }),
      reader(std::make_shared<MyExternalConnReader>()) {
  std::lock_guard<std::mutex> lock(stateMutex);
  settings.Link<ExternalConnSettings>().reader = reader;
}

ExternalConnHandler::~ExternalConnHandler() { reader->Detach(); }

void ExternalConnHandler::Started() { reader->Bind(weakSelfAs<ExternalConnHandler>()); }

void ExternalConnHandler::Connect(bool /*firstAttempt*/) {
  // Not while a Disconnect runs, and not after the last one: a validator
  // bound to a closed link would hold it for ever.
  std::lock_guard<std::mutex> lock(lifeMutex);
  if (owner().IsClosing()) return;
  // "opened" first: the validator's first request may be answered at once,
  // and listeners hear of the link before they hear what came over it.
  owner().PostStatusUpdate(true, L"opened");
  owner().BindValidation();
}

void ExternalConnHandler::Disconnect(bool notify) {
  ++stopping;
  {
    std::lock_guard<std::mutex> life(lifeMutex);
    std::lock_guard<std::mutex> lock(stopMutex);
    owner().Teardown(notify, L"");
    receiveLoop.Clear();  // a reopened link starts with an empty buffer
    if (owner().IsClosing()) {
      // Closed for good: the host's objects are let go. A reopen keeps
      // them, so the link can write again.
      std::lock_guard<std::mutex> settingsLock(stateMutex);
      if (auto* external = settings.LinkIf<ExternalConnSettings>()) {
        external->reader.reset();
        external->writer.reset();
      }
    }
  }
  --stopping;
}

bool ExternalConnHandler::UpdateSettings(const ConnectionSettings& newSettings) {
  std::lock_guard<std::mutex> lock(stateMutex);
  settings = newSettings;
  return true;
}

bool ExternalConnHandler::HandleIncoming(const std::vector<uint8_t>& bytes,
                                         const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "error=" << error.message());
    owner().HandleReadError(error);
    return false;
  }
  // While a Disconnect runs these bytes are dropped.
  return owner().PassReceiveGate(stopMutex, [this, &bytes] {
    // A link closed for good takes nothing more: its listeners have heard
    // "stopped". Checked under stopMutex, which its last Disconnect held
    // after `closing` was set.
    if (owner().IsClosing()) return false;
    receiveLoop.Receive(bytes);
    return true;
  });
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
  std::lock_guard<std::mutex> lock(writerMutex);
  std::shared_ptr<ExternalConnWriter> writer;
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
