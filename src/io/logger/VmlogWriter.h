#pragma once
// The native log writer. A native log (".vmlog") keeps what a source received
// as messages: "VMLOG", then records of a u32 big-endian total length, a type
// byte and a body (data/VmlogRecord.h declares them: a received message in
// the log form of its header chain, the log's source information, a node's
// configuration file, and the node data records of a node's own flash log).
//
// Two jobs:
// - Logging a source: the magic and the source-information record when the
//   file is opened, then the records handed in (WriteToFile with offset -1),
//   with the node information (identity and configuration) of every node of
//   the source in front of the first record of each file. A size or duration
//   limit starts a new file under the next free auto-numbered name (or a new
//   time stamp), which again gets the header and the node information. A
//   write that fails (a full disk) ends the log: that file is said stopped
//   (LogWriter::SetFailureReport), and no further file is started.
// - Assembling a file downloaded from a node's flash storage (a flash file
//   item with a name): the chunks land at their offsets behind the header. A
//   node log (".LOG") and "CONFIG.CFG" get the native header (CONFIG.CFG also
//   a type-4 record header, so the file becomes one configuration record);
//   any other file is stored byte for byte. The chunk that reaches the file's
//   size completes and closes the file. A download never rotates and never
//   gets the source's node information; one under a compressed name is
//   assembled in a plain temporary file and compressed when it is closed.
//
// Threads: the writer runs on its callers' threads. `mutex` (the base's)
// guards the file state; it is held for the limit tests, the rotation and
// each write, never while the node information is looked up. Close may come
// from any thread.

#include <cstdint>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <vector>

#include "data/DeviceInfo.h"
#include "data/VmlogRecord.h"
#include "data/command/FlashCommands.h"
#include "io/logger/LogWriter.h"

namespace velmora {

class CompressedWriter;
class VelmoraConfig;

class VmlogWriter : public LogWriter {
public:
  // Headers and configuration container of a configuration record stay
  // within the message buffer of a connection.
  static constexpr size_t kConfigRecordRoom = 2048;

  // Logging: node 0, an empty item and empty device information. Download:
  // the node, its file entry and its device information (the version and
  // serial-number records of the node go in front of a native download).
  // Opens the file at once (a file that cannot be created throws
  // std::ios_base::failure). `context` tells the source's nodes.
  VmlogWriter(const LogWriterSettings& settings, const std::wstring& sourceName, uint32_t nodeID,
              const FlashFileItem& flashFile, const DeviceInfo& deviceInfo, bool writeSourceInfo,
              std::shared_ptr<const LogContext> context = nullptr,
              LogOutput output = LogOutput::Live);
  // Close, then the base's destruction.
  ~VmlogWriter() override;

  // Finishes the file (for a download: its compression and its times) and
  // closes the writer; later writes are ignored. Once only.
  void Close() override;
  // The download's output file, also while it is assembled elsewhere.
  std::wstring GetFileName() const override;
  // The size of the downloaded file as its listing gives it (0 when logging).
  uint64_t GetRawFileSize() const;

  // A record: u32 big-endian length (body + 5), the type byte, the body.
  static std::vector<uint8_t> CreateRecord(const std::vector<uint8_t>& body, VmlogRecordType type);
  static std::vector<uint8_t> CreateRecord(const std::vector<uint8_t>& body, uint8_t type);
  // A received-message record (type 2) of a node's data message: addressing
  // (source = node, destination 0, routed), frame encapsulation (sequence
  // number `sn`, slot 0, no RSSI) and data header, then the payload.
  static std::vector<uint8_t> CreateMessageRecord(uint32_t node, uint32_t sn, bool routed,
                                                  const std::vector<uint8_t>& payload);
  // The node's version record followed by its serial-number record (type 2,
  // service messages group 1 type 3 and 2, request ID 255, addressed from
  // the node), each only when the device information holds the node's raw
  // response; empty when it holds neither.
  static std::vector<uint8_t> CreateDeviceInfoRecords(uint32_t node, const DeviceInfo& info,
                                                      bool routed);
  // The node's configuration record (type 2: addressing from the node and a
  // data header, then the configuration container); empty, with a log line,
  // when headers and container need more than kConfigRecordRoom bytes.
  static std::vector<uint8_t> CreateConfigRecord(uint32_t node, const VelmoraConfig& config,
                                                 bool routed);

protected:
  // Offset -1 appends whole records; 0 or more places a downloaded chunk.
  void WriteBlock(std::span<const uint8_t> bytes, int64_t offset) override;

private:
  struct RawFileInfo {
    std::wstring fileName;  // the output file
    uint64_t fileSize = 0;
    uint64_t createTime = 0;
    uint64_t modifyTime = 0;
    uint64_t accessTime = 0;
    uint64_t receivedEnd = 0;  // end offset of the last chunk written
    uint64_t dataOffset = 0;   // bytes in front of the node file's content
  };

  bool IsDownload() const { return !flashFile.filename.empty(); }
  // A download whose size is known (an unlisted file reports 0xFFFFFFFF).
  bool HasKnownSize() const;

  // The following run with `mutex` held.
  // Opens stream 0 (the first time by the naming rules; a rotation under the
  // next name) and writes the file header.
  void OpenVmlogFile(bool rotation);
  // Closes stream 0, compresses an assembled download and applies the node's
  // file times.
  void CloseVmlogFile();
  // Opens `name` as stream 0 (a stream held before is finished first).
  void OpenStream(const std::wstring& name, std::ios_base::openmode mode);
  // The name of the next file after a size or duration limit.
  std::wstring RotationFileName() const;
  // Whether a size or duration limit asks for the next file.
  bool LimitReached();
  // Writes to the end of stream 0 and counts the file's bytes.
  void Put(CompressedWriter& out, const uint8_t* data, size_t size);
  // Stream 0, or null with the reason logged at the caller's place.
  CompressedWriter* OpenedStream(std::source_location caller = std::source_location::current());
  // Appends bytes to stream 0, logging when there is none.
  void AppendToStream(std::span<const uint8_t> bytes);
  void WriteChunk(std::span<const uint8_t> bytes, uint64_t offset);
  void CompressAssembly();

  // Takes and releases `mutex` per record.
  void WriteNodeInfo();

  FlashFileItem flashFile;
  bool rawFile = false;
  bool writeSourceInfo = false;
  RawFileInfo rawFileInfo;
  double startTime = 0;
  // Bytes of the current file behind its start (what it held when appended
  // to, and what this writer put at its end): the size of a plain file.
  uint64_t fileBytes_ = 0;
  // A download under a compressed name: its final name (fixed at
  // construction) and the plain file it is assembled in until it is closed.
  std::wstring finalName_;
  std::wstring assemblyName_;
};

}  // namespace velmora
