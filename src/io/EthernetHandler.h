#pragma once
// The raw Ethernet link (connection type 1): the node connection that talks
// to a gateway with raw Ethernet frames on one network adapter, captured and
// sent through the packet-capture library (PcapWrapper). The port name is the
// adapterName of the EthernetSettings.
//
// Frames: the 16-byte EthernetHeader (destination, source, protocol ID in
// the place of the EtherType, payload size), the header chain and payload,
// zero padding up to 64 bytes. Until the link has locked onto a gateway its
// frames go to the broadcast address, afterwards to the gateway's. Received
// frames are filtered in the order protocol ID, own address, length, sender:
// with gatewayID 0 the first sender that passes the other filters is the
// gateway; with a gatewayID set, only a sender whose address ends with that
// ID is, and frames of other senders are ignored before and after the lock.
// The lock lasts for the life of the link, across reconnects.
//
// Threads: Connect and StartReading run on the "Serial" I/O thread; the
// capture thread (one per open capture, named "pcap <port>") runs the
// capture loop and, for each frame, HandleIncoming and the whole receive road;
// WriteMessage runs on its caller's thread (the capture thread too, when
// received traffic is answered); Disconnect runs on the closing thread and
// never on the capture thread, which it joins. A capture loop that ends by
// itself (adapter gone, driver error) is a read error, handed to the "Serial"
// thread: a reopen after reconnectInterval, or the link's removal when that
// is 0.
//
// Locks, outermost first: linkMutex (held by Connect while it opens, by
// StartReading, and by Disconnect across break, join, close and teardown;
// the receive road only tries it and drops the frame when it is held), then
// captureMutex (the capture handle and the gateway's address: held by
// senders around the send, by Disconnect only around the close, so a send
// never uses a closed handle, and by the receive road only to lock onto the
// gateway, so no frame leaves for the broadcast address after one left for
// the gateway), then the link's state lock (Link::stateMutex: the settings
// and the adapter; a leaf held only to copy or set them). Once locked, the
// gateway's address never changes: the receive road reads it under no lock
// after seeing the flag set.

#include <pcap/pcap.h>

#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "io/Link.h"
#include "io/PcapWrapper.h"
#include "io/headers/EthernetHeader.h"

namespace velmora {

class EthernetHandler final : public Link {
public:
  static constexpr int kSnapLength = 65536;
  static constexpr int kReadTimeoutMs = 50;
  static constexpr size_t kMinFrameLength = 64;
  static constexpr MacAddress kBroadcast{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  // Opens nothing: the node connection schedules the first Connect.
  explicit EthernetHandler(const ConnectionSettings& settings);
  ~EthernetHandler() override;

  // Stops and closes the capture (breaks the loop, joins the capture
  // thread, closes the handle), then the node connection's teardown.
  void Disconnect(bool notify) override;
  // Picks the adapter, opens the capture, arms the start of reading and
  // reports the status ("opened", or why not).
  void Connect(bool firstAttempt) override;
  // Takes the settings; a closed link is reopened. Always true.
  bool UpdateSettings(const ConnectionSettings& settings) override;
  // Filters one received frame and hands its message on. False when the
  // frame was dropped because the link is closing, or on an error; true
  // otherwise, also when a filter ignored the frame.
  bool HandleIncoming(const std::vector<uint8_t>& bytes,
                      const boost::system::error_code& error) override;
  // Sends one message as one frame; true when the adapter took it.
  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override;

  // The adapter the last Connect chose (empty before).
  NetworkAdapter GetAdapter() const;
  // Whether a gateway is locked, and where frames go now.
  bool IsGatewayLocked() const;
  MacAddress GetDestination() const;

private:
  // Completion of startTimer, on the "Serial" thread: starts the capture thread.
  void StartReading(const boost::system::error_code& error);
  // Body of the capture thread.
  void StartPcapLoop(std::weak_ptr<EthernetHandler> self,
                     std::shared_ptr<const PcapFunctions> functions, pcap_t* handle,
                     uint64_t generation);
  // The capture loop calls it once per captured frame; `user` is the link.
  static void CaptureCallback(u_char* user, const pcap_pkthdr* header, const u_char* bytes);
  // On the "Serial" thread: the loop of capture `generation` ended by itself.
  void CaptureEnded(uint64_t generation);

  boost::asio::io_context& serialIo;
  boost::asio::steady_timer startTimer;  // linkMutex

  std::mutex linkMutex;
  std::unique_ptr<std::thread> captureThread;  // linkMutex
  std::atomic<bool> loopRunning{false};
  std::atomic<bool> stopRequested{false};  // Disconnect broke the loop

  // The capture handle and the gateway's address (see the lock order above).
  mutable std::mutex captureMutex;
  // Written with linkMutex and captureMutex held; read under either.
  pcap_t* captureHandle = nullptr;
  std::shared_ptr<const PcapFunctions> pcap;  // with captureHandle
  uint64_t captureGeneration = 0;             // with captureHandle: counts opens

  NetworkAdapter adapter;  // stateMutex: device, name, MAC text, own MAC
  // Set once under captureMutex, after destMac, and never cleared.
  std::atomic<bool> gatewayLocked{false};
  MacAddress destMac = kBroadcast;  // captureMutex; fixed once gatewayLocked
};

}  // namespace velmora
