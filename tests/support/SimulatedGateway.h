#pragma once
// A simulated gateway with its nodes at the far end of an external byte pipe:
// the host's writer (it receives the library's serial frames) and the source
// of what the library's reader gets. It plays the node side of the protocol
// as a separate implementation would:
// - answers node validation: configuration requests (its configuration set,
//   or its capability descriptors when those are asked for), version and
//   serial-number service requests (service version 1 and 0), the clock
//   (set and read), the logging state, the flash status and the node status;
// - answers the file requests of its flash file system when it has one
//   (see SimulatedFlash);
// - acknowledges every other command with a response of the same group and
//   type carrying a true result byte;
// - takes the reprogramming messages through the node's reprogramming side
//   when it has one (see SimulatedReprogramming), otherwise answers each
//   with success;
// - answers echo requests (the keep-alive) from the gateway's own address;
// - lets a node answer commands itself first (SimulatedNodeSpec::answers);
// - streams sample messages (the accelerometer, legacy channel 0) at a given
//   rate, or a node's own messages with their own sequence numbers at their
//   own pace (StreamMessages; LiveNodeModel makes them as a real node does);
// - receives the library's reliable transport (acknowledging data frames and
//   complete windows, reassembling fragments, unreliable ones too), and sends
//   through it itself for a node behind the gateway (routed): every message
//   of such a node travels as reliable transport frames with the routed flag.
//
// Every reply and every stream message is sent on the gateway's own thread,
// never inside the library's Write: Write only queues the frame. The gateway
// thread is started by Attach and joined by the destructor (or Stop). Nodes
// are added before Attach.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/ExternalConnSettings.h"
#include "io/headers/SubProtocolHeader.h"

namespace velmora::test {

class SimulatedFlash;
class SimulatedReprogramming;

class SimulatedFlashLog;

struct SimulatedNodeSpec {
  explicit SimulatedNodeSpec(uint32_t nodeID = 5, bool behindGateway = false)
      : id(nodeID), routed(behindGateway) {}

  uint32_t id = 5;
  // Behind the gateway: its messages carry the routed flag and go through
  // the reliable transport.
  bool routed = false;
  // What it answers a configuration request with (empty: a radio and a
  // global sampling record).
  VelmoraConfig config;
  // What it answers a capability request with (none when empty).
  VelmoraConfig capabilities;
  ServiceHardwareTypeID hardware = ServiceHardwareTypeID::Tarsyn3D;
  ServiceVersionNumbers firmware{1, 2, 3};
  uint64_t serialNr = 0x00000000A1B2C3D4ULL;
  // Its flash file system: answers the file requests, the status, the
  // listing (unless the flash log lists) and the format when set
  // (otherwise they get the plain answers).
  std::shared_ptr<SimulatedFlash> flash;
  // Its reprogramming side: takes and answers the reprogramming messages
  // when set.
  std::shared_ptr<SimulatedReprogramming> reprogramming;

  // Its flash log: logs what it streams (a dropped message is logged, not
  // sent) and answers the read-back requests when set.
  std::shared_ptr<SimulatedFlashLog> flashLog;

  // Its own answer to a command, asked on the gateway thread before the
  // gateway's defaults (none: the defaults answer).
  using Answers = std::function<std::optional<VelmoraCommands>(const VelmoraCommands& request)>;
  Answers answers;
  // The signal strength its data frames carry as a radio node's do (the
  // framing's raw field: dBm x 100 for a radio of version 1 or later);
  // none when empty.
  std::optional<int16_t> rssiField;
  // Its status answer in the legacy layout: battery (x 0.02 V: 4.00 V),
  // temperature (x 0.5 degrees: 50) and external input (x 0.1 V); no charger
  // unless a test gives one, so that no charging notice comes with every
  // node's first status.
  std::array<uint8_t, 3> statusReadings{200, 100, 0};
};

class SimulatedGateway : public ExternalConnWriter {
public:
  // One message that reached a node.
  struct Delivery {
    uint32_t node = 0;
    bool viaTransport = false;  // reassembled by the node's transport receiver
    bool reliable = false;
    uint32_t fragments = 0;  // transport fragments (0: one unfragmented frame or direct)
    VelmoraProtocol content = VelmoraProtocol::Invalid;  // QDP, SACP or RRP
    std::vector<uint8_t> payload;  // after the data header; the service payload for SACP
    uint32_t source = 0;           // the sender's address in the addressing header
  };
  struct State {
    std::vector<std::vector<uint8_t>> framesFromHost;  // as Write got them
    std::vector<Delivery> deliveries;
    std::map<uint32_t, std::vector<VelmoraConfig>> configsWritten;  // sets that are no request
    std::map<uint32_t, std::vector<VelmoraConfig>> configsLost;     // written sets lost on the way
    std::map<uint32_t, uint32_t> configRequests;
    std::map<uint32_t, uint32_t> capabilityRequests;
    // Configuration and capability requests answered with a set.
    std::map<uint32_t, uint32_t> setsAnswered;
    std::map<uint32_t, std::vector<VelmoraCommands>> commands;
    std::map<uint32_t, std::vector<std::pair<ServiceGroup, uint8_t>>> serviceRequests;
    std::vector<uint8_t> requestIDs;  // every service request's ID, in order
    uint32_t echoRequests = 0;
    std::map<uint32_t, uint32_t> acksFromHost;      // transport acknowledgements per node
    std::map<uint32_t, uint32_t> dataMessagesSent;  // stream and reply data messages per node
    bool silent = false;                            // as SetSilent last set it
  };

