// The last step of a fill: the frame table, with the recovered frames in
// place of the placeholders, written as a new native log beside the old one,
// which it then replaces.
//
// A writer's failure (a full disk) must not put a truncated file over the
// recording: before the rename the temporary file's size is checked against
// the writer's opening and every record handed to it.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "calc/orientation/OrientationFilter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryFillerTiming.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

namespace {

constexpr uint64_t kMagicBytes = 5;  // "VMLOG"
constexpr double kKeepSeconds = 5.0;

void report(BinaryFiller& job, uint32_t node, int value, const std::wstring& text) {
  job.access->ProgressUpdate(job.fileName, node, ProgressUpdateType::FillLossMerge, value, text);
}

// Whether entry `e` goes into the merged log: stream data of a node whose
// flash log began later is left out when it lies within five seconds before
// that start and an unrecoverable hole follows it before the start.
bool written(BinaryFiller& job, const std::map<uint32_t, FrameEntry>::const_iterator& at) {
  const FrameEntry& e = at->second;
  const uint32_t n = e.node;
  const auto firstIt = job.firstAvailableSn.find(n);
  const uint32_t first = firstIt == job.firstAvailableSn.end() ? 0 : firstIt->second;
  if (e.sn == 0 || e.sn >= first) return true;
  if (job.transformer && job.transformer->getDeviceInfo(n).IsGateway()) return true;
  bool hole = false;
  for (auto it = at; it != job.frames.end() && it->first < first; ++it) {
    if (it->second.node == n && (it->second.missing || it->second.unavailable)) {
      hole = true;
      break;
    }
  }
  if (!hole) return true;
  const auto limit = static_cast<uint32_t>(fill::timingOf(job, n).snRate * kKeepSeconds);
  if (first - e.sn > limit) {
    VM_LOG(0, "Difference between seqNr and first flash seqNr > 5s; keep data.");
    job.firstAvailableSn[n] = 0;
    return true;
  }
  return false;
}

}  // namespace

void BinaryFiller::MergeData(bool requested) {
  std::map<uint32_t, int> nodeProgress;
  for (const auto& [node, sn] : lastRequestedSn) nodeProgress[node] = 0;
  if (!requested) {
    for (const auto& [node, pct] : nodeProgress) {
      for (int p = 1; p <= 100; ++p) report(*this, node, p, L"Merging...");
      report(*this, node, 100, L"Merging finished.");
    }
    return;
  }

  LogWriterSettings settings;
  settings.fileSettings = LogWriterFileSettings(true, fileName, ExistBehaviour::AutoNumber,
                                                L"__filling__", LogFileType::ByName);
  std::unique_ptr<VmlogWriter> writer;
  try {
    writer =
        std::make_unique<VmlogWriter>(settings, fileName, 0, FlashFileItem{}, DeviceInfo{}, false);
  } catch (const std::exception& e) {
    // Nothing written, the log stays as it is; the user learns why.
    VM_LOG(0, "Cannot create the merged file for " << fileName << ": " << e.what());
    report(*this, 0, 0, utils::str2wstr(e.what()));
    return;
  }
  writer->SkipHeader();
  report(*this, 0, 0, L"Merging...");
  const std::wstring logName = fileName;
  const std::wstring temporary = writer->GetFileName();
  const uint64_t total = frames.size();
  uint64_t handled = 0;
  uint64_t expected = kMagicBytes;
  for (auto it = frames.cbegin(); it != frames.cend() && !abortRequested.load(); ++it) {
    if (written(*this, it) && !it->second.record.empty()) {
      writer->WriteToFile(it->second.record, -1);
      expected += it->second.record.size();
    }
    const auto pct = static_cast<int>(handled * 100 / total + 1);
    ++handled;
    for (auto& [node, p] : nodeProgress) {
      while (p < pct) report(*this, node, ++p, L"Merging...");
    }
  }
  removeOrientationAlgorithms(fileName);
  writer->Close();
  writer.reset();
  const bool aborted = abortRequested.load();
  for (const auto& [node, p] : nodeProgress) {
    report(*this, node, p, aborted ? L"Merging aborted." : L"Merging finished.");
  }
  std::wstring error;
  if (aborted) {
    error = utils::removeFile(temporary);
  } else {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(std::filesystem::path(temporary), ec);
    if (ec || size != expected) {
      VM_LOG(0, "Merged file " << temporary << " holds " << (ec ? 0 : size) << " bytes, expected "
                               << expected << "; the log is kept");
      utils::removeFile(temporary);
      error = L"Error verifying merged file.";
    } else {
      error = utils::renameFile(temporary, logName);
    }
  }
  if (!error.empty()) report(*this, 0, 0, error);
}

}  // namespace velmora
