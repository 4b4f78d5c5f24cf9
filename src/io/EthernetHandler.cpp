#include "io/EthernetHandler.h"

#include <algorithm>
#include <array>
#include <boost/asio/post.hpp>
#include <boost/system/errc.hpp>
#include <exception>

#include "data/ByteCodec.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/headers/GeneralProtocolHeader.h"

namespace velmora {

namespace {

// The link's row of the link table.
[[maybe_unused]] const bool ethernetRegistered = [] {
  ConnectionHandler::RegisterLink(ConnectionType::Ethernet,
                                  &ConnectionHandler::MakeLink<EthernetHandler>);
  return true;
}();

}  // namespace

EthernetHandler::EthernetHandler(const ConnectionSettings& s)
    : Link(s, SourceKind::Ethernet),
      serialIo(AsyncThread::GetIOContext(AsyncThread::Serial)),
      startTimer(serialIo) {}

EthernetHandler::~EthernetHandler() = default;

NetworkAdapter EthernetHandler::GetAdapter() const {
  std::lock_guard<std::mutex> lock(stateMutex);
  return adapter;
}

bool EthernetHandler::IsGatewayLocked() const { return gatewayLocked.load(); }

MacAddress EthernetHandler::GetDestination() const {
  std::lock_guard<std::mutex> lock(captureMutex);
  return destMac;
}

// ---- opening ----

void EthernetHandler::Connect(bool firstAttempt) {
  if (!PcapWrapper::PcapInit()) {
    owner().PostStatusUpdate(false, L"Npcap or WinPcap not available!");
    return;
  }
  EthernetSettings ethernet;
  uint32_t reconnectInterval = 0;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    ethernet = settings.LinkOr<EthernetSettings>();
    reconnectInterval = settings.reconnectInterval;
  }
  // The list PcapWrapper last built; it is not refreshed here.
  const NetworkAdapter chosen =
      PcapWrapper::FindNetworkAdapter(ethernet.macAddress, ethernet.adapterName);
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    adapter = chosen;
  }
  if (chosen.device.empty()) {
    owner().PostStatusUpdate(false, L"No network adapter found!");
    return;
  }

  std::string openError;
  {
    std::lock_guard<std::mutex> lock(linkMutex);
    // Not while a Disconnect runs, nor after the last one: a validator
    // bound to a closed link would keep it alive.
    if (owner().IsClosing()) return;
    if (captureHandle == nullptr) {
      const auto functions = PcapWrapper::GetFunctions();
      std::array<char, PCAP_ERRBUF_SIZE> error{};
      pcap_t* handle = functions->open_live(utils::wstr2str(chosen.device).c_str(), kSnapLength, 1,
                                            kReadTimeoutMs, error.data());
      if (handle == nullptr) {
        error.back() = '\0';
        openError = error[0] != '\0' ? error.data() : "pcap_open_live failed";
      } else {
        std::lock_guard<std::mutex> captureLock(captureMutex);
        captureHandle = handle;
        pcap = functions;
        ++captureGeneration;
        stopRequested = false;
      }
    }
    if (openError.empty()) {
      owner().BindValidation();
      // The reading starts on the "Serial" thread; the wait holds the link.
      startTimer.expires_after(std::chrono::steady_clock::duration::zero());
      startTimer.async_wait(
          [link = selfAs<EthernetHandler>()](const boost::system::error_code& error) {
            link->StartReading(error);
          });
    }
  }
  if (!openError.empty()) {
    if (firstAttempt || reconnectInterval == 0) {
      owner().PostStatusUpdate(false, utils::str2wstr(openError));
    } else {
      owner().TimedReOpen();
    }
    return;
  }
  owner().PostStatusUpdate(true, L"opened");
}

void EthernetHandler::StartReading(const boost::system::error_code& error) {
  if (error) {
    VM_LOG(0, "StartReading: error=" << error.message());
    return;
  }
  std::lock_guard<std::mutex> lock(linkMutex);
  if (captureHandle == nullptr) {
    VM_LOG(0, "StartReading: connection is not open");
    return;
  }
  if (captureThread) {
    // One capture loop per handle: a Connect on an open capture arms a
    // second start, which finds the loop running.
    if (loopRunning) {
      VM_LOG(0, "StartReading: capture loop already running");
      return;
    }
    captureThread->join();  // its loop has ended; the thread is finishing
    captureThread.reset();
  }
  loopRunning = true;
  try {
    captureThread = std::make_unique<std::thread>(
        [this, weak = weakSelfAs<EthernetHandler>(), functions = pcap, handle = captureHandle,
         generation = captureGeneration] { StartPcapLoop(weak, functions, handle, generation); });
  } catch (...) {
    loopRunning = false;
    throw;  // the thread library's resource error; logged by the I/O thread
  }
}

