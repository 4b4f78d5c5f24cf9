// The request thread of one node of a fill job: open the node's flash log,
// have the offset verified, ask for every missing range, store what comes
// back, close the flash log. And the router of the nodes' logging answers.
//
// Locks: jobMutex guards nodeStates (answer slots and queues), the node
// threads' wakeups, and the request threads' inserts into and walks of
// frames and their updates of pieces; it is never held while waiting.
// OnLoggingResponse
// (on the "Listen" thread, in the connection's listener pass) takes the
// registry lock (shared, at most 200 ms, so a start or stop in progress
// holds up the source's listeners no longer than that) and then one job's
// jobMutex, which the worker never holds while it joins the very
// request threads that wait for these answers.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "data/BinaryFiller.h"
#include "data/BinaryFillerTiming.h"
#include "data/ByteCodec.h"
#include "data/FillNodeAccess.h"
#include "data/TransformSample.h"
#include "data/Utils.h"
#include "data/VelmoraCommands.h"
#include "dll/DebugLog.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

namespace {

constexpr int64_t kOpenWaitMs = 10000;
constexpr int64_t kOpenPollMs = 50;
constexpr int64_t kRangeWaitMs = 5000;
constexpr int kMaxFails = 5;

void progress(BinaryFiller& job, uint32_t node, ProgressUpdateType type, const std::wstring& text) {
  job.Report(node, static_cast<int>(type), 0, text);
}

// Open or close: send, then poll the node's answer slot every 50 ms.
bool openOrClose(BinaryFiller& job, const RangeTarget& target, bool open) {
  const int64_t start = job.NowMs();
  std::shared_ptr<VelmoraCommand> request;
  if (open) {
    auto o = std::make_shared<LoggingOpenRequest>();
    o->filename = target.remoteFile;
    request = o;
  } else {
    request = std::make_shared<LoggingCloseRequest>();
  }
  if (!job.access->SendCommand(target.port, VelmoraCommands(request), target.nodeID)) {
    return false;
  }
  VM_LOG(0, (open ? "Sending LoggingOpen nodeID=" : "Sending LoggingClose nodeID=")
                << target.nodeID);
  for (;;) {
    job.SleepFor(kOpenPollMs);
    uint8_t result = 0;
    const bool answered = open ? job.CheckOpenResponse(target.nodeID, result)
                               : job.CheckCloseResponse(target.nodeID, result);
    if (answered) {
      VM_LOG(0, (open ? "CheckOpenResponse nodeID=" : "CheckCloseResponse nodeID=")
                    << target.nodeID << " opened=" << int(result));
      return result != 0;
    }
    if (job.stopRequested.load()) return false;
    if (job.NowMs() - start > kOpenWaitMs) {
      VM_LOG(0, (open ? "ReadOpen timeout, source=" : "RangeClose timeout, source=")
                    << job.fileName << ", nodeID=" << target.nodeID);
      return false;
    }
  }
}

// Stores recovered frames; an sn already in the table (placeholder or a
// frame of another node) keeps its node and takes the record.
void storePackets(BinaryFiller& job, uint32_t node, const std::vector<RecoveredPacket>& packets) {
  std::lock_guard<std::mutex> lock(job.jobMutex);
  for (const RecoveredPacket& p : packets) {
    auto [it, inserted] = job.frames.try_emplace(p.sn);
    FrameEntry& e = it->second;
    if (inserted) {
      e.sn = p.sn;
      e.node = node;
      e.unavailable = false;
    }
    e.record = p.record;
    e.missing = false;
  }
  for (const RecoveredPacket& p : packets) {
    for (auto& [number, piece] : job.pieces) {
      const auto* remaining = piece.RemainingOf(node);
      if (piece.Contains(p.sn) && remaining && !remaining->empty()) {
        piece.EraseRemaining(node, p.sn);
      }
    }
  }
}

// One missing range: ask, wait, store. Returns when the range is complete,
// declared unavailable, timed out or the job stops; `fails` counts time-outs
// in a row.
void exchangeRange(BinaryFiller& job, uint32_t node, const MissingRange& r, size_t index,
                   const RangeTarget& target, int& fails) {
  const uint32_t start = r.from;
  uint32_t last = 0;
  {
    std::lock_guard<std::mutex> lock(job.jobMutex);
    const auto it = job.lastRequestedSn.find(node);
    if (it != job.lastRequestedSn.end()) last = it->second;
  }
  const uint32_t snDiff = last < start ? start - last : 0;
  double rate = fill::timingOf(job, node).snRate;
  if (!(rate > 0.0)) rate = 1.0;
  const auto extraFatTimeout = static_cast<int64_t>(snDiff / rate * 1000.0 / 30.0);
  if (extraFatTimeout > 0) {
    VM_LOG(-1, "rangeStart=" << start << ", snDiff=" << snDiff
                             << ", extraFatTimeout=" << extraFatTimeout);
  }
  VM_LOG(0, "Node " << node << ", Missing sn range from " << r.from << " to " << r.to
                    << " (rangeLast=" << r.last << ")");
  job.SendReadRange(r.from, r.to, target);
  int64_t waitStart = job.NowMs();
  uint32_t lastSn = 0;
  const std::wstring name = job.NameOf(node);
  for (;;) {
    if (job.stopRequested.load()) return;
    job.SleepFor(utils::useInterrupts() ? 200 : 20);
    if (job.stopRequested.load()) return;
    std::vector<RecoveredPacket> packets;
    const int32_t status = job.CheckReadResponse(node, packets);
    if (status == 0 && packets.empty()) {
      fails = kMaxFails;  // the node answered with nothing usable
      return;
    }
    if (status == 0) {
      for (const RecoveredPacket& p : packets) {
        lastSn = p.sn;
        VM_LOG(1, "Received nodeID=" << node << ", parsedSn=" << p.sn << " (break if equal to "
                                     << r.last << ")");
      }
      storePackets(job, node, packets);
      fails = 0;
      waitStart = job.NowMs();
      if (lastSn >= r.last) return;
      continue;
    }
    if (status == 1) {
      const uint32_t firstAvailable = packets.empty() ? lastSn : packets.front().sn;
      std::wstring text =
          L"Node " + name + L" error: Invalid range requested (" + std::to_wstring(start) + L").";
      job.MarkUnavailable(node, start, firstAvailable);
      if (index < 2) {
        text = L"Node " + name + L" error: Lost samples before start of flash-log: " +
               std::to_wstring(firstAvailable);
        std::lock_guard<std::mutex> lock(job.jobMutex);
        job.firstAvailableSn[node] = firstAvailable;
      }
      VM_LOG(-1, text);
      return;
    }
    if (status == 2) {
      VM_LOG(-1, "Node " << name << " error: End of remote file reached.");
      job.MarkUnavailable(node, start, 0xFFFFFFFFu);
      return;
    }
    if (job.NowMs() - waitStart > extraFatTimeout + kRangeWaitMs) {
      ++fails;
      VM_LOG(0, "ReadRange timeout, source=" << job.fileName << ", nodeID=" << node
                                             << ", rangeStart=" << start);
      return;
    }
  }
}

// Reads a big-endian u32 at `offset` of `data` (the caller checked the room).
uint32_t u32At(const std::vector<uint8_t>& data, size_t offset) {
  ByteReader in(data.data() + offset, 4, "logging read-back");
  return in.U32();
}

}  // namespace

