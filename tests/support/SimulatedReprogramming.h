#pragma once
// The remote-reprogramming side of a simulated node: it takes the
// reprogramming messages a host sends (lock, target, data blocks, check
// value, run, unlock) as a node does, keeps its own copy of the image it was
// sent, and says how it answers each one: RETURN (one byte, non-zero for
// success) or RETURN_CODE (one code byte, below 2 for success).
//
// The node assembles the data blocks into segments from their own length
// and address fields, so a test can compare what arrived with the package's
// segments. It checks the check value the host sends against the one it
// computed over the bytes it received, and refuses a mismatch with code 2.
//
// Each message type can be refused (with a code where the answer carries
// one), left unanswered, or answered by dropping the link: the node then
// answers nothing and raises LinkDropDue, which the test acts on (an
// external pipe has no far end that can close it). After the run command of
// a target other than the main one, the node later says that the target was
// updated: it holds that notice until the test takes it (TakeUpdated), as the
// node takes its time to apply the firmware.
//
// Thread-safe: the gateway thread feeds it, the test configures and reads.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace velmora::test {

class SimulatedReprogramming {
public:
  using Bytes = std::vector<uint8_t>;
  enum class Reply { Answer, Refuse, Silent, DropLink };

  // One answer of the node: RETURN or RETURN_CODE with its byte.
  struct Answer {
    uint8_t msgType = 0;
    uint8_t value = 0;
    bool operator==(const Answer&) const = default;
  };

  struct Log {
    // Every message received: its type and payload, in order.
    std::vector<std::pair<uint8_t, Bytes>> messages;
    bool locked = false;
    uint8_t target = 255;
    // The 4 bytes that came in front of the first data block (the node asked
    // for them by answering the lock with a code).
    Bytes targetHeader;
    // The images the node accepted with a run command, per target: the
    // segments by address.
    std::map<uint8_t, std::map<uint32_t, Bytes>> images;
    // The loader information of the latest run command.
    Bytes loaderInfo;
    // Check values: matched, and refused as not matching.
    uint32_t checksMatched = 0, checksRefused = 0;
    // Data blocks that did not assemble into whole segments.
    bool malformed = false;
  };

  // How the node treats messages of `msgType` from now on; `code` is the
  // refusal code of the messages answered with RETURN_CODE.
  void SetReply(uint8_t msgType, Reply reply, uint8_t code = 3);
  // Whether the node answers the lock with a code (asking for the target
  // header in front of the first block) or with a plain RETURN.
  void SetLockAnswersWithCode(bool withCode);

  // The node's answers to one message of `msgType` with `payload`.
  std::vector<Answer> Handle(uint8_t msgType, const Bytes& payload);

  // True once a message was answered by dropping the link; cleared by
  // TakeLinkDrop.
  bool LinkDropDue() const;
  bool TakeLinkDrop();
  // The held notice that a target other than the main one was updated, when
  // there is one (taken once).
  std::optional<Answer> TakeUpdated();

  Log Snapshot() const;
  bool WaitFor(const std::function<bool(const Log&)>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(20)) const;

  // The node's check value over `bytes`, continuing from `value`: each byte
  // enters the low end of a 16-bit register shifted left through the
  // polynomial 0x1021.
  static uint16_t CheckValue(uint16_t value, const Bytes& bytes);

private:
  void assemble();

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<uint8_t, std::pair<Reply, uint8_t>> replies_;
  bool lockWithCode_ = true;
  bool expectHeader_ = false;
  bool firstBlock_ = true;
  uint16_t check_ = 0;
  Bytes stream_;  // the data blocks of the current target, target header left out
  bool linkDropDue_ = false;
  std::optional<Answer> updated_;
  Log log_;
};

}  // namespace velmora::test
