/*
 * Plays the flash memory of a node in memory, turning each flash request into the reply messages a
 * test should receive. Files, settings and counters sit behind one mutex, so a test can change or
 * read them while another thread sends requests. Answer does the work: it logs the request,
 * applies the outcome set for its type, changes the files and packs replies with Container. Writes
 * need an acknowledged create first and reads a successful open; close and an acknowledged format
 * end both.
 */
#include "support/SimulatedFlash.h"

#include <algorithm>

#include "data/command/FlashCommands.h"

namespace velmora::test {

void SimulatedFlash::PutFile(const std::wstring& name, Bytes bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  files_[name] = std::move(bytes);
}

// Hands back a copy, so the bytes stay valid after the lock is released; an unknown name gives
// nullopt, an empty file an empty vector.
std::optional<SimulatedFlash::Bytes> SimulatedFlash::File(const std::wstring& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

// The time is kept apart from the file, so it may be set before the file exists; an acknowledged
// format drops it.
void SimulatedFlash::SetCreateTime(const std::wstring& name, uint32_t createTime) {
  std::lock_guard<std::mutex> lock(mutex_);
  createTimes_[name] = createTime;
}

void SimulatedFlash::SetStorage(Storage storage) {
  std::lock_guard<std::mutex> lock(mutex_);
  storage_ = storage;
}

void SimulatedFlash::SetListChunk(size_t files) {
  std::lock_guard<std::mutex> lock(mutex_);
  // At least 1, because the listing compares the chunk's size after adding a file and would never
  // match 0.
  listChunk_ = std::max<size_t>(files, 1);
}

void SimulatedFlash::SetReply(uint8_t type, Reply reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  replies_[type] = reply;
}

void SimulatedFlash::SetBlockSize(size_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The read loop advances by this size, so it must be above zero.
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
  // Three header bytes count towards the length: a payload of 252 gives 255, while 253 gives 256
  // and is sent as 0.
  const size_t length = payload.size() + 3;
  // A length byte of 0 stands for "the rest of the message".
  Bytes out{static_cast<uint8_t>(length <= 255 ? length : 0),
            static_cast<uint8_t>(0xE0 | static_cast<uint8_t>(VelmoraCommandGroups::Flash)), type};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

SimulatedFlash::Bytes SimulatedFlash::ReadResponse(uint32_t position, const Bytes& data) {
  // The position goes first, high byte first: 260 becomes 0, 0, 1, 4.
  Bytes payload{uint8_t(position >> 24), uint8_t(position >> 16), uint8_t(position >> 8),
                uint8_t(position)};
  payload.insert(payload.end(), data.begin(), data.end());
  return Container(FlashRead, payload);
}

// Holds the lock throughout, so a read plan called from here must not call back into this object.
// Responses and requests of other groups get no reply.
std::vector<SimulatedFlash::Bytes> SimulatedFlash::Answer(const VelmoraCommands& request) {
  const auto command = request.GetCommand();
  if (!command || request.GetIsResponse() || request.GetGroup() != VelmoraCommandGroups::Flash) {
    return {};
  }
  const auto type = static_cast<uint8_t>(request.GetType());
  std::lock_guard<std::mutex> lock(mutex_);
  // The one-byte outcome: 1 only if the operation worked and the set reply is Answer, otherwise 0,
  // or no message at all when Silent. Callers test the last byte for 1 before they change
  // anything.
  const auto result = [&](bool ok) -> std::vector<Bytes> {
    const auto it = replies_.find(type);
    const Reply reply = it == replies_.end() ? Reply::Answer : it->second;
    if (reply == Reply::Silent) return {};
    return {Container(type, {static_cast<uint8_t>(ok && reply == Reply::Answer ? 1 : 0)})};
  };
  switch (type) {
    case FlashStatus: {
      ++log_.statuses;
      uint64_t used = 0;
      for (const auto& [name, bytes] : files_) used += bytes.size();
      // A set free size wins; otherwise it is what the files leave, held at 0 so that the unsigned
      // subtraction cannot wrap.
      const uint64_t free =
          storage_.freeMemory.value_or(storage_.memorySize > used ? storage_.memorySize - used : 0);
      Bytes payload{0x40 /* extended, state OK */, static_cast<uint8_t>(storage_.fileSystem)};
      const auto put = [&payload](uint64_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
          payload.push_back(static_cast<uint8_t>(value >> shift));
      };
      put(storage_.memorySize, 8);
      put(free, 8);
      put(files_.size(), 4);
      return {Container(FlashStatus, payload)};
    }
    case FlashListEx: {
      ++log_.listings;
      std::vector<Bytes> out;
      FlashListExResponse chunk(Bytes{0}.data(), 1);
      const auto flush = [&] {
        out.push_back(Container(FlashListEx, chunk.Encoded()));
        chunk.flashFile.clear();
        // The index wraps after 15 back to 0.
        chunk.chunkIndex = static_cast<uint8_t>((chunk.chunkIndex + 1) & 0x0F);
      };
      for (const auto& [name, bytes] : files_) {
        const auto created = createTimes_.find(name);
        const uint32_t time = created == createTimes_.end() ? 1'700'000'000 : created->second;
        chunk.flashFile.emplace_back(name, static_cast<uint32_t>(bytes.size()), time, time, time);
        if (chunk.flashFile.size() == listChunk_) flush();
      }
      // Sends the remainder, and one empty chunk when there are no files, so a listing is always
      // answered. Four files in chunks of two give two messages, with no empty third.
      if (!chunk.flashFile.empty() || out.empty()) flush();
      return out;
    }
    case FlashFormat:
      ++log_.formats;
      {
        // A refused or silent format must leave the files as they were.
        auto answer = result(true);
        if (answer.empty() || answer.front().back() != 1) return answer;
      }
      files_.clear();
      createTimes_.clear();
      open_.reset();
      writing_.reset();
      return result(true);
    case FlashOpen: {
      const auto& open = dynamic_cast<const FlashOpenRequest&>(*command);
      ++log_.opens;
      log_.names.push_back(open.filename);
      const bool found = files_.count(open.filename) != 0;
      // Depends only on the file existing, not on the set reply; a failed open keeps the earlier
      // file open.
      if (found) open_ = open.filename;
      return result(found);
    }
    case FlashCreate: {
      const auto& create = dynamic_cast<const FlashCreateRequest&>(*command);
      ++log_.creates;
      log_.names.push_back(create.filename);
      auto answer = result(true);
      if (!answer.empty() && answer.front().back() == 1) {
        // Creating an existing name empties it.
        files_[create.filename].clear();
        writing_ = create.filename;
      }
      return answer;
    }
    case FlashWrite: {
      const auto& write = dynamic_cast<const FlashWriteRequest&>(*command);
      // Logged before the outcome is known, so refused writes count too.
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
      // Only Silent affects reads; there is no outcome byte to refuse with.
      if (it != replies_.end() && it->second == Reply::Silent) return {};
      if (!open_) return {};
      const Bytes& file = files_[*open_];
      std::vector<Bytes> out;
      // A plan replaces the block splitting and supplies whole payloads, position bytes included.
      if (plan_) {
        for (const Bytes& payload : plan_(file, read.readSize)) {
          out.push_back(Container(FlashRead, payload));
        }
        return out;
      }
      // Never reads past the file. With 10 bytes, a read size of 9 and blocks of 4, the replies
      // start at 0, 4 and 8 and carry 4, 4 and 1 bytes; an empty file gives none.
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