void BinaryFiller::RequestData(const std::wstring& nodePort, uint32_t node) {
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    nodeStates[node].target = RangeTarget{L"", nodePort, node};
  }
  StopLogging(node);
  DisableTransmit(node);
  progress(*this, node, ProgressUpdateType::FillLossAnalysis,
           L"Determining remote file for Node " + NameOf(node) + L"...");
  DetermineRemoteFile(node);
  RequestFromRemoteFile(node);
}

void BinaryFiller::RequestFromRemoteFile(uint32_t node) {
  const std::wstring name = NameOf(node);
  RangeTarget target;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    target = nodeStates[node].target;
  }
  const wchar_t* reason = target.port.empty()         ? L"no port"
                          : target.nodeID == 0        ? L"no node"
                          : target.remoteFile.empty() ? L"no file"
                                                      : nullptr;
  if (reason) {
    progress(*this, node, ProgressUpdateType::FillLossRequests,
             L"No remote file found for Node " + name + L" (" + reason + L").");
    return;
  }
  // The node's answers come back through its connection's listener pass:
  // the subscriber is there before the first request goes out.
  access->AddListener(target.port, AnswerListener());
  const bool supported = access->GetDeviceInfo(target.port, node).SupportsFillLoss();
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    nodeStates[node].supportsFillLoss = supported;
  }
  if (!supported) {
    progress(*this, node, ProgressUpdateType::FillLossRequests,
             L"Firmware of Node " + name + L" does not support filling-in lost samples.");
  }
  if (OpenRemoteFile(node)) {
    const bool verified = VerifyOffset(node);
    int32_t frameOffset = 0;
    int32_t counterOffset = 0;
    {
      std::lock_guard<std::mutex> lock(jobMutex);
      frameOffset = nodeStates[node].frameOffset;
      counterOffset = nodeStates[node].counterOffset;
    }
    std::wstring text;
    if (!verified) {
      text = L"Unable to verify offset on Node " + name + L".";
    } else if (frameOffset != 0) {
      text = L"Using frameOffset=" + std::to_wstring(frameOffset) + L" on Node " + name + L".";
    } else if (counterOffset != 0) {
      text = L"Using counterOffset=" + std::to_wstring(counterOffset) + L" on Node " + name + L".";
    }
    if (!text.empty()) {
      VM_LOG(-1, text);
      progress(*this, node, ProgressUpdateType::FillLossRequests, text);
    }
  }
  if (!OpenRemoteFile(node)) {
    progress(*this, node, ProgressUpdateType::FillLossRequests,
             L"Unable to open file on Node " + name + L".");
    return;
  }
  progress(*this, node, ProgressUpdateType::FillLossRequests,
           L"Requesting samples from Node " + name + L".");

  // The pass rebuilds the ranges only after it joined this thread.
  const auto found = missingRanges.find(node);
  const std::vector<MissingRange> ranges =
      found == missingRanges.end() ? std::vector<MissingRange>{} : found->second;
  int fails = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    if (stopRequested.load()) break;
    exchangeRange(*this, node, ranges[i], i, target, fails);
    if (fails >= kMaxFails) {
      {
        std::lock_guard<std::mutex> lock(jobMutex);
        nodeStates[node].transmitHandled = false;
      }
      progress(*this, node, ProgressUpdateType::FillLossRequests,
               L"Request timeout for Node " + name + L".");
      break;
    }
  }

  SleepFor(100);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (EndRequestRange(target)) break;
    if (abortRequested.load()) break;
  }
  progress(*this, node, ProgressUpdateType::FillLossRequests,
           L"Requesting samples of Node " + name + L" finished.");
}

