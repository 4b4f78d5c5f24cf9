/*
 * Turns the orientation samples of several nodes into one BVH text: a joint hierarchy, then a
 * motion line per frame. The first sample opens the file and writes the hierarchy, and that same
 * step fixes the node order which every motion line follows. Samples are then grouped by rounded
 * frame index in a sorted map, and the oldest groups become lines of joint angles. Closing flushes
 * what is pending, lets the base class finish the file, and only then copies it with the frame
 * count filled in. The shared state is changed under the writer lock.
 */
#include "io/logger/BVHLogWriter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <ostream>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>

#include "data/DeviceInfo.h"
#include "data/QuaternionMath.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/DebugLog.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/CompressionType.h"
#include "io/logger/DecompressedReader.h"
#include "io/logger/FileExists.h"
#include "io/logger/LogTextNumbers.h"

namespace velmora {

namespace {

// Frames held back after each sample, so the samples of several nodes meet.
constexpr size_t kPendingFrames = 20;
// Frame indices are kept within +-2^62 so that differences of two of them
// never overflow.
constexpr double kFrameIndexLimit = 4611686018427387904.0;

// No space leads or trails, so callers can put the text between "OFFSET " and a line end.
std::string offsetText(const BVHJoint& j) {
  return logtext::general(j.offsetX) + " " + logtext::general(j.offsetY) + " " +
         logtext::general(j.offsetZ);
}

// No separator is added here: the text logtext::fixed returns for each number has to set it apart
// from its neighbour.
std::string angleText(const std::vector<double>& angles) {
  std::string text;
  for (const double a : angles) text += logtext::fixed(a, 3, 9);
  return text;
}

}  // namespace

BVHLogWriter::BVHLogWriter(const LogWriterSettings& settings, const std::wstring& source,
                           std::shared_ptr<const LogContext> context, LogOutput output)
    : LogWriter(settings, source, std::move(context), output) {}

// Close has to run here, not in the base destructor: by then pendingFrames and nodeOrder would be
// gone and the virtual call would no longer reach this class.
BVHLogWriter::~BVHLogWriter() {
  try {
    Close();
  } catch (const std::exception& e) {
    // Nothing may leave a destructor; the finished file stays as written.
    VM_LOG(0, "closing the BVH log of " << GetSourceName() << " failed: " << e);
  }
}

bool BVHLogWriter::IsValid() { return true; }

void BVHLogWriter::ReceivedSample(uint32_t node, const Sample& sample) {
  Offer([&] { WriteSample(node, sample); });
}

void BVHLogWriter::WriteSample(uint32_t node, const Sample& sample) {
  if (!HasOpenFile()) {
    if (!OpenHeaderFile()) {
      return;  // no name could be formed; the next sample tries again
    }
    const VelmoraConfig config = Context().Configuration(node);
    // A rate of 0 would make every sample frame 0 and the frame time
    // infinite: it counts as no rate.
    if (config.HasConfig(ConfigType::GlobalSamplingConfig) &&
        config.GetGlobalSamplingConfig().freq > 0) {
      // The node whose sample opens the file sets the rate for all nodes. Without a usable rate
      // frameRate keeps its value, initially 200.
      frameRate = config.GetGlobalSamplingConfig().freq;
    }
    // BuildHierarchy also fills nodeOrder, which the check below needs. "Frames:" gets a line of
    // its own so that RewriteFrameCount can find it later. A rate of 200 gives a frame time of
    // 0.005.
    WriteText(BuildHierarchy() +
              "MOTION\nFrames:\nFrame Time: " + logtext::general(1.0 / frameRate) + "\n");
  }
  // Without a root joint there are no columns to fill, so nothing is queued.
  if (nodeOrder.empty()) {
    return;
  }
  // Samples that round to the same index share a line: at 200 Hz, times 10.011 and 10.012 give
  // 2002.2 and 2002.4, both frame 2002.
  const double position = std::round(frameRate * sample.timestamp);
  // Must come before the clamp, which lets NaN through; converting NaN to an integer is undefined.
  // Infinities need no check, as the clamp bounds them.
  if (std::isnan(position)) {
    VM_LOG(1, "sample of node " << node << " without a usable time dropped");
    return;
  }
  const auto frame =
      static_cast<int64_t>(std::clamp(position, -kFrameIndexLimit, kFrameIndexLimit));
  // A second sample of the same node in the same frame replaces the first.
  pendingFrames[frame][node] = sample;
  WriteFrames(false);
}

std::string BVHLogWriter::BuildHierarchy() {
  std::string out = "HIERARCHY\n";
  nodeOrder.clear();
  const auto& joints = settings_.bvhSettings.bvhJoints;
  const auto root =
      std::find_if(joints.begin(), joints.end(), [](const BVHJoint& j) { return j.IsRoot(); });
  if (root == joints.end()) {
    return out;
  }
  // The position comes from the settings, not from samples, so it is the same in every motion
  // line.
  rootPositionText = logtext::general(root->posX) + " " + logtext::general(root->posY) + " " +
                     logtext::general(root->posZ);
  nodeOrder.push_back(root->nodeID);
  out += "ROOT " + utils::wstr2str(root->name) + "\n{\n  OFFSET " + offsetText(*root) +
         "\n  CHANNELS 6 Xposition Yposition Zposition Xrotation Zrotation Yrotation\n";
  std::vector<uint32_t> visited{root->nodeID};
  AppendChildren(out, root->nodeID, 1, visited);
  out += "}\n";
  return out;
}

void BVHLogWriter::AppendChildren(std::string& out, uint32_t parentNodeID, int depth,
                                  std::vector<uint32_t>& visited) {
  // By child index; of two children with the same index the later one stays.
  std::map<uint32_t, const BVHJoint*> children;
  for (const BVHJoint& j : settings_.bvhSettings.bvhJoints) {
    if (j.parentID == parentNodeID) children[j.childIndex] = &j;
  }
  const std::string indent(static_cast<size_t>(2 * depth), ' ');
  for (const auto& [index, child] : children) {
    if (child->IsJoint()) {
      // A joint listed under its own descendants would nest without end.
      if (std::find(visited.begin(), visited.end(), child->nodeID) != visited.end()) continue;
      out += indent + "JOINT " + utils::wstr2str(child->name) + "\n";
    } else if (child->IsEndSite()) {
      out += indent + "End Site\n";
    } else {
      continue;
    }
    out += indent + "{\n" + indent + "  OFFSET " + offsetText(*child) + "\n";
    if (child->IsJoint()) {
      // Added before the recursion, so nodeOrder matches the order of the CHANNELS lines and a
      // parent precedes its children, as AnglesOf requires. End sites have no channels and stay
      // out.
      nodeOrder.push_back(child->nodeID);
      // Entries are never taken back, so a node reachable by two paths is written only where it is
      // met first.
      visited.push_back(child->nodeID);
      out += indent + "  CHANNELS 3 Xrotation Zrotation Yrotation\n";
      AppendChildren(out, child->nodeID, depth + 1, visited);
    }
    out += indent + "}\n";
  }
}

// Looks up the parent in frameOrientations, so within a frame the parent must have been handled
// first. A node without an orientation so far yields zeros and leaves no entry, which makes its
// children yield zeros too.
std::vector<double> BVHLogWriter::AnglesOf(uint32_t node, const std::map<uint32_t, Sample>& frame,
                                           std::map<uint32_t, Quaternion>& frameOrientations) {
  std::optional<Quaternion> q;
  const auto sample = frame.find(node);
  if (sample != frame.end() && sample->second.hasQuaternion) {
    const utils::MathQuaternion b = utils::iqtobq(sample->second.quaternion);
    // The sign change is made once, here: lastOrientation and frameOrientations hold the changed
    // form, so the fallback below must not repeat it.
    q = Quaternion(b.R_component_1(), b.R_component_2(), -b.R_component_3(), -b.R_component_4());
  } else if (const auto last = lastOrientation.find(node); last != lastOrientation.end()) {
    q = last->second;
  }
  if (!q) {
    return {0.0, 0.0, 0.0};
  }
  // Stored under the listed node, not the reported one, and before the early returns, so children
  // find it even when no joint matches.
  lastOrientation[node] = *q;
  frameOrientations[node] = *q;

  uint32_t reported = NodeDevice(node).GetNodeID();
  // A node without device information reports 0, which would match only an
  // end site: it keeps the joint it is listed under.
  if (reported == 0) reported = node;
  const auto& joints = settings_.bvhSettings.bvhJoints;
  const auto joint = std::find_if(joints.begin(), joints.end(),
                                  [reported](const BVHJoint& j) { return j.nodeID == reported; });
  if (joint == joints.end()) {
    return {0.0, 0.0, 0.0};
  }
  if (joint->IsRoot()) {
    return utils::quat2euler(utils::iqtobq(*q));
  }
  const auto parent = frameOrientations.find(joint->parentID);
  if (parent == frameOrientations.end()) {
    return {0.0, 0.0, 0.0};
  }
  return utils::quat2euler(utils::quatDiff(utils::iqtobq(parent->second), utils::iqtobq(*q)));
}

void BVHLogWriter::WriteFrames(bool flush) {
  const auto stream = streams.find(0);
  if (stream == streams.end() || !stream->second) {
    return;
  }
  std::string out;
  // The map is sorted, so begin() is the oldest frame; a 21st distinct index pushes out the first.
  while (pendingFrames.size() > kPendingFrames || (flush && !pendingFrames.empty())) {
    const auto first = pendingFrames.begin();
    const int64_t d = first->first;
    // A gap shorter than a second repeats the last line for each missing
    // frame.
    if (lastFrameIndex > 0 && d - lastFrameIndex > 1 &&
        frameRate > static_cast<double>(d - lastFrameIndex)) {
      // With the last index 100 and d = 103, frames 101 and 102 repeat the old line. At 200 Hz a
      // difference of 199 is still filled, one of 200 is not.
      for (int64_t i = lastFrameIndex + 1; i < d; ++i) {
        out += rootPositionText + lastRotationText + "\n";
        ++frameCount;
      }
    }
    lastFrameIndex = d;
    std::string rotation;
    std::map<uint32_t, Quaternion> frameOrientations;
    for (const uint32_t node : nodeOrder) {
      rotation += angleText(AnglesOf(node, first->second, frameOrientations));
    }
    lastRotationText = rotation;
    out += rootPositionText + rotation + "\n";
    ++frameCount;
    pendingFrames.erase(first);
  }
  if (!out.empty()) {
    WriteText(out);
  }
}

void BVHLogWriter::WriteText(const std::string& text) {
  const auto stream = streams.find(0);
  if (stream != streams.end() && stream->second) {
    stream->second->write(text.data(), static_cast<std::streamsize>(text.size()));
  }
}

void BVHLogWriter::Close() {
  // The atomic exchange lets one caller through; another returns at once, possibly before the
  // first has finished.
  if (closing_.exchange(true)) {
    return;
  }
  std::wstring name;
  {
    // Waits for a sample being written: the pending frames are never lost.
    std::lock_guard lock(mutex);
    if (closed) {
      return;
    }
    // Needs the stream still open, so it precedes LogWriter::Close.
    WriteFrames(true);
    name = GetFileName();
  }
  LogWriter::Close();
  uint64_t frames = 0;
  {
    std::lock_guard lock(mutex);
    frames = frameCount;
  }
  if (!name.empty() && fileExists(name)) {
    RewriteFrameCount(name, frames);
  }
}

bool BVHLogWriter::RewriteFrameCount(const std::wstring& fileName, uint64_t frameCount) {
  std::wstring temporary = fileName + L".temp";
  // Tries .temp, .temp1, .temp2 and so on, so an existing file is not overwritten.
  for (uint64_t n = 1; fileExists(temporary); ++n) {
    temporary = fileName + L".temp" + std::to_wstring(n);
  }
  namespace bio = boost::iostreams;
  bool copied = false;
  try {
    DecompressedReader in(fileName, std::ios_base::binary);
    // The temporary file is compressed as the final name says. Closing the
    // chain writes the compressor's trailer and reports a failure by
    // throwing, so an incomplete copy never replaces the file.
    bio::filtering_ostreambuf buffer;
    // Takes the type from the final name, since the temporary one ends in .temp. The compressor
    // goes in before the sink, which must be the last element of the chain.
    CompressedWriter::PushCompressor(buffer, GetCompressionType(fileName));
    buffer.push(bio::file_descriptor_sink(utils::wstr2str(temporary), std::ios_base::out |
                                                                          std::ios_base::trunc |
                                                                          std::ios_base::binary));
    std::ostream out(&buffer);
    std::string line;
    bool replaced = false;
    while (std::getline(in, line)) {
      if (!replaced && utils::hasPrefix(line, std::string("Frames:"))) {
        line = "Frames: " + std::to_string(frameCount);
        replaced = true;
      }
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      // getline reaches the end of file only on a last line without a newline, so the copy ends
      // just as the source does.
      if (!in.eof()) out.put('\n');
    }
    out.flush();
    // The loop ends with the fail bit set even on success, so only bad() tells a read error.
    copied = !in.bad() && out.good();
    in.Close();
    buffer.reset();
  } catch (const std::exception& e) {
    VM_LOG(0, "rewriting the frame count of " << fileName << " failed: " << e);
    // May already be true when buffer.reset() throws, so it is taken back here.
    copied = false;
  }
  if (!copied) {
    VM_LOG(0, "the frame count of " << fileName << " is not written; the file stays as it was");
    utils::removeFile(temporary);
    return false;
  }
  // An empty result means the rename succeeded; any text is treated as failure.
  if (!utils::renameFile(temporary, fileName).empty()) {
    utils::removeFile(temporary);
    return false;
  }
  return true;
}

}  // namespace velmora
