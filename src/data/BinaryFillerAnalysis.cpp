// Lost-sample filling: the analysis of the log. It reads the native log
// once, builds the frame table (one entry per message, a placeholder per
// message the log lacks), reports the loss per node while it reads, and
// turns the missing frames into per-node ranges and the 100 progress pieces.

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

#include "calc/orientation/OrientationFilter.h"
#include "data/BinaryFiller.h"
#include "data/BinaryReader.h"
#include "data/FillNodeAccess.h"
#include "data/FlashFile.h"
#include "data/LogDecoding.h"
#include "data/LogSourceTransform.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/LoggingConfig.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"

namespace velmora {

namespace {

constexpr int kAnalysis = 1;
// The most frames one gap may hold (at 500 messages a second, over three
// minutes of continuous loss).
constexpr uint32_t kMaxGapFrames = 100'000;

// A record behind a 1-byte length field L kept in the 4-byte form (length
// L + 3), the form the merge writes every record in.
std::vector<uint8_t> fourByteForm(const std::vector<uint8_t>& record, uint32_t lengthBytes) {
  if (lengthBytes != 1 || record.empty()) return record;
  const uint32_t length = static_cast<uint32_t>(record.size()) + 3;
  std::vector<uint8_t> out{static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                           static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)};
  out.insert(out.end(), record.begin() + 1, record.end());
  return out;
}

std::wstring percentText(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return utils::str2wstr(text);
}

// The loss of a stretch in percent; 0 when nothing was counted.
double lossOf(uint64_t count, uint64_t lost) {
  if (count + lost == 0) return 0.0;
  return static_cast<double>(lost) * 100.0 / static_cast<double>(count + lost);
}

size_t countOccurrences(const std::wstring& text, const std::wstring& word) {
  size_t n = 0;
  for (size_t at = text.find(word); at != std::wstring::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

struct NodeCounts {
  bool firstRecord = true;
  uint32_t lastSn = 0;
  uint64_t stepCount = 0;
  uint64_t stepLost = 0;
  uint64_t totalCount = 0;
  uint64_t totalLost = 0;
};

}  // namespace

void BinaryFiller::AnalyzeFile() {
  std::error_code ec;
  const std::filesystem::path path(fileName);
  if (!std::filesystem::exists(path, ec)) return;

  if (GetBackup()) {
    const std::wstring backupName =
        utils::hasSuffix(fileName, std::wstring(L".vmlog"))
            ? fileName.substr(0, fileName.size() - 6) + L"_BACKUP_" + L".vmlog"
            : fileName + L"_BACKUP_";
    std::error_code backupError;
    const bool exists = std::filesystem::exists(std::filesystem::path(backupName), backupError);
    if (backupError) {
      Report(0, kAnalysis, 0, L"Unable to create backup-file.");
    } else if (exists) {
      Report(0, kAnalysis, 0, L"Backup-file already exists.");
    } else if (std::filesystem::copy_file(path, std::filesystem::path(backupName),
                                          std::filesystem::copy_options::none, backupError) &&
               !backupError) {
      Report(0, kAnalysis, 0, L"Backup-file created.");
    } else {
      Report(0, kAnalysis, 0, L"Unable to create backup-file.");
    }
  }

  std::map<uint32_t, uint32_t> lastFrame;  // node -> sn of its latest entry in frames
  std::map<uint32_t, NodeCounts> counts;   // nodes with samples
  uint64_t lastStep = 0;

  const auto placeholders = [&](uint32_t node, uint32_t from, uint32_t to) {
    // A damaged sequence number could open a gap of up to 2^32 frames and
    // take all memory; gaps beyond the bound are left unfilled.
    const uint32_t step = transformer->getTimingInfo(node).nSlots;
    if (to > from && step != 0 && (to - from) / step > kMaxGapFrames) {
      VM_LOG(-1, "Gap of node " << node << " from " << from << " to " << to
                                << " is too large to be filled");
      return;
    }
    const std::vector<uint32_t> range = transformer->getSnInRange(node, from, to);
    std::lock_guard<std::mutex> lock(jobMutex);
    for (const uint32_t sn : range) {
      // A sequence number already taken keeps its entry.
      frames.emplace(sn, FrameEntry{sn, {}, true, false, node});
    }
  };
  const auto reportTotal = [&](uint32_t node, NodeCounts& c) {
    c.totalCount += c.stepCount;
    c.totalLost += c.stepLost;
    c.stepCount = 0;
    c.stepLost = 0;
    double total = lossOf(c.totalCount, c.totalLost);
    // A loss never shows as zero.
    if (total <= 0.01 && c.totalLost != 0) total = 0.01;
    Report(node, kAnalysis, 0, L"TotalLoss " + percentText(total));
  };
  const auto reportStep = [&](uint64_t position) {
    for (auto& [node, c] : counts) {
      const double loss = lossOf(c.stepCount, c.stepLost);
      const int v =
          static_cast<int>(std::floor(100.0 - loss / static_cast<double>(position - lastStep)));
      for (uint64_t piece = lastStep + 1; piece <= position; ++piece) {
        Report(node, kAnalysis, static_cast<int>(piece), std::to_wstring(v));
      }
      reportTotal(node, c);
    }
  };

  try {
    // Strict: a file without the native magic throws here.
    BinaryReader reader(fileName, true);
    LogSourceTransform source(transformer, LogDecoding::GetCurrent());
    Report(0, kAnalysis, 0, L"Analyzing file...");
    try {
      std::vector<uint8_t> raw;
      uint64_t skipped = 0;
      while (!stopRequested.load() && reader.ReadSegment(raw, true, skipped)) {
        const uint32_t lengthBytes = reader.GetLengthBytes();
        // Nothing behind the length field.
        if (raw.size() <= lengthBytes) continue;
        const FlashFile f(raw, lengthBytes, source, 0);
        std::vector<uint8_t> record = fourByteForm(raw, lengthBytes);
        const uint32_t node = f.nodeID;
        const uint32_t sn = f.sn;

        if (lastRequestedSn.count(node) == 0 && sn != 0) {
          firstAvailableSn[node] = 0;
          lastRequestedSn[node] = sn;
        }
        if (sn == 0 && !lastFrame.empty()) {
          // Belongs to the message before it.
          const auto own = lastFrame.find(node);
          const uint32_t key = own != lastFrame.end() ? own->second : lastFrame.begin()->second;
          std::lock_guard<std::mutex> lock(jobMutex);
          auto& target = frames[key].record;
          target.insert(target.end(), record.begin(), record.end());
        } else {
          bool duplicate = false;
          {
            std::lock_guard<std::mutex> lock(jobMutex);
            const auto [it, inserted] =
                frames.emplace(sn, FrameEntry{sn, std::move(record), false, false, node});
            duplicate = !inserted;
            lastFrame[node] = it->first;
          }
          if (duplicate) {
            VM_LOG(-1, "Duplicate frame number: " << sn);
            Report(node, kAnalysis, 0, L"Duplicate frame number: " + std::to_wstring(sn));
          }
        }

        if (f.sourceInfo) {
          startTime = f.sourceInfo->createDate;
          if (f.sourceInfo->versionInfo.find(L"(hova") != std::wstring::npos &&
              countOccurrences(f.sourceInfo->description, L"\"filename\"") > 1) {
            Report(0, kAnalysis, 0, L"This is a merged vmlog file, this is likely to fail!");
          }
        }
        for (const VelmoraConfig& config : *f.configs) {
          if (!config.HasConfig(ConfigType::LoggingConfig)) continue;
          const bool counter = config.GetLoggingConfig().type == 5;
          std::lock_guard<std::mutex> lock(jobMutex);
          nodeStates[node].useCounter = counter;
        }
        if (f.serviceResponse) {
          const std::wstring name = std::to_wstring(transformer->getDeviceInfo(node).GetNodeID());
          std::lock_guard<std::mutex> lock(jobMutex);
          nodeStates[node].name = name;
        }
        if (!f.samples->empty() && !transformer->getDeviceInfo(node).IsGateway()) {
          NodeCounts& c = counts[node];
          c.stepCount += f.samples->size();
          const Sample& s0 = f.samples->front();
          if (!c.firstRecord && s0.lostSamples != 0) {
            c.stepLost += s0.lostSamples;
            placeholders(node, c.lastSn, s0.seqNr);
          }
          c.firstRecord = false;
          c.lastSn = s0.seqNr;
        }

        const uint64_t size = reader.GetSize();
        const uint64_t position = size == 0 ? 0 : reader.GetPosition() * 100 / size;
        if (position > lastStep) {
          reportStep(position);
          lastStep = position;
        }
      }

      if (!stopRequested.load()) {
        uint32_t latest = 0;
        for (const auto& [node, c] : counts) latest = std::max(latest, c.lastSn);
        for (const auto& [node, c] : counts) placeholders(node, c.lastSn, latest);
      }
      if (!stopRequested.load() && lastStep < 100) {
        reportStep(100);
        lastStep = 100;
      } else if (!stopRequested.load()) {
        for (auto& [node, c] : counts) reportTotal(node, c);
      }
    } catch (...) {
      removeOrientationAlgorithms(fileName);
      throw;
    }
    removeOrientationAlgorithms(fileName);
  } catch (const std::exception& e) {
    // An unreadable log (no native magic, a record that cannot be parsed):
    // reported, and the job goes on as for a missing log, requesting
    // nothing and leaving the file as it is.
    VM_LOG(-1, "Analysis of " << fileName << " failed: " << e);
    Report(0, kAnalysis, 0, L"Error: " + utils::str2wstr(e.what()));
    analysisFailed = true;
    {
      std::lock_guard<std::mutex> lock(jobMutex);
      frames.clear();
    }
    firstAvailableSn.clear();
    lastRequestedSn.clear();
  }
}

void BinaryFiller::DetermineMissingRanges(bool withProgress) {
  std::vector<uint32_t> nodes;
  for (const auto& [node, sn] : lastRequestedSn) nodes.push_back(node);
  std::map<uint32_t, std::vector<uint32_t>> run;
  const auto close = [&](uint32_t node, uint32_t to) {
    auto& r = run[node];
    missingRanges[node].push_back(MissingRange{r.front(), r.back(), to});
    r.clear();
  };
  // The piece reports (node, piece, text) go out after the walk, with no
  // lock held.
  struct PieceReport {
    uint32_t node;
    int piece;
    std::wstring text;
  };
  std::vector<PieceReport> reports;

  {
    std::lock_guard<std::mutex> framesLock(jobMutex);
    if (frames.empty()) return;
    const uint64_t count = frames.size();
    uint64_t i = 0;
    uint64_t p = 0;  // the last piece opened
    for (auto it = frames.begin(); it != frames.end(); ++it) {
      const FrameEntry& e = it->second;
      if (e.sn == 0) {
        ++i;
        continue;
      }
      if (stopRequested.load() && utils::useInterrupts()) {
        VM_LOG(0, "Thread interrupt, aborting rescaling");
        break;
      }
      const uint32_t n = e.node;
      if (run[n].size() > 100) close(n, e.sn);
      if (e.missing && !e.unavailable) {
        run[n].push_back(e.sn);
      } else if (!run[n].empty()) {
        // An unavailable placeholder closes a gap like a present message.
        close(n, e.sn);
      }
      if (!withProgress) continue;

      const uint64_t m = i * 100 / count + 1;
      ++i;
      const bool lastEntry = std::next(it) == frames.end();
      if (p < m || lastEntry) {
        if (p > 0) {
          PieceProgress& piece = pieces[static_cast<uint32_t>(p)];
          for (const uint32_t node : nodes) {
            piece.UpdatePercent(node);
            reports.push_back({node, static_cast<int>(p), std::to_wstring(piece.GetPercent(node))});
          }
        }
        for (uint64_t q = p + 1; q <= m; ++q) {
          for (const uint32_t node : nodes) reports.push_back({node, static_cast<int>(q), L"0"});
          pieces[static_cast<uint32_t>(q)] = PieceProgress(e.sn, nodes);
        }
        p = m;
      }
      pieces[static_cast<uint32_t>(m)].AddEntry(n, e.sn, e.missing);
    }
  }
  for (const auto& r : reports) Report(r.node, kAnalysis, r.piece, r.text);
  if (stopRequested.load() && utils::useInterrupts()) return;

  for (auto& [node, r] : run) {
    if (r.empty()) continue;
    const uint32_t c = r.back();
    const std::vector<uint32_t> next = transformer->getSnInRange(node, c, c + 200);
    // No sequence number after the gap: where the node's data goes on
    // cannot be told.
    if (!next.empty()) close(node, next.front());
  }
}

}  // namespace velmora
