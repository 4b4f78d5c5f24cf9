#include "support/SimulatedFlash.h"

#include <algorithm>

#include "data/command/FlashCommands.h"

namespace velmora::test {

void SimulatedFlash::PutFile(const std::wstring& name, Bytes bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = std::move(bytes);
}

std::optional<SimulatedFlash::Bytes> SimulatedFlash::File(const std::wstring& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void SimulatedFlash::SetReply(uint8_t type, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[type] = reply;
}

void SimulatedFlash::SetBlockSize(size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  blockSize_ = size;
}

void SimulatedFlash::SetReadPlan(ReadPlan plan) {
  std::lock_guard<std::mutex> lock(mutex_);
  plan_ = std::move(plan);
}

SimulatedFlash::Log SimulatedFlash::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

SimulatedFlash::Bytes SimulatedFlash::Container(uint8_t type, const Bytes& payload) {
  const size_t length = payload.size() + 3;
  // A length byte of 0 stands for "the rest of the message".
  Bytes out{static_cast<uint8_t>(length <= 255 ? length : 0),
            static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(VelmoraCommandGroups::Flash)), type};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

SimulatedFlash::Bytes SimulatedFlash::ReadResponse(uint32_t position, const Bytes& data) {
  Bytes payload{uint8_t(position >> 24), uint8_t(position >> 16), uint8_t(position >> 8),
                uint8_t(position)};
  payload.insert(payload.end(), data.begin(), data.end());
  return Container(FlashRead, payload);
}

std::vector<SimulatedFlash::Bytes> SimulatedFlash::Answer(const VelmoraCommands& request) {
  const auto command = request.GetCommand();
  if (!command || request.GetIsResponse() || request.GetGroup() != VelmoraCommandGroups::Flash) {
    return {};
  }
  const auto type = static_cast<uint8_t>(request.GetType());
  std::lock_guard<std::mutex> lock(mutex_);
  const auto result = [&](bool ok) -> std::vector<Bytes> {
    const auto it = replies_.find(type);
    const Reply reply = it == replies_.end() ? Reply::Answer : it->second;
    if (reply == Reply::Silent) return {};
    return {Container(type, {static_cast<uint8_t>(ok && reply == Reply::Answer ? 1 : 0)})};
  };
  switch (type) {
    case FlashOpen: {
      const auto& open = dynamic_cast<const FlashOpenRequest&>(*command);
      ++log_.opens;
      log_.names.push_back(open.filename);
      const bool found = files_.count(open.filename) != 0;
      if (found) open_ = open.filename;
      return result(found);
    }
    case FlashCreate: {
      const auto& create = dynamic_cast<const FlashCreateRequest&>(*command);
      ++log_.creates;
      log_.names.push_back(create.filename);
      auto answer = result(true);
      if (!answer.empty() && answer.front().back() == 1) {
        files_[create.filename].clear();
        writing_ = create.filename;
      }
      return answer;
    }
    case FlashWrite: {
      const auto& write = dynamic_cast<const FlashWriteRequest&>(*command);
      log_.writes.push_back(write.data.size());
      auto answer = result(writing_.has_value());
      if (!answer.empty() && answer.front().back() == 1) {
        Bytes& file = files_[*writing_];
        file.insert(file.end(), write.data.begin(), write.data.end());
      }
      return answer;
    }
    case FlashClose:
      ++log_.closes;
      open_.reset();
      writing_.reset();
      return result(true);
    case FlashRead: {
      const auto& read = dynamic_cast<const FlashReadRequest&>(*command);
      ++log_.reads;
      log_.readSizes.push_back(read.readSize);
      const auto it = replies_.find(type);
      if (it != replies_.end() && it->second == Reply::Silent) return {};
      if (!open_) return {};
      const Bytes& file = files_[*open_];
      std::vector<Bytes> out;
      if (plan_) {
        for (const Bytes& payload : plan_(file, read.readSize)) {
          out.push_back(Container(FlashRead, payload));
        }
        return out;
      }
      const size_t size = std::min<size_t>(file.size(), read.readSize);
      for (size_t pos = 0; pos < size; pos += blockSize_) {
        const size_t n = std::min(blockSize_, size - pos);
        out.push_back(ReadResponse(static_cast<uint32_t>(pos),
                                   Bytes(file.begin() + static_cast<std::ptrdiff_t>(pos),
                                         file.begin() + static_cast<std::ptrdiff_t>(pos + n))));
      }
      return out;
    }
    default: return {};
  }
}

}  // namespace velmora::test
