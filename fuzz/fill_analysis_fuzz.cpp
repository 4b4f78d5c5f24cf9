// The analysis of a lost-sample fill over arbitrary bytes: the bytes as the
// job's native log, read by a fill job that is never launched, then its gaps
// and progress pieces determined. It must neither crash nor throw, and what
// it builds must be consistent: every range lies within a gap of its node,
// holds at most 101 sequence numbers, and a failed analysis leaves nothing.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "data/BinaryFiller.h"
#include "data/Utils.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/LogSettings.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

// Native logs with source information, a configuration and messages of two
// nodes with gaps, written by the log writer's own record functions, in the
// 4-byte and the 1-byte length form.
SeedList Seeds() {
  Bytes log{'V', 'M', 'L', 'O', 'G'};
  Bytes oneByte{'V', 'M', 'L', 'O', 'G'};
  LogWriterSourceInfo info(L"");
  info.createDate = 1700000000;
  info.description = L"seed";
  std::vector<Bytes> records{VmlogWriter::CreateRecord(DataProtocolHeader::encodeInfo(info), 3)};
  Bytes sampling;
  ByteWriter w(sampling, "seed");
  GlobalSamplingConfig().Encode(w);
  for (uint32_t sn : {4u, 8u, 20u, 24u}) {
    records.push_back(VmlogWriter::CreateMessageRecord(3, sn, false, sampling));
    records.push_back(VmlogWriter::CreateMessageRecord(5, sn + 1, false, sampling));
  }
  for (const auto& r : records) {
    append(log, r);
    oneByte.push_back(static_cast<uint8_t>(r.size() - 3));
    oneByte.insert(oneByte.end(), r.begin() + 4, r.end());
  }
  return {log, oneByte};
}

const std::wstring& logPath() {
  static const std::wstring path =
      utils::str2wstr((std::filesystem::temp_directory_path() /
                       ("velmora-fill-fuzz-" + std::to_string(getpid()) + ".vmlog"))
                          .string());
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(std::filesystem::path(logPath()), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    auto job = std::make_shared<BinaryFiller>(logPath(), L"fuzz");
    job->AnalyzeFile();
    job->DetermineMissingRanges(true);
    if (job->analysisFailed) {
      Check(job->frames.empty() && job->lastRequestedSn.empty(), "a failed analysis keeps frames");
    }
    for (const auto& [node, ranges] : job->missingRanges) {
      for (const MissingRange& range : ranges) {
        Check(range.from <= range.last, "range runs backwards");
        const auto first = job->frames.find(range.from);
        Check(first != job->frames.end() && first->second.missing && first->second.node == node,
              "range does not start at a placeholder of its node");
        size_t count = 0;
        for (auto it = first; it != job->frames.end() && it->first <= range.last; ++it) {
          if (it->second.node == node) ++count;
        }
        Check(count <= 101, "range holds more than 101 frames");
      }
    }
    Check(job->pieces.size() <= 100, "more than 100 pieces");
  } catch (const std::exception& e) {
    Fail("the analysis threw", e.what());
  }
  return 0;
}
