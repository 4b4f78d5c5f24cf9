// The status decoders of sample messages, and the process-wide sample store
// driven through sequences of calls.
//
// Input: byte 0 bit 0 chooses the part.
// Status: the next bytes choose a status version, the channel's value count
// and its conversion factors; the rest is a sample message's status bytes.
// Properties: the decoders never read past the reader; the entry walker stops
// on an entry boundary and stores only the defined measurement ids; the
// legacy block stores keys 0, 2 and 4.
// Store: the rest is a list of calls (receive, take oldest or newest, set a
// capacity, read and clear counters, remove) on three sources and a few
// nodes. Property: every answer equals that of a plain model of the store's
// documented rules (capacity with a tenth of slack, oldest kept on a cut,
// counters since the last clear, capacities per source for present and
// future buffers).

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <string>
#include <utility>

#include "data/DataBuffer.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// ---- status decoders ----

void Status(Input& in) {
  const uint8_t version = in.U8() % 3;
  const uint8_t nValues = in.U8() % 4;
  const std::vector<double> factors = TransformSample::getStatusFactors(version);
  Channel channel(16, nValues, ConfigType::StatusConfig);
  const uint8_t extra = in.U8() % 10;
  for (uint8_t i = 0; i < extra; ++i)
    channel.conversionFactors.push_back(static_cast<int8_t>(in.U8()) / 8.0);
  const Bytes payload = in.Rest();

  {
    ByteReader r(payload, "fuzz");
    StatusMap status;
    const size_t n = TransformSample::ParseStatusV1Entries(r, factors, status);
    Check(r.Position() == 2 * n, "entry walker stops on an entry boundary");
    Check(status.size() <= n, "entry walker stores at most one value per entry");
    for (const auto& [key, value] : status) {
      Check(key >= 0 && key <= 7, "entry walker stores defined measurement ids only");
      Check(value.statusVersion == 1, "entries are of status version 1");
    }
  }
  {
    ByteReader r(payload, "fuzz");
    StatusMap status;
    try {
      TransformSample::ParseStatusV0Data(r, factors, status);
      Check(r.Position() == 3, "legacy block is three bytes");
      Check(status.size() == 3 && status.count(0) && status.count(2) && status.count(4),
            "legacy keys 0, 2, 4");
    } catch (const std::runtime_error&) {
      Check(payload.size() < 3 && r.Position() == 0,
            "legacy block refused only when short, reader unchanged");
    }
  }
  {
    ByteReader r(payload, "fuzz");
    Sample sample;
    try {
      (void)TransformSample::ParseStatusData(r, sample, channel);
    } catch (const std::runtime_error&) {
      // a block cut short
    }
    Check(r.Position() <= payload.size(), "status block read within the message");
  }
  if (!payload.empty()) {
    const uint8_t id = TransformSample::getStatusMeasurementID(payload[0]);
    Check(TransformSample::getStatusMeasurementSize(id) == (id <= 7 ? 2u : 1u), "entry size by id");
  }
}

// ---- sample store against a model ----

struct ModelBuffer {
  std::deque<uint32_t> samples;
  uint32_t capacity;
  uint32_t received = 0;
  uint32_t lost = 0;
};

struct Model {
  std::map<std::pair<int, uint32_t>, ModelBuffer> buffers;
  std::map<int, uint32_t> capacities;

  uint32_t CapacityOf(int source) const {
    const auto it = capacities.find(source);
    return it == capacities.end() ? DataBuffer::kDefaultCapacity : it->second;
  }
};

const std::array<std::wstring, 3> kSources = {L"COM3", L"log:a.vmlog", L"\u00E9"};

std::vector<uint32_t> SeqNrs(const std::vector<Sample>& samples) {
  std::vector<uint32_t> out;
  for (const Sample& s : samples) out.push_back(s.seqNr);
  return out;
}

