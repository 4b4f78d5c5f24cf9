#include "data/DataBuffer.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "dll/DebugLog.h"
#include "io/Context.h"

namespace velmora {

// The registry keeps the buffers in order of creation; the index beside it
// finds the buffer of a (source, node) without walking all of them.
// A part of the context, one of the tables under its leaf lock: each
// operation holds it only to find a buffer and copy or move samples in or
// out. Samples are plain values (their destruction frees memory and takes
// no lock), so a trim drops them in place; removed buffers are destroyed
// after the lock.
struct DataBufferRegistry {
  std::mutex& lock;
  std::vector<std::shared_ptr<DataBuffer>> buffers;
  std::unordered_map<std::wstring, std::unordered_map<uint32_t, std::shared_ptr<DataBuffer>>> index;
  std::map<std::wstring, uint32_t> capacities;

  DataBuffer* Find(const std::wstring& source, uint32_t nodeID) const {
    const auto s = index.find(source);
    if (s == index.end()) return nullptr;
    const auto n = s->second.find(nodeID);
    return n == s->second.end() ? nullptr : n->second.get();
  }
};

DataBufferRegistry& DataBuffer::registry() { return Context::Current().Buffers(); }

Context::Part<DataBufferRegistry> MakeDataBufferRegistry(std::mutex& leaf) {
  return {new DataBufferRegistry{leaf, {}, {}, {}},
          [](DataBufferRegistry* registry) { delete registry; }};
}

DataBuffer::DataBuffer(const std::wstring& src, uint32_t node, uint32_t cap)
    : capacity(cap), source(src), nodeID(node) {}

void DataBuffer::AddSample(const Sample& sample) {
  AddSamples(std::span<const Sample>(&sample, 1));
}

void DataBuffer::Trim(uint64_t limit) {
  VM_LOG(1, "Serial=" << source << " Size=" << samples.size() << " getting too high");
  // The cut samples are kept as spares: their maps and vectors are reused
  // by the next samples instead of being freed now and allocated again.
  // At most one trim's worth is kept (a capacity made smaller cuts more).
  const size_t room = limit - capacity + 1;
  const size_t kept = std::min(samples.size() - capacity, room - std::min(room, spares.size()));
  spares.reserve(spares.size() + kept);
  std::move(samples.begin() + capacity, samples.begin() + capacity + kept,
            std::back_inserter(spares));
  samples.erase(samples.begin() + capacity, samples.end());
}

void DataBuffer::AddSamples(std::span<const Sample> batch) {
  // The limit is the same for every sample of the batch; the trim, rare,
  // stays out of the loop's way.
  const uint64_t limit = uint64_t{capacity} + capacity / 10;
  for (const Sample& sample : batch) {
    ++receivedSamples;  // both counters wrap at 2^32
    lostSamples += sample.lostSamples;
    if (samples.size() > limit) [[unlikely]] {
      Trim(limit);
    }
    // A sample whose values all sit inside it (no I/O, ADC, custom or IMA
    // values, a few status entries: the usual motion sample) copies without
    // allocating; a spare would only add a move and a destruction to the copy.
    const bool selfContained = sample.adc.empty() && sample.io.empty() && sample.custom.empty() &&
                               sample.ima.empty() && sample.status.size() <= kStatusInline;
    if (spares.empty() || selfContained) {
      samples.push_back(sample);
      continue;
    }
    // Assigning a sample reuses the spare's nodes and storage (a map's
    // assignment recycles its nodes), so a steady stream allocates nothing.
    samples.push_back(std::move(spares.back()));
    spares.pop_back();
    samples.back() = sample;
  }
}

void DataBuffer::Receive(const std::wstring& source, const uint32_t& nodeID, const Sample& sample) {
  Receive(source, nodeID, std::span<const Sample>(&sample, 1));
}

void DataBuffer::Receive(const std::wstring& source, const uint32_t& nodeID,
                         std::span<const Sample> samples) {
  if (source.empty() || samples.empty()) return;
  DataBufferRegistry& r = registry();
  bool added = false;
  {
    std::lock_guard<std::mutex> lock(r.lock);
    DataBuffer* buffer = r.Find(source, nodeID);
    if (buffer == nullptr) {
      const uint32_t cap = r.capacities.try_emplace(source, kDefaultCapacity).first->second;
      auto created = std::make_shared<DataBuffer>(source, nodeID, cap);
      r.buffers.push_back(created);
      r.index[source][nodeID] = created;
      buffer = created.get();
      added = true;
    }
    buffer->AddSamples(samples);
  }
  if (added) VM_LOG(1, "receive: adding node_id=" << nodeID);
}

void DataBuffer::SetBufferSize(const std::wstring& source, const uint32_t& capacity) {
  if (source.empty()) return;
  DataBufferRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.lock);
  const uint32_t cap = capacity == 0 ? kDefaultCapacity : capacity;
  r.capacities[source] = cap;
  for (const auto& b : r.buffers) {
    if (b->source == source) b->capacity = cap;
  }
}

std::vector<Sample> DataBuffer::GetSamples(const std::wstring& source, const uint32_t& nodeID,
                                           const uint32_t& n, const bool& newest) {
  std::vector<Sample> result;
  DataBufferRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.lock);
  DataBuffer* buffer = r.Find(source, nodeID);
  if (buffer == nullptr || buffer->samples.empty()) return result;

  std::vector<Sample>& samples = buffer->samples;
  if (n >= samples.size()) {
    result = std::move(samples);
    samples.clear();
    return result;
  }
  // n is below the buffered count here: reserving it cannot fail on a count
  // from outside that is far larger than anything buffered.
  result.reserve(n);
  if (newest) {
    result.assign(std::make_move_iterator(samples.end() - n),
                  std::make_move_iterator(samples.end()));
    samples.clear();
  } else {
    result.assign(std::make_move_iterator(samples.begin()),
                  std::make_move_iterator(samples.begin() + n));
    samples.erase(samples.begin(), samples.begin() + n);
  }
  return result;
}

void DataBuffer::GetStats(const std::wstring& source, const uint32_t& nodeID, uint32_t& lost,
                          uint32_t& received) {
  DataBufferRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.lock);
  if (const DataBuffer* buffer = r.Find(source, nodeID)) {
    lost = buffer->lostSamples;
    received = buffer->receivedSamples;
  }
}

void DataBuffer::ClearStats(const std::wstring& source, const uint32_t& nodeID) {
  DataBufferRegistry& r = registry();
  std::lock_guard<std::mutex> lock(r.lock);
  if (DataBuffer* buffer = r.Find(source, nodeID)) {
    buffer->lostSamples = 0;
    buffer->receivedSamples = 0;
  }
}

void DataBuffer::Remove(const std::wstring& source) {
  DataBufferRegistry& r = registry();
  // The removed buffers are destroyed after the lock.
  std::vector<std::shared_ptr<DataBuffer>> removed;
  std::lock_guard<std::mutex> lock(r.lock);
  if (source.empty()) {
    removed.swap(r.buffers);
    r.index.clear();
    return;
  }
  const auto kept = std::stable_partition(r.buffers.begin(), r.buffers.end(),
                                          [&](const auto& b) { return b->source != source; });
  removed.assign(std::make_move_iterator(kept), std::make_move_iterator(r.buffers.end()));
  r.buffers.erase(kept, r.buffers.end());
  r.index.erase(source);
}

}  // namespace velmora
