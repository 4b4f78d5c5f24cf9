#pragma once
// Makes sure that, for every node heard on a live link, the library learns
// the node's configuration set, the capabilities of its sensors that have
// them, its version and serial number, its logging, flash and power state,
// and that the node's clock agrees with the computer's. It writes requests
// through the link, arms a timer per request and repeats unanswered ones with
// growing, randomised waits up to a limit. It also repeats logging commands
// whose response does not come, and asks again for configuration types that
// were written to a node.
//
// Every transformer owns one (shared). Only a live link binds it (Init); an
// unbound or stopped validator writes nothing. Answers reach it through its
// owner's listener; it keeps only bookkeeping and calls nothing of its owner.
//
// Threads: the checks and Received* calls come on the listener thread; the
// timer handlers run on the loop that the connection names (the "Serial" I/O
// thread); the send calls come from the facade. Handlers hold weak references.
//
// Lock: one, validatorLock, over the binding (connection, name, start-up
// broadcast, held-back sets) and every node's bookkeeping, which a check reads
// and changes together. It is held across a write to the link, so a request
// is written, marked and timed as one step, and nothing is written once stop
// returned. The write path reads the owner's stores (a node's route, under the
// transformer's store lock) and queues its listener events on "Listen": so
// validatorLock comes before the store lock, and the owner never calls into
// the validator with its stores locked (it keeps its own copy of the source
// name for that). The validator calls no code of its owner; a write calls
// nothing that takes validatorLock.
//
// Most messages come from nodes whose every item has an entry already, so
// checkValidity first reads, without the lock, one bit per node that says
// so (`settled`). A bit is set and cleared only under validatorLock: set
// when the node has an entry for every item and a configuration entry (or
// the start-up broadcast asks for its set), cleared before its entries are
// forgotten (clearNodeInfo) and, for every node, when a broadcast ends, a
// binding begins or stop unbinds. So a set bit means the check would ask
// for nothing; a message that races such a change may skip its check, and
// the node's next message makes it.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "data/ConfigType.h"
#include "data/DeadlineTimer.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"

namespace velmora {

class NodeConnection;
struct ServiceResponse;

class NodeValidator : public std::enable_shared_from_this<NodeValidator> {
public:
  static constexpr uint32_t kAllNodes = 0xFFFF;

  // The information items of a node, checked in this order for a new node.
  enum class NodeInfoType : uint32_t {
    Version = 0,
    SerialNr = 1,
    SetRTC = 2,
    GetRTC = 3,
    LoggingState = 4,
    FlashStatus = 5,
    Status = 6,
  };

  explicit NodeValidator(const std::wstring& name);
  ~NodeValidator();
  NodeValidator(const NodeValidator&) = delete;
  NodeValidator& operator=(const NodeValidator&) = delete;

  // Binds the validator to a live link and starts the start-up broadcast (the
  // request for every configuration type to every node, five times, 500 ms
  // apart, until the first configuration set arrives). Binding again after
  // `stop` resumes validation with a new broadcast. An empty pointer is logged
  // and leaves the validator unbound.
  void Init(std::shared_ptr<NodeConnection> connection);
  // Unbinds: timers still armed fire without effect, configuration sets held
  // back during the broadcast are dropped, nothing more is written.
  void stop();
  std::wstring getName() const;

  // False when unbound, stopped, or the node is ignored.
  bool shouldValidate(uint32_t node) const;
  // Forgets the node (0xFFFF: every node); its next batch starts afresh.
  void clearNodeInfo(uint32_t node);
  // No more requests for the node until its information is cleared.
  void ignoreNode(uint32_t node);

  // After every batch received from a node: asks for what is still unknown.
  void checkValidity(uint32_t node);
  // A set that brings a type not known before restores the node's request
  // budget and asks at once for what is still missing; a set that brings
  // nothing new leaves the request out to its timer.
  void ReceivedConfig(uint32_t node, const VelmoraConfig& config);
  void ReceivedCommand(uint32_t node, const VelmoraCommands& commands);
  void ReceivedServiceResponse(uint32_t node, const ServiceResponse& response);
  // A configuration type was written to the node (0xFFFF: every tracked
  // node): ask for it again 166 to 332 ms plus `extraDelayMs` later.
  void clearSensorConfig(uint32_t node, ConfigType type, uint32_t extraDelayMs);

  // Writes a configuration set to the node: false when unbound or when the
  // write fails. During the start-up broadcast the set is held back and
  // written, in order, when the broadcast ends; the result is then true.
  bool sendConfiguration(uint32_t node, const VelmoraConfig& config);
  // Writes a command; logging Start, Stop, Open and Close commands are
  // written again (up to three times, 1.5 to 2 s apart) until their response
  // arrives. False when unbound or when the write fails.
  bool sendCommand(uint32_t node, const VelmoraCommands& commands);

  // Test seam: the source of the random factor r in [0, 1] that spreads the
  // waits. By default a uniform generator. It is called with the validator's
  // lock held, so it must not call the validator.
  void setRandomFactor(std::function<double()> source);

private:
  // Bookkeeping of one requested item: the start-up broadcast, a node's
  // configuration set, one capability, one information item, one watched
  // logging command.
  struct ValidInfo {
    bool valid = false;
    // A request is out with its timer armed: no check asks again until an
    // answer or the timer ends it.
    bool pending = false;
    uint32_t retries = 0;  // requests since the item was last reset
    uint32_t maxRetries = 3;
    double timeout = 1.0;  // ms: the delay of the next arming
    // Made on first use and kept; destroying it cancels its wait.
    std::unique_ptr<DeadlineTimer> timer;
    // The number of the arming in progress (0: none). Numbers are unique
    // per validator, so a completion that was already queued when the timer
    // was armed again, or its entry replaced, is recognised as stale.
    uint64_t armed = 0;

