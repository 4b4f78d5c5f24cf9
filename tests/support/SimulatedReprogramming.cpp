#include "support/SimulatedReprogramming.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <utility>

#include "data/ByteCodec.h"
#include "io/headers/RRPHeader.h"

namespace velmora::test {

namespace {

using Rrp = RemoteReprogrammingProtocolHeader;

constexpr uint8_t kCheckMismatch = 2;  // the node's code for a wrong check value
constexpr uint8_t kWillReprogram = 1;  // the run command accepted: the node applies it
constexpr size_t kTargetHeader = 4;
constexpr size_t kSegmentHeader = 8;  // total length and address

}  // namespace

void SimulatedReprogramming::SetReply(uint8_t msgType, Reply reply, uint8_t code) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[msgType] = {reply, code};
}

void SimulatedReprogramming::SetLockAnswersWithCode(bool withCode) {
  std::lock_guard<std::mutex> lock(mutex_);
  lockWithCode_ = withCode;
}

uint16_t SimulatedReprogramming::CheckValue(uint16_t value, const Bytes& bytes) {
  for (uint8_t b : bytes) {
    value = static_cast<uint16_t>(value ^ b);
    for (int bit = 0; bit < 8; ++bit) {
      value = (value & 0x8000) ? static_cast<uint16_t>((value << 1) ^ 0x1021)
                               : static_cast<uint16_t>(value << 1);
    }
  }
  return value;
}

std::vector<SimulatedReprogramming::Answer> SimulatedReprogramming::Handle(uint8_t msgType,
                                                                           const Bytes& payload) {
  std::vector<Answer> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.messages.emplace_back(msgType, payload);
    const bool withCode = (msgType == Rrp::LOCK_FLASH && lockWithCode_) ||
                          msgType == Rrp::VERIFY_CRC || msgType == Rrp::RUN_LOADER;
    const auto ok = [&](uint8_t code = 0) {
      out.push_back(withCode ? Answer{Rrp::RETURN_CODE, code} : Answer{Rrp::RETURN, 1});
    };
    const auto it = replies_.find(msgType);
    const Reply reply = it == replies_.end() ? Reply::Answer : it->second.first;
    if (reply == Reply::DropLink) {
      linkDropDue_ = true;
    } else if (reply == Reply::Refuse) {
      out.push_back(withCode ? Answer{Rrp::RETURN_CODE, it->second.second}
                             : Answer{Rrp::RETURN, 0});
    } else if (reply == Reply::Answer) {
      switch (msgType) {
        case Rrp::LOCK_FLASH:
          log_.locked = true;
          expectHeader_ = lockWithCode_;
          ok();
          break;
        case Rrp::SET_TARGET:
          if (payload.size() != 1 || !log_.locked) {
            out.push_back({Rrp::RETURN, 0});
            break;
          }
          log_.target = payload[0];
          firstBlock_ = true;
          check_ = 0;
          stream_.clear();
          ok();
          break;
        case Rrp::FIRMWARE_DATA: {
          if (!log_.locked) {
            out.push_back({Rrp::RETURN, 0});
            break;
          }
          check_ = CheckValue(check_, payload);
          size_t from = 0;
          if (firstBlock_ && expectHeader_) {
            from = std::min(kTargetHeader, payload.size());
            log_.targetHeader.assign(payload.begin(),
                                     payload.begin() + static_cast<std::ptrdiff_t>(from));
          }
          firstBlock_ = false;
          stream_.insert(stream_.end(), payload.begin() + static_cast<std::ptrdiff_t>(from),
                         payload.end());
          ok();
          break;
        }
        case Rrp::VERIFY_CRC: {
          const bool match = payload.size() == 2 &&
                             static_cast<uint16_t>((payload[0] << 8) | payload[1]) == check_;
          ++(match ? log_.checksMatched : log_.checksRefused);
          ok(match ? 0 : kCheckMismatch);
          break;
        }
        case Rrp::RUN_LOADER:
          assemble();
          log_.loaderInfo = payload;
          log_.locked = false;
          if (log_.target != 0) updated_ = Answer{Rrp::RETURN, 1};
          ok(kWillReprogram);
          break;
        case Rrp::UNLOCK_FLASH:
          log_.locked = false;
          ok();
          break;
        default: out.push_back({Rrp::RETURN, 0}); break;
      }
    }
  }
  changed_.notify_all();
  return out;
}

void SimulatedReprogramming::assemble() {
  // The blocks carry each segment as its total length (data + 8) and its
  // address, big-endian, then its data; a segment spans as many blocks as
  // its data needs.
  std::map<uint32_t, Bytes> segments;
  try {
    ByteReader r(stream_, "SimulatedReprogramming");
    while (!r.AtEnd()) {
      const uint32_t total = r.U32();
      const uint32_t address = r.U32();
      if (total < kSegmentHeader || total - kSegmentHeader > r.Remaining()) {
        log_.malformed = true;
        break;
      }
      segments[address] = r.Bytes(total - kSegmentHeader);
    }
  } catch (const std::exception&) {
    log_.malformed = true;  // a block cut inside a segment's header
  }
  log_.images[log_.target] = std::move(segments);
  stream_.clear();
}

bool SimulatedReprogramming::LinkDropDue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return linkDropDue_;
}

bool SimulatedReprogramming::TakeLinkDrop() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(linkDropDue_, false);
}

std::optional<SimulatedReprogramming::Answer> SimulatedReprogramming::TakeUpdated() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(updated_, std::nullopt);
}

SimulatedReprogramming::Log SimulatedReprogramming::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

bool SimulatedReprogramming::WaitFor(const std::function<bool(const Log&)>& done,
                                     std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(log_); });
}

}  // namespace velmora::test