bool BinaryFiller::OpenRemoteFile(uint32_t node) {
  RangeTarget target;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    target = nodeStates[node].target;
  }
  if (BeginRequestRange(target)) return true;
  for (int i = 0; i < 3; ++i) {
    if (EndRequestRange(target)) break;
  }
  bool open = false;
  for (int i = 0; i < 3 && !open; ++i) open = BeginRequestRange(target);
  return open;
}

bool BinaryFiller::BeginRequestRange(const RangeTarget& target) {
  return openOrClose(*this, target, true);
}

bool BinaryFiller::EndRequestRange(const RangeTarget& target) {
  return openOrClose(*this, target, false);
}

namespace {

// Takes the answer waiting in one slot (present flag and value), leaving the
// slot empty; false when none is waiting. The caller holds jobMutex.
bool takeAnswer(uint8_t& present, uint8_t& value, uint8_t& result) {
  if (!present) return false;
  result = value;
  present = 0;
  value = 0;
  return true;
}

}  // namespace

bool BinaryFiller::CheckOpenResponse(uint32_t node, uint8_t& result) {
  std::lock_guard<std::mutex> lock(jobMutex);
  NodeFillState& s = nodeStates[node];
  return takeAnswer(s.openResponsePresent, s.openResult, result);
}

bool BinaryFiller::CheckCloseResponse(uint32_t node, uint8_t& result) {
  std::lock_guard<std::mutex> lock(jobMutex);
  NodeFillState& s = nodeStates[node];
  return takeAnswer(s.closeResponsePresent, s.closeResult, result);
}