void EthernetHandler::StartPcapLoop(std::weak_ptr<EthernetHandler> weak,
                                    std::shared_ptr<const PcapFunctions> functions, pcap_t* handle,
                                    uint64_t generation) {
  utils::nameThisThread(L"pcap " + owner().GetName());
  // The handle stays open while this thread runs: Disconnect joins it
  // before closing.
  const int result = functions->loop(handle, 0, &EthernetHandler::CaptureCallback,
                                     reinterpret_cast<u_char*>(this));
  VM_LOG(0, "pcap_loop finished result=" << result);
  loopRunning = false;
  if (stopRequested) return;
  // Ended by itself: nothing reads any more. Reopening disconnects, which
  // joins this thread, so it is handed to the "Serial" thread; the wait
  // holds the link weakly.
  boost::asio::post(serialIo, [weak = std::move(weak), generation] {
    if (const auto link = weak.lock()) link->CaptureEnded(generation);
  });
}

void EthernetHandler::CaptureEnded(uint64_t generation) {
  {
    std::lock_guard<std::mutex> lock(linkMutex);
    // A capture closed or reopened since then is not this one.
    if (captureHandle == nullptr || generation != captureGeneration || loopRunning) return;
  }
  HandleIncoming({}, boost::system::errc::make_error_code(boost::system::errc::io_error));
}

void EthernetHandler::CaptureCallback(u_char* user, const pcap_pkthdr* header,
                                      const u_char* bytes) {
  if (user == nullptr || header == nullptr || bytes == nullptr || header->caplen == 0) return;
  auto* link = reinterpret_cast<EthernetHandler*>(user);
  std::vector<uint8_t> frame(bytes, bytes + header->caplen);
  try {
    // Called without virtual dispatch: a link being destroyed may still
    // receive until its destructor's Disconnect has joined this thread.
    link->EthernetHandler::HandleIncoming(frame, boost::system::error_code());
  } catch (const std::exception& e) {
    // An exception must not unwind through the capture library.
    VM_LOG(0, "HandleIncoming: " << e.what());
  }
}

// ---- receiving ----

bool EthernetHandler::HandleIncoming(const std::vector<uint8_t>& bytes,
                                     const boost::system::error_code& error) {
  if (error) {
    VM_LOG(1, "error=" << error.message());
    owner().HandleReadError(error);  // nothing while closing; reopen, or removal
    return false;
  }
  // While a Disconnect is in progress the frame is dropped, so receiving
  // never blocks the join of this thread.
  return owner().PassReceiveGate(linkMutex, [&] {
    if (bytes.size() < EthernetHeader::kLength) {
      VM_LOG(1, "Ignore packet shorter than the frame header: size=" << bytes.size());
      return true;
    }
    const EthernetHeader header(bytes);
    uint32_t protocolID = 0, gatewayID = 0;
    MacAddress own{};
    {
      std::lock_guard<std::mutex> stateLock(stateMutex);
      const EthernetSettings& link = settings.LinkOr<EthernetSettings>();
      protocolID = link.protocolID;
      gatewayID = link.gatewayID;
      own = adapter.mac;
    }
    // The 16-bit ID is compared with the whole setting: one above 0xFFFF
    // matches nothing.
    if (header.protocolID != protocolID) {
      VM_LOG(0,
             "Ignore message with protocolID=" << header.protocolID << ", expected=" << protocolID);
      return true;
    }
    // Before the length and sender checks, so the link never locks onto itself.
    if (header.sourceMAC == own) {
      VM_LOG(0, "Ignore our own (broadcast) message");
      return true;
    }
    const size_t dataSize = bytes.size() - EthernetHeader::kLength;
    if (header.payloadSize > dataSize) {
      VM_LOG(-1, "Ignore packet with incorrect payload size: header.payloadSize="
                     << header.payloadSize << ", dataSize=" << dataSize);
      return true;
    }

    // Gateway filter. A gatewayID pins the gateway: other senders are
    // ignored before the lock as after it, so no other host on the adapter's
    // network gets its frames handed on. With gatewayID 0 the first sender is
    // trusted (the protocol cannot authenticate a gateway).
    bool handOn = false;
    bool locked = false;
    if (gatewayLocked.load()) {
      handOn = header.sourceMAC == destMac;  // fixed since the lock
    } else {
      // Under the senders' lock: a send that chose broadcast has left before
      // the first one chooses the gateway.
      std::lock_guard<std::mutex> captureLock(captureMutex);
      if (!gatewayLocked) {
        const uint32_t senderID = (uint32_t(header.sourceMAC[4]) << 8) | header.sourceMAC[5];
        if (gatewayID == 0 || gatewayID == senderID) {
          destMac = header.sourceMAC;
          gatewayLocked = true;
          locked = true;
          handOn = true;
        }
      } else {
        handOn = header.sourceMAC == destMac;
      }
    }
    const std::wstring sender = EthernetHeader::MacToString(header.sourceMAC);
    if (locked) VM_LOG(-1, "Using destAddr=" << sender);
    if (!handOn) {
      VM_LOG(-1, "Ignore message from " << sender);
      return true;
    }
    // The message is the payloadSize bytes after the header; padding is not.
    owner().ParseFastMAC4(bytes, EthernetHeader::kLength,
                          EthernetHeader::kLength + header.payloadSize);
    return true;
  });
}