  // `hostAddress`: the library's sourceID (the destination of every message
  // the gateway sends); `padding`: the frame padding it sends with.
  explicit SimulatedGateway(uint32_t gatewayAddress = 0xF0, uint32_t hostAddress = 0,
                            uint32_t padding = 4);
  ~SimulatedGateway() override;
  SimulatedGateway(const SimulatedGateway&) = delete;
  SimulatedGateway& operator=(const SimulatedGateway&) = delete;

  void AddNode(SimulatedNodeSpec spec);
  // Starts the gateway thread; what it sends goes to `reader`.
  void Attach(std::shared_ptr<ExternalConnReader> reader);
  // Joins the gateway thread (queued work is dropped).
  void Stop();

  // From the library: one frame, queued for the gateway thread.
  void Write(const std::vector<uint8_t>& frame) override;

  // Stops answering (and streaming) while set: a gateway gone silent.
  void SetSilent(bool silent);
  // While set, the nodes take configuration requests in (and count them)
  // but answer none, while everything else is answered: a node's set the
  // library asks again for on its own timers then never lands over what a
  // test has handed a window.
  void SetSetRequestsUnanswered(bool unanswered);
  // `messages` sample messages of `samplesPerMessage` accelerometer samples
  // from the node, at `samplesPerSecond` (0: as fast as the thread goes).
  // The sample values carry the message's sequence number (x) and the
  // sample's place in the message (y).
  void StreamSamples(uint32_t node, double samplesPerSecond, uint32_t samplesPerMessage,
                     uint32_t messages);
  // One data message of a node's own stream: the sequence number it is
  // stamped with and its payload (sub-messages).
  struct StreamMessage {
    uint32_t sn = 0;
    std::vector<uint8_t> payload;
  };
  // `messages` messages of the node made by `source` (called with 0, 1, ...
  // on the gateway thread), message k due `period` × k after this call. A
  // message that falls due while the gateway is silent is lost, as a
  // node's radio goes on whether anyone listens: the stream goes on with
  // the message due when the gateway speaks again.
  void StreamMessages(uint32_t node, std::chrono::duration<double> period,
                      std::function<StreamMessage(uint64_t k)> source,
                      uint64_t messages = std::numeric_limits<uint64_t>::max());
  // One data message of the node with this payload (sub-messages), sent by
  // the gateway thread as the node sends (directly or, routed, reliably).
  void SendData(uint32_t node, std::vector<uint8_t> payload);
  // One reprogramming answer of the node (RETURN or RETURN_CODE with its
  // byte) that no message asked for, sent by the gateway thread.
  void SendReprogramming(uint32_t node, uint8_t msgType, uint8_t value);
  // Sends to `reader` from now on (a link reopened with the same writer has
  // a new reader).
  void Rebind(std::shared_ptr<ExternalConnReader> reader);
  // Waits until the gateway thread has handled everything queued for it
  // (`timeout` is a watchdog); gives the number of work items it has handled
  // so far, frames and sends alike, or nothing when the watchdog fired.
  std::optional<uint64_t> WaitIdle(
      std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;
  // Called on the gateway thread right before each stream message is handed
  // to the reader, with the node and the message's sequence number.
  void OnStreamSend(std::function<void(uint32_t node, uint32_t sn)> hook);
  // Asked on the gateway thread for every configuration set written to a
  // node (no request): true loses it on the way, so the node neither keeps
  // it nor counts it as written (it is kept in `configsLost`).
  void LoseConfigWrites(std::function<bool(uint32_t node, const VelmoraConfig& set)> lose);

  // A copy of what the gateway has seen so far.
  State Snapshot() const;
  // Waits until `done(state)` holds or `timeout` passes (a watchdog, not a
  // pace); true when it holds.
  bool WaitFor(const std::function<bool(const State&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // The sample payload of one message: the accelerometer channel (mask 0x02)
  // with `count` samples whose x is `sn` and y the sample's place.
  static std::vector<uint8_t> SamplePayload(uint32_t sn, uint32_t count);
  // The configuration set of a node spec, filled in as the node answers.
  static VelmoraConfig DefaultConfig();

private:
  struct Node;
  struct Stream {
    uint32_t node;
    std::chrono::steady_clock::duration interval;
    uint32_t samplesPerMessage;
    uint32_t left;
    std::chrono::steady_clock::time_point due;
  };
  // A node's own stream (StreamMessages): message `next` is due at start +
  // period × next.
  struct SourceStream {
    uint32_t node;
    std::chrono::duration<double> period;
    std::shared_ptr<std::function<StreamMessage(uint64_t)>> source;
    uint64_t count;
    std::chrono::steady_clock::time_point start;
    uint64_t next = 0;
    std::chrono::steady_clock::time_point Due() const;
    // The message due last at `now`.
    uint64_t DueAt(std::chrono::steady_clock::time_point now) const;
  };

  void run();
  // Handles one message from the host; replies go to `out`.
  void handleMessage(const std::vector<uint8_t>& buffer, size_t start, size_t end,
                     std::vector<std::vector<uint8_t>>& out);
  void handleTransport(Node& node, const HeaderMap& headers, const std::vector<uint8_t>& data,
                       std::vector<std::vector<uint8_t>>& out);
  // A whole message for a node (inner chain and payload), with the outer
  // addressing.
  void deliver(Node& node, const std::vector<uint8_t>& message, size_t start, Delivery delivery,
               std::vector<std::vector<uint8_t>>& out);
  void handleData(Node& node, const std::vector<uint8_t>& bytes, size_t start, size_t end,
                  std::vector<std::vector<uint8_t>>& out);
  void handleService(Node& node, const HeaderMap& headers, std::vector<std::vector<uint8_t>>& out);
  std::optional<VelmoraCommands> answer(const SimulatedNodeSpec& spec,
                                        const VelmoraCommands& request) const;
  // Frames that carry one message of the node (data or service).
  void sendFromNode(Node& node, const std::shared_ptr<HeaderMap>& inner,
                    const std::vector<uint8_t>& payload, std::vector<std::vector<uint8_t>>& out);
  void sendData(Node& node, const std::vector<uint8_t>& payload,
                std::vector<std::vector<uint8_t>>& out);
  // A data message stamped with `sn`; the node's later replies count on
  // from it.
  void sendDataAs(Node& node, uint32_t sn, const std::vector<uint8_t>& payload,
                  std::vector<std::vector<uint8_t>>& out);
  std::vector<uint8_t> frameOf(const std::shared_ptr<HeaderMap>& headers,
                               const std::vector<uint8_t>& payload) const;
  void record(const std::function<void(State&)>& change);

  const uint32_t gatewayAddress_;
  const uint32_t hostAddress_;
  const uint32_t padding_;
  std::map<uint32_t, std::unique_ptr<Node>> nodes_;  // fixed once attached

  mutable std::mutex queueMutex_;
  mutable std::condition_variable queueCv_;
  std::deque<std::vector<uint8_t>> inbox_;
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> dataToSend_;
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> reprogrammingToSend_;
  bool busy_ = false;     // the thread handles what it took from the queues
  uint64_t handled_ = 0;  // work items taken from the queues so far
  std::vector<Stream> streams_;
  std::vector<SourceStream> sourceStreams_;
  bool stop_ = false;
  bool silent_ = false;
  std::atomic<bool> setRequestsUnanswered_{false};
  std::function<void(uint32_t, uint32_t)> onStreamSend_;
  // Guarded by stateMutex_; called through a copy of the pointer, so a
  // function with state of its own keeps it from call to call.
  std::shared_ptr<std::function<bool(uint32_t, const VelmoraConfig&)>> loseConfig_;
  std::shared_ptr<ExternalConnReader> reader_;
  std::thread thread_;

  mutable std::mutex stateMutex_;
  mutable std::condition_variable stateCv_;
  State state_;
};

}  // namespace velmora::test