    // Known: not pending, retries 0, timer cancelled and released.
    void setValid();
    // A request was written: pending, one more of the budget used.
    void claim();
    // Not pending any more; true when retries are left.
    bool timedOut();
  };
  struct ConfigValidInfo {
    std::map<ConfigType, bool> valid;  // received, or given up
    ValidInfo info;
  };
  struct CapabilityValidInfo {
    ConfigType configType;
    uint8_t sensorID;
    ValidInfo info;
  };
  struct CommandResponseInfo {
    VelmoraCommands commands;  // the message last written
    ValidInfo info;
  };
  struct HeldBackConfig {
    uint32_t node;
    VelmoraConfig config;
  };
  using Expiry = std::function<void(uint64_t armed, const boost::system::error_code&)>;

  // Everything below runs with validatorLock held, but the timer handlers
  // (*Timeout), which take it.

  // Arms the item's timer for `delayMs` (truncated to whole milliseconds);
  // `onExpiry` receives the arming's number and the wait's error. Without a
  // timer loop nothing is armed.
  void arm(ValidInfo& info, boost::asio::io_context* context, double delayMs, Expiry onExpiry);
  // A handler that runs `member` on this validator while it still exists.
  template <class F>
  Expiry guarded(F member);

  // What shouldValidate answers.
  bool validating(uint32_t node) const;
  // True when checkValidity would ask for nothing: unbound, stopped or
  // ignored, or the node tracked (or the broadcast asking for it) with an
  // entry for every item (the checks skip what has an entry). False when in
  // doubt.
  bool nothingToCheck(uint32_t node) const;
  // The node's settled bit (any thread, no lock); false for node numbers
  // beyond the table.
  bool settledNode(uint32_t node) const;
  // Sets the node's bit when checkValidity would ask for nothing because
  // every entry is there (see the class comment for what clears it).
  void settle(uint32_t node);
  // Clears the node's bit (0xFFFF: every bit) before its entries go.
  void unsettle(uint32_t node);
  void checkConfigValidity(uint32_t node, bool endBroadcast);
  void checkCapabilityValidity(uint32_t node);
  void checkNodeValidity(uint32_t node, NodeInfoType item);
  // Writes the request of one information item to the bound connection;
  // false when nothing could be written.
  bool writeItemRequest(uint32_t node, NodeInfoType item, uint32_t attempts);
  void updateConfigValidInfo(uint32_t node, ConfigType type);
  void enableCapabilityValidInfo(uint32_t node, ConfigType type, uint8_t sensorID);
  void updateCapabilityValidInfo(uint32_t node, ConfigType type, uint8_t sensorID);
  void updateNodeValidInfo(uint32_t node, NodeInfoType item);
  // The item becomes unknown with a whole budget and is asked for after its
  // current timeout.
  void rearmNodeValidInfo(uint32_t node, NodeInfoType item);
  void removeCommandResponseInfo(uint32_t node, uint8_t type);
  // What sendCommand does.
  bool writeCommand(uint32_t node, const VelmoraCommands& commands);

  void broadcastTimeout(uint64_t armed, const boost::system::error_code& error);
  // `owner`: the node whose entry's timer this is (node 0xFFFF is checked
  // through every tracked node's timer).
  void configValidTimeout(uint32_t node, uint32_t owner, uint64_t armed,
                          const boost::system::error_code& error);
  void capabilityValidTimeout(uint32_t node, ConfigType type, uint8_t sensorID, uint64_t armed,
                              const boost::system::error_code& error);
  void nodeValidTimeout(uint32_t node, NodeInfoType item, uint64_t armed,
                        const boost::system::error_code& error);
  void commandResponseTimeout(uint32_t node, uint8_t type, uint64_t armed,
                              const boost::system::error_code& error);

  bool broadcastPending() const;
  // Ends the broadcast phase and writes the sets held back during it.
  void endBroadcast();
  void writeHeldBack();
  void armBroadcast();

  double randomFactor();
  // The timeout of the next request: 500 ms x (1 + r) at first, then the
  // previous one x (1 + r).
  void growTimeout(ValidInfo& info);

  // The name in double quotes, as log lines show it.
  std::wstring quotedName() const;

  mutable std::mutex validatorLock;

  // Guarded by validatorLock.
  std::shared_ptr<NodeConnection> connection;
  std::wstring name;
  ValidInfo broadcast;
  std::vector<HeldBackConfig> heldBack;
  bool stopped = false;
  std::map<uint32_t, bool> ignored;
  boost::asio::io_context* timerContext = nullptr;
  std::map<uint32_t, ConfigValidInfo> configs;
  std::map<uint32_t, std::vector<CapabilityValidInfo>> capabilities;
  std::map<uint32_t, std::map<NodeInfoType, ValidInfo>> nodeInfo;
  std::map<uint32_t, std::map<uint8_t, CommandResponseInfo>> commandResponses;
  std::function<double()> randomSource;
  std::mt19937 randomEngine;
  uint64_t armings = 0;  // the armings so far: each arming's number

  // One bit per node number below kAllNodes (8 KiB): written under
  // validatorLock, read by checkValidity without it (see above).
  static constexpr size_t kSettledWords = (kAllNodes + 63) / 64;
  std::array<std::atomic<uint64_t>, kSettledWords> settled{};
};

}  // namespace velmora