void BinaryFiller::SendReadRange(uint32_t startSn, uint32_t endSn, const RangeTarget& target) {
  const uint32_t node = target.nodeID;
  const fill::NodeTiming timing = fill::timingOf(*this, node);
  uint32_t from = 0;
  uint32_t to = 0;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    lastRequestedSn[node] = startSn;
    NodeFillState& s = nodeStates[node];
    if (!s.useCounter) {
      from = startSn + static_cast<uint32_t>(s.frameOffset);
      to = endSn + static_cast<uint32_t>(s.frameOffset);
    } else {
      const auto value = [&](uint32_t sn) -> uint32_t {
        if (sn == 0) return 0;  // the start of the flash log, whatever the offset
        return static_cast<uint32_t>(TransformSample::snToSampleIndex(sn, timing.info)) +
               static_cast<uint32_t>(s.counterOffset);
      };
      from = value(startSn);
      to = value(endSn);
      // A node without samples per message has no phase (its counter mode
      // is refused by VerifyOffset); phase 0 keeps the conversion defined.
      s.phase = timing.spm == 0 ? 0 : static_cast<uint8_t>(startSn % timing.spm);
    }
  }
  auto request = std::make_shared<LoggingReadRangeRequest>();
  request->frameRanges.emplace_back(from, to);
  // A lost request ends in the wait's time-out.
  access->SendCommand(target.port, VelmoraCommands(request), node);
}

int32_t BinaryFiller::CheckReadResponse(uint32_t node, std::vector<RecoveredPacket>& packets) {
  // Asked before jobMutex: the transformer's own locks are never taken
  // under it.
  const fill::NodeTiming timing = fill::timingOf(*this, node);
  const bool routed = transformer && transformer->isRouted(node);
  std::lock_guard<std::mutex> lock(jobMutex);
  NodeFillState& s = nodeStates[node];
  if (s.readResponses.empty()) return -1;
  const LoggingReadRangeResponse& response = s.readResponses.front();
  const auto status = static_cast<int32_t>(response.statusCode);
  const auto convert = [&](uint32_t v, RecoveredPacket& p) {
    if (!s.useCounter) {
      p.sn = v - static_cast<uint32_t>(s.frameOffset);
      p.frame = v;
    } else {
      p.frame = v - static_cast<uint32_t>(s.counterOffset);
      p.sn = TransformSample::sampleIndexToSn(p.frame, s.phase, timing.info);
    }
  };
  const std::vector<uint8_t>& data = response.rawdata;
  const uint64_t size = data.size();
  if (status == 0) {
    uint64_t offset = 0;
    while (offset + 4 <= size) {
      const uint32_t len = u32At(data, offset);
      // In 64 bits: a length near 2^32 must not wrap past the check.
      if (len < 9 || offset + len > size) {
        VM_LOG(-1, "Node " << node << " invalid length: offset=" << offset << ", length=" << len
                           << ", size=" << size);
        break;
      }
      RecoveredPacket p;
      convert(u32At(data, offset + 5), p);
      const std::vector<uint8_t> message(data.begin() + static_cast<ptrdiff_t>(offset + 9),
                                         data.begin() + static_cast<ptrdiff_t>(offset + len));
      p.record = VmlogWriter::CreateMessageRecord(node, p.sn, routed, message);
      packets.push_back(std::move(p));
      offset += len;
    }
  } else if (status == 1) {
    if (data.size() > 3) {
      const uint32_t v = u32At(data, 0);
      RecoveredPacket p;
      convert(v, p);
      packets.push_back(p);
      VM_LOG(-1, "Node " << node << " Invalid, response " << response.ToString()
                         << ", next available frame: " << v);
    } else {
      VM_LOG(-1, "Node " << node << ", response " << response.ToString()
                         << ", payload too small for frame");
    }
  } else if (status == 2) {
    VM_LOG(-1, "Node " << node << " EOF, response " << response.ToString());
  } else {
    VM_LOG(-1, "Node " << node << " Unknown statusCode, response " << response.ToString());
  }
  s.readResponses.pop_front();
  return status;
}