void Store(Input& in) {
  // Start from an empty store with default capacities.
  DataBuffer::Remove(L"");
  for (const auto& s : kSources) DataBuffer::SetBufferSize(s, 0);
  Model model;
  uint32_t next = 0;

  for (int step = 0; step < 2000 && !in.Empty() && next < 50000; ++step) {
    const uint8_t op = in.U8();
    const int source = (op >> 4) % 3;
    const uint32_t node = (op >> 6) == 3 ? 0xFFFFFFFFu : op >> 6;
    const std::wstring& name = kSources[source];
    auto key = std::make_pair(source, node);
    switch (op % 7) {
      case 0:
      case 1: {  // receive, sometimes a burst
        const uint32_t count = op % 7 == 0 ? 1 : 1 + in.U8();
        const uint32_t lost = in.U8() % 4;
        for (uint32_t i = 0; i < count; ++i) {
          Sample sample;
          sample.SetSeqNrSlotIndex(next, 0, 0);
          sample.SetLostSamples(lost);
          DataBuffer::Receive(name, node, sample);
          auto it = model.buffers.find(key);
          if (it == model.buffers.end()) {
            it = model.buffers.emplace(key, ModelBuffer{{}, model.CapacityOf(source)}).first;
          }
          ModelBuffer& b = it->second;
          ++b.received;
          b.lost += lost;
          if (b.samples.size() > uint64_t{b.capacity} + b.capacity / 10)
            b.samples.resize(b.capacity);
          b.samples.push_back(next++);
        }
        break;
      }
      case 2: {  // take
        const uint32_t n = in.Bool() ? 0xFFFFFFFFu : in.U8();
        const bool newest = in.Bool();
        const auto got = SeqNrs(DataBuffer::GetSamples(name, node, n, newest));
        std::vector<uint32_t> expected;
        const auto it = model.buffers.find(key);
        if (it != model.buffers.end()) {
          auto& s = it->second.samples;
          if (n >= s.size()) {
            expected.assign(s.begin(), s.end());
            s.clear();
          } else if (newest) {
            expected.assign(s.end() - n, s.end());
            s.clear();
          } else {
            expected.assign(s.begin(), s.begin() + n);
            s.erase(s.begin(), s.begin() + n);
          }
        }
        Check(got == expected, "samples taken from the store");
        break;
      }
      case 3: {  // capacity
        const uint32_t capacity = in.U8() % 40;
        DataBuffer::SetBufferSize(name, capacity);
        const uint32_t applied = capacity == 0 ? DataBuffer::kDefaultCapacity : capacity;
        model.capacities[source] = applied;
        for (auto& [k, b] : model.buffers) {
          if (k.first == source) b.capacity = applied;
        }
        break;
      }
      case 4: {  // counters
        uint32_t lost = 0xAAAA, received = 0xBBBB;
        DataBuffer::GetStats(name, node, lost, received);
        const auto it = model.buffers.find(key);
        const uint32_t expectLost = it == model.buffers.end() ? 0xAAAA : it->second.lost;
        const uint32_t expectReceived = it == model.buffers.end() ? 0xBBBB : it->second.received;
        Check(lost == expectLost && received == expectReceived, "counters of the store");
        break;
      }
      case 5: {
        DataBuffer::ClearStats(name, node);
        const auto it = model.buffers.find(key);
        if (it != model.buffers.end()) it->second.lost = it->second.received = 0;
        break;
      }
      default: {  // remove one source or all
        const bool all = in.Bool();
        DataBuffer::Remove(all ? L"" : name);
        std::erase_if(model.buffers, [&](const auto& e) { return all || e.first.first == source; });
        break;
      }
    }
  }
  DataBuffer::Remove(L"");
}

SeedList Seeds() {
  SeedList seeds;
  // Status: legacy and measurement-id payloads as the status record's channel lays them out.
  seeds.push_back({0x00, 1, 0, 0, 0x0C, 0x80, 0x2F, 0xFF, 0x41, 0x00, 0x53, 0x14, 0x77, 0xFF});
  seeds.push_back({0x00, 0, 3, 3, 8, 16, 24, 0x10, 0x20, 0x30});
  // Store: receive bursts on two sources, shrink a capacity, take, count, clear, remove.
  seeds.push_back({0x01, 0x01, 30,   1, 0x11, 12,   0,    0x03, 10,   0x01, 40,   2,    0x02, 5,
                   0,    0x02, 0xFF, 1, 0x04, 0x14, 0x05, 0x04, 0x06, 0,    0x02, 0x00, 1});
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  if ((in.U8() & 1) == 0) {
    Status(in);
  } else {
    Store(in);
  }
  return 0;
}
