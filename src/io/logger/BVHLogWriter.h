#pragma once
// Log writer of BVH motion files: a skeleton built from the joints of the BVH
// settings (one node per joint), then one motion line per frame holding the
// root position and, for every joint, its rotation relative to its parent in
// degrees. Frames are held back until 20 newer ones are pending, so samples
// of several nodes meet in one line; short gaps repeat the last line. The
// frame count is only known at the end: the file is written with "Frames:"
// and rewritten with the count when the writer closes.
//
// One file (index 0, no node suffix), compressed by its name. Samples come
// from one thread at a time and only try the writer lock (a busy lock drops
// the sample, logged); Close may come from another thread and waits for it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/SensorInfo.h"
#include "io/logger/LogWriter.h"

namespace velmora {

class BVHLogWriter : public LogWriter {
public:
  BVHLogWriter(const LogWriterSettings& settings, const std::wstring& sourceName,
               std::shared_ptr<const LogContext> context = nullptr,
               LogOutput output = LogOutput::Live);
  // Closes; never throws.
  ~BVHLogWriter() override;

  // Samples only: raw records pass by.
  bool WritesRecords() const override { return false; }
  void ReceivedSample(uint32_t node, const Sample& sample) override;
  bool IsValid() override;
  // Writes every pending frame, closes the file and puts the frame count
  // into it. Later calls do nothing.
  void Close() override;

  // Replaces the first line beginning with "Frames:" of a finished file by
  // "Frames: <count>", through a temporary file compressed as the name says.
  // When anything fails the file stays as it was (logged, false).
  static bool RewriteFrameCount(const std::wstring& fileName, uint64_t frameCount);

private:
  void WriteSample(uint32_t node, const Sample& sample);
  // The hierarchy block; fills nodeOrder and rootPositionText.
  std::string BuildHierarchy();
  void AppendChildren(std::string& out, uint32_t parentNodeID, int depth,
                      std::vector<uint32_t>& visited);
  // Writes the frames beyond the newest 20 (all of them when flushing).
  void WriteFrames(bool flush);
  // The three angles of one node in this frame.
  std::vector<double> AnglesOf(uint32_t node, const std::map<uint32_t, Sample>& frame,
                               std::map<uint32_t, Quaternion>& frameOrientations);
  void WriteText(const std::string& text);

  // frame index -> node -> its sample; at most 20 after each sample.
  std::map<int64_t, std::map<uint32_t, Sample>> pendingFrames;
  std::map<uint32_t, Quaternion> lastOrientation;
  std::string lastRotationText;
  std::string rootPositionText;
  // 64-bit: rate x epoch time overflows 32 bits.
  int64_t lastFrameIndex = 0;
  double frameRate = 200.0;
  uint64_t frameCount = 0;
  std::vector<uint32_t> nodeOrder;
  // Set by the first Close: a second one does nothing more.
  std::atomic<bool> closing_{false};
};

}  // namespace velmora