// ---- sending ----

bool EthernetHandler::WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                                   const std::vector<uint8_t>& payload) {
  if (!headers) {
    VM_LOG(0, "WriteMessage: HeaderMap=nullptr");
    return false;
  }
  // Held around the send and the error text: Disconnect closes the handle
  // only under this lock, and the gateway lock is set under it.
  std::lock_guard<std::mutex> lock(captureMutex);
  if (captureHandle == nullptr) {
    VM_LOG(0, "Write: " << owner().GetName() << " not open");
    return false;
  }
  const std::vector<uint8_t> chain = GeneralProtocolHeader::serialize(*headers, false);
  const size_t payloadSize = chain.size() + payload.size();
  if (payloadSize > 0xFFFF) {
    // The frame's size field has 16 bits.
    VM_LOG(0, "Write: " << owner().GetName() << " message of " << payloadSize
                        << " bytes does not fit a frame");
    return false;
  }
  const MacAddress destination = destMac;
  MacAddress source{};
  uint32_t protocolID = 0;
  {
    std::lock_guard<std::mutex> stateLock(stateMutex);
    source = adapter.mac;
    protocolID = settings.LinkOr<EthernetSettings>().protocolID;
  }
  // One zero-filled buffer of exactly the frame length: short frames are
  // padded to 64 bytes.
  std::vector<uint8_t> frame(std::max(kMinFrameLength, EthernetHeader::kLength + payloadSize), 0);
  ByteWriter out(frame.data(), frame.size(), "EthernetHandler");
  EthernetHeader(destination, source, static_cast<uint16_t>(protocolID & 0xFFFF),
                 static_cast<uint16_t>(payloadSize))
      .Encode(out);
  out.Write(chain);
  out.Write(payload);
  if (pcap->sendpacket(captureHandle, frame.data(), static_cast<int>(frame.size())) != 0) {
    const char* reason = pcap->geterr(captureHandle);
    VM_LOG(-1, "Error sending the packet: " << utils::str2wstr(reason != nullptr ? reason : ""));
    return false;
  }
  return true;
}

// ---- closing ----

void EthernetHandler::Disconnect(bool notify) {
  std::lock_guard<std::mutex> lock(linkMutex);
  startTimer.cancel();
  if (captureHandle != nullptr) {
    if (captureThread && captureThread->get_id() == std::this_thread::get_id()) {
      // Joining itself is impossible and closing the handle under the
      // running loop would free it there; the design hands every close to
      // another thread, so this is a fault of the caller.
      VM_LOG(-1, "Disconnect: called on the capture thread; the capture stays open");
    } else {
      stopRequested = true;
      pcap->breakloop(captureHandle);
      // The loop sees the break within one read timeout.
      if (captureThread) {
        if (captureThread->joinable()) captureThread->join();
        captureThread.reset();
      }
      std::lock_guard<std::mutex> captureLock(captureMutex);
      pcap->close(captureHandle);
      captureHandle = nullptr;
    }
  }
  owner().Teardown(notify, L"");
}

bool EthernetHandler::UpdateSettings(const ConnectionSettings& newSettings) {
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    settings = newSettings;
  }
  bool open = false;
  {
    std::lock_guard<std::mutex> lock(captureMutex);
    open = captureHandle != nullptr;
  }
  // An open link keeps its adapter and capture; the new protocol and
  // gateway IDs count from the next frame.
  if (!open) owner().TimedReOpen();
  return true;
}

}  // namespace velmora