void BinaryFiller::MarkUnavailable(uint32_t node, uint32_t startSn, uint32_t firstAvailable) {
  VM_LOG(0, "nodeID=" << node << ", startSn=" << startSn << ", firstAvailable=" << firstAvailable);
  std::lock_guard<std::mutex> frameLock(jobMutex);
  for (auto& [sn, e] : frames) {
    if (sn >= firstAvailable) break;
    if (e.node != node || sn < startSn) continue;
    e.unavailable = true;
    for (auto& [number, piece] : pieces) {
      const auto* remaining = piece.RemainingOf(node);
      if (piece.Contains(sn) && remaining && !remaining->empty()) piece.EraseRemaining(node, sn);
    }
  }
}

bool BinaryFiller::AcceptLoggingResponse(const std::wstring& nodePort, uint32_t node,
                                         const VelmoraCommands& response) {
  const auto command = response.GetCommand();
  if (!command) return false;
  const uint32_t type = response.GetType();
  bool readRange = false;
  {
    std::lock_guard<std::mutex> lock(jobMutex);
    const auto it = nodeStates.find(node);
    if (it == nodeStates.end() || it->second.target.port != nodePort ||
        it->second.target.nodeID != node) {
      return false;
    }
    NodeFillState& s = it->second;
    if (type == LoggingOpen || type == LoggingClose) {
      const auto* answer = dynamic_cast<const BoolValue*>(command.get());
      if (!answer) return true;
      const bool value = answer->result;
      const bool open = type == LoggingOpen;
      VM_LOG(0, (open ? "LoggingOpenResponse nodeID=" : "LoggingCloseResponse nodeID=")
                    << node << ", result=" << value);
      uint8_t& present = open ? s.openResponsePresent : s.closeResponsePresent;
      uint8_t& result = open ? s.openResult : s.closeResult;
      // A pending answer is replaced by a positive one only.
      if (present && !value) return true;
      present = 1;
      result = value ? 1 : 0;
      VM_LOG(0, "nodeID=" << node << (open ? " has open response: " : " has close response: ")
                          << value);
    } else if (type == LoggingReadRange) {
      const auto* answer = dynamic_cast<const LoggingReadRangeResponse*>(command.get());
      if (!answer) return true;
      s.readResponses.push_back(*answer);
      readRange = true;
    }
  }
  if (readRange) {
    // The node's thread is looked up under jobMutex once the answer is
    // stored; the wakeup itself does nothing while interruptions are off.
    if (!WakeNode(node)) {
      VM_LOG(0, "ReadRange response received but no valid fill-thread for nodeID=" << node);
    }
  }
  return true;
}

void BinaryFiller::OnLoggingResponse(const std::wstring& nodePort, uint32_t node,
                                     const VelmoraCommands& response) {
  const uint32_t type = response.GetType();
  if (response.GetGroup() != VelmoraCommandGroups::Logging || !response.GetIsResponse() ||
      (type != LoggingOpen && type != LoggingClose && type != LoggingReadRange) ||
      !response.GetCommand()) {
    return;
  }
  // The registry's lock is held only to copy the jobs, so a start or stop
  // in progress no longer makes an answer wait or be dropped.
  ForEachJob(
      [&](BinaryFiller& job) { return job.AcceptLoggingResponse(nodePort, node, response); });
}

}  // namespace velmora
