#include "io/logger/VmlogWriter.h"

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filtering_streambuf.hpp>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "data/ByteCodec.h"
#include "data/LogRecord.h"
#include "data/Utils.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/logger/CompressedWriter.h"
#include "io/logger/FileExists.h"
#include "io/platform/FileTimes.h"

namespace velmora {

namespace {

constexpr uint64_t kWriterUnlistedSize = 0xFFFFFFFF;
constexpr uint8_t kVersionType = 3;
constexpr uint8_t kSerialNrType = 2;

void writeBytes(CompressedWriter& out, const uint8_t* data, size_t size) {
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::vector<uint8_t> serviceRecord(uint32_t node, bool routed, uint8_t type,
                                   const std::vector<uint8_t>& raw) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed);
  headers[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::Device, type, raw, ServiceProtocolHeader::kUnsolicited, ServiceVersion::V1);
  return VmlogWriter::CreateRecord(GeneralProtocolHeader::serialize(headers, false),
                                   VmlogRecordType::Message);
}

}  // namespace

VmlogWriter::VmlogWriter(const LogWriterSettings& settings, const std::wstring& source,
                         uint32_t nodeID, const FlashFileItem& item, const DeviceInfo& deviceInfo,
                         bool sourceInfoWanted, std::shared_ptr<const LogContext> context,
                         LogOutput output)
    : LogWriter(settings, source, std::move(context), output),
      flashFile(item),
      rawFile(!item.filename.empty() && item.filename != L"CONFIG.CFG" &&
              !utils::hasSuffix(item.filename, std::wstring(L".LOG"))),
      writeSourceInfo(sourceInfoWanted) {
  if (IsDownload()) {
    // Chunks land at their offsets, which a compressed stream cannot seek
    // to: the file is assembled plain and compressed when it is closed.
    const std::wstring name = CheckFileName(settings_, L"", settings_.fileSettings.logfilePostfix);
    if (GetCompressionType(name) != CompressionType::None) {
      finalName_ = name;
    }
  }
  std::lock_guard lock(mutex);
  OpenVmlogFile(false);
  if (IsDownload()) {
    // Chunks land at fixed offsets behind the header: node information
    // appended at the first write would sit where the chunks go.
    headerDone = true;
  }
  CompressedWriter* const out = OpenedStream();
  if (!out) return;
  if (rawFile) {
    headerDone = true;
    return;
  }
  const std::vector<uint8_t> identity = CreateDeviceInfoRecords(nodeID, deviceInfo, false);
  if (!identity.empty()) {
    headerDone = true;
    Put(*out, identity.data(), identity.size());
    rawFileInfo.dataOffset += identity.size();
  }
  if (flashFile.filename == L"CONFIG.CFG") {
    // The downloaded file becomes the body of one configuration record.
    VmlogRecordHead record;
    record.length = static_cast<uint32_t>(flashFile.filesize + VmlogRecordHead::kSize);
    record.type = static_cast<uint8_t>(VmlogRecordType::ConfigFile);
    const std::vector<uint8_t> head = VmlogBytes(record);
    Put(*out, head.data(), head.size());
    rawFileInfo.dataOffset += head.size();
  }
}

VmlogWriter::~VmlogWriter() { VmlogWriter::Close(); }

void VmlogWriter::Close() {
  std::lock_guard lock(mutex);
  if (closed) {
    return;
  }
  CloseVmlogFile();
  // The base's closing, done here under the same lock so that no write can
  // come between the file's end and the closed state.
  for (auto& [index, stream] : streams) {
    if (stream) stream->Close();
  }
  streams.clear();
  closed = true;
}

std::wstring VmlogWriter::GetFileName() const {
  return finalName_.empty() ? LogWriter::GetFileName() : finalName_;
}

uint64_t VmlogWriter::GetRawFileSize() const { return flashFile.filesize; }

bool VmlogWriter::HasKnownSize() const {
  return IsDownload() && flashFile.filesize != kWriterUnlistedSize;
}

std::vector<uint8_t> VmlogWriter::CreateRecord(const std::vector<uint8_t>& body,
                                               VmlogRecordType type) {
  return MakeVmlogRecord(type, body);
}

std::vector<uint8_t> VmlogWriter::CreateRecord(const std::vector<uint8_t>& body, uint8_t type) {
  return MakeVmlogRecord(static_cast<VmlogRecordType>(type), body);
}

std::vector<uint8_t> VmlogWriter::CreateMessageRecord(uint32_t node, uint32_t sn, bool routed,
                                                      const std::vector<uint8_t>& payload) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed);
  headers[VelmoraProtocol::FEP] = std::make_shared<FrameEncapsulationHeader>(sn);
  headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  std::vector<uint8_t> body = GeneralProtocolHeader::serialize(headers, false);
  body.insert(body.end(), payload.begin(), payload.end());
  return CreateRecord(body, VmlogRecordType::Message);
}

std::vector<uint8_t> VmlogWriter::CreateDeviceInfoRecords(uint32_t node, const DeviceInfo& info,
                                                          bool routed) {
  std::vector<uint8_t> records;
  const std::vector<uint8_t> version = info.ServiceResponseGetVersion::GetRawData();
  if (!version.empty()) {
    records = serviceRecord(node, routed, kVersionType, version);
  }
  const std::vector<uint8_t> serialNr = info.ServiceResponseGetSerialNr::GetRawData();
  if (!serialNr.empty()) {
    const std::vector<uint8_t> record = serviceRecord(node, routed, kSerialNrType, serialNr);
    records.insert(records.end(), record.begin(), record.end());
  }
  return records;
}

std::vector<uint8_t> VmlogWriter::CreateConfigRecord(uint32_t node, const VelmoraConfig& config,
                                                     bool routed) {
  HeaderMap headers;
  headers[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(node, 0, routed);
  headers[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  std::vector<uint8_t> body = GeneralProtocolHeader::serialize(headers, false);
  const std::vector<uint8_t> container = config.GetBytes();
  if (body.size() + container.size() > kConfigRecordRoom) {
    // A connection could not have sent or received such a set in one
    // message; it is left out rather than written as a record no node makes.
    VM_LOG(0, "configuration of node " << node << " needs " << container.size()
                                       << " bytes; not logged");
    return {};
  }
  body.insert(body.end(), container.begin(), container.end());
  return CreateRecord(body, VmlogRecordType::Message);
}

void VmlogWriter::OpenStream(const std::wstring& name, std::ios_base::openmode mode) {
  auto& entry = streams[0];
  if (entry) {
    entry->Close();
    entry.reset();
  }
  VM_LOG(0, "FileIndex=0, logfile=" << name);
  entry = OpenOutput(name, mode);
}

void VmlogWriter::Put(CompressedWriter& out, const uint8_t* data, size_t size) {
  // A file whose write failed has stopped (its failure was told): it takes
  // nothing and does not grow towards a size limit, which would start file
  // after empty file on a full disk.
  if (out.fail()) return;
  writeBytes(out, data, size);
  fileBytes_ += size;
}

std::wstring VmlogWriter::RotationFileName() const {
  const std::wstring postfix = settings_.fileSettings.logfilePostfix;
  switch (settings_.fileSettings.existBehaviour) {
    case ExistBehaviour::AutoNumber: return CheckFileName(settings_, L"", postfix);
    case ExistBehaviour::DateTimeLocal:
    case ExistBehaviour::DateTimeUTC: {
      const std::wstring stamped = CheckFileName(settings_, L"", postfix);
      if (!fileExists(stamped)) {
        return stamped;
      }
      // A limit reached within the second of the stamp: numbered after it.
      LogWriterSettings next = settings_;
      next.fileSettings.logfile = stamped;
      next.fileSettings.logfilePostfix.clear();
      next.fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
      return CheckFileName(next, L"", L"");
    }
    case ExistBehaviour::Overwrite:
    case ExistBehaviour::Append: break;
  }
  // Reopening the configured name would truncate what was just written
  // (overwrite) or grow the same file past its limit again (append).
  LogWriterSettings next = settings_;
  next.fileSettings.existBehaviour = ExistBehaviour::AutoNumber;
  return CheckFileName(next, L"", postfix);
}

void VmlogWriter::OpenVmlogFile(bool rotation) {
  headerDone = false;
  startTime = 0;
  fileBytes_ = 0;
  bool created = false;
  std::wstring name;
  if (rotation) {
    name = RotationFileName();
    created = !fileExists(name);
    streams[0].reset();  // a file that cannot be created leaves no output
    if (!name.empty()) {
      OpenStream(name, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    }
  } else if (!finalName_.empty()) {
    created = !fileExists(finalName_);
    name = finalName_;
    std::wstring assembly;
    for (uint64_t n = 0;; ++n) {
      assembly = finalName_ + L".temp" + std::to_wstring(n);
      if (!fileExists(assembly)) break;
    }
    streams[0].reset();
    OpenStream(assembly, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    assemblyName_ = assembly;
  } else {
    created = Create(0, L"");
    name = LogWriter::GetFileName();
  }

  rawFileInfo = RawFileInfo{};
  rawFileInfo.fileName = name;
  rawFileInfo.fileSize = flashFile.filesize;
  rawFileInfo.createTime = flashFile.createTime;
  rawFileInfo.modifyTime = flashFile.modifyTime;
  rawFileInfo.accessTime = flashFile.accessTime;

  if (rawFile) {
    headerDone = true;
    return;
  }
  CompressedWriter* const out = OpenedStream();
  if (!out) return;
  if (!created && settings_.fileSettings.existBehaviour == ExistBehaviour::Append) {
    std::error_code error;
    fileBytes_ = std::filesystem::file_size(std::filesystem::path(out->GetFileName()), error);
    if (error) {
      VM_LOG(0, "std::filesystem::file_size failed: " << error.message());
      fileBytes_ = 0;
    }
  }
  if (created || settings_.fileSettings.existBehaviour != ExistBehaviour::Append) {
    Put(*out, reinterpret_cast<const uint8_t*>(kVmlogMagic), sizeof kVmlogMagic);
    rawFileInfo.dataOffset += sizeof kVmlogMagic;
    const std::vector<uint8_t> info = DataProtocolHeader::encodeInfo(settings_.sourceInfo);
    if (writeSourceInfo && !info.empty()) {
      const std::vector<uint8_t> record = CreateRecord(info, VmlogRecordType::SourceInfo);
      Put(*out, record.data(), record.size());
      rawFileInfo.dataOffset += record.size();
    }
  }
}

void VmlogWriter::CompressAssembly() {
  namespace bio = boost::iostreams;
  const std::wstring assembly = assemblyName_;
  assemblyName_.clear();
  try {
    std::ifstream in(utils::wstr2str(assembly), std::ios_base::in | std::ios_base::binary);
    if (!in) {
      throw std::runtime_error("cannot open " + utils::wstr2str(assembly));
    }
    std::ios_base::openmode mode = std::ios_base::out | std::ios_base::binary;
    mode |= settings_.fileSettings.existBehaviour == ExistBehaviour::Append ? std::ios_base::app
                                                                            : std::ios_base::trunc;
    bio::filtering_ostreambuf out;
    CompressedWriter::PushCompressor(out, GetCompressionType(finalName_));
    out.push(bio::file_descriptor_sink(utils::wstr2str(finalName_), mode));
    std::vector<char> buffer(1 << 16);
    while (in) {
      in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const std::streamsize got = in.gcount();
      if (got > 0 && out.sputn(buffer.data(), got) != got) {
        throw std::runtime_error("writing " + utils::wstr2str(finalName_) + " failed");
      }
    }
    if (in.bad()) {
      throw std::runtime_error("reading " + utils::wstr2str(assembly) + " failed");
    }
    if (out.pubsync() != 0) {
      throw std::runtime_error("writing " + utils::wstr2str(finalName_) + " failed");
    }
    out.reset();  // the compressor's trailer; failures throw
  } catch (const std::exception& e) {
    // The plain assembly is complete: it is kept, so the download survives.
    VM_LOG(0, "compressing " << finalName_ << " failed: " << e << "; the download is kept in "
                             << assembly);
    return;
  }
  utils::removeFile(assembly);
}

void VmlogWriter::CloseVmlogFile() {
  const auto it = streams.find(0);
  if (it != streams.end()) {
    if (it->second) it->second->Close();
    streams.erase(it);
  }
  if (!assemblyName_.empty()) {
    CompressAssembly();
  }
  if (settings_.fileSettings.useFlashCreateDate && rawFileInfo.createTime != 0 &&
      !rawFileInfo.fileName.empty()) {
    // This platform has no settable creation time: the node's access and
    // modification times are applied, the creation time stays the file's.
    platform::SetFileTimes(rawFileInfo.fileName, static_cast<uint32_t>(rawFileInfo.createTime),
                           static_cast<uint32_t>(rawFileInfo.accessTime),
                           static_cast<uint32_t>(rawFileInfo.modifyTime));
  }
  VM_LOG(1, "Erasing RawFileInfo for " << rawFileInfo.fileName);
}

bool VmlogWriter::LimitReached() {
  bool rotate = false;
  if (settings_.fileSettings.maxDuration > 0) {
    if (const auto latest = Context().LatestTimestamp()) {
      if (startTime == 0) {
        startTime = *latest;
      }
      rotate = *latest - startTime >= settings_.fileSettings.maxDuration;
    }
  }
  if (settings_.fileSettings.maxFileSize > 0) {
    const auto it = streams.find(0);
    if (it != streams.end() && it->second) {
      uint64_t size = fileBytes_;
      const std::wstring& name = it->second->GetFileName();
      if (GetCompressionType(name) != CompressionType::None) {
        // A compressed file's size is what the compressor has put on disk so
        // far (it holds back what it has not yet compressed).
        std::error_code error;
        size = std::filesystem::file_size(std::filesystem::path(name), error);
        if (error) {
          VM_LOG(0, "std::filesystem::file_size failed: " << error.message());
          size = 0;
        }
      }
      // A plain file is what was written to it, buffered or not: counted
      // without a query of the file system.
      rotate = rotate || size >= static_cast<uint64_t>(settings_.fileSettings.maxFileSize);
    }
  }
  return rotate;
}

CompressedWriter* VmlogWriter::OpenedStream(std::source_location caller) {
  const auto it = streams.find(0);
  if (it == streams.end()) {
    VM_LOG_AT(caller, 0, "no logstream");
    return nullptr;
  }
  if (!it->second) VM_LOG_AT(caller, 0, "no output");
  return it->second.get();
}

void VmlogWriter::AppendToStream(std::span<const uint8_t> bytes) {
  CompressedWriter* const out = OpenedStream();
  if (!out) return;
  Put(*out, bytes.data(), bytes.size());
}

void VmlogWriter::WriteNodeInfo() {
  if (headerDone.exchange(true)) {
    return;
  }
  for (const uint32_t node : Context().NodeIDs()) {
    const DeviceInfo info = Context().Device(node);
    const bool routed = info.GetConnectionType() == DeviceConnection::Routed;
    std::vector<uint8_t> records = CreateDeviceInfoRecords(node, info, routed);
    const std::vector<uint8_t> config =
        CreateConfigRecord(node, Context().Configuration(node), routed);
    records.insert(records.end(), config.begin(), config.end());
    if (records.empty()) {
      continue;
    }
    if (const uint32_t length = FindOversizedLogRecord(records)) {
      VM_LOG(0, "node information of node " << node << " holds a record of " << length
                                            << " bytes; not logged");
      continue;
    }
    // Straight to the file, not through WriteToFile: node information must
    // not start a new file itself (with a small size limit every record of
    // it would, and each new file would want node information again).
    std::lock_guard lock(mutex);
    if (closed) return;
    AppendToStream(records);
  }
}

void VmlogWriter::WriteChunk(std::span<const uint8_t> bytes, uint64_t offset) {
  CompressedWriter* const stream = OpenedStream();
  if (!stream) return;
  if (HasKnownSize() && offset >= rawFileInfo.fileSize) {
    // A chunk outside the listed file would grow the file past its size and
    // never count towards completion.
    VM_LOG(0, "chunk at offset " << offset << " of " << bytes.size() << " bytes lies beyond "
                                 << rawFileInfo.fileName << " of " << rawFileInfo.fileSize
                                 << " bytes; dropped");
    return;
  }
  CompressedWriter& out = *stream;
  if (GetCompressionType(out.GetFileName()) != CompressionType::None) {
    // Seeking would leave a compressed stream failed and lose every later
    // record: the chunk alone is refused.
    VM_LOG(0, "chunk at offset " << offset << " refused: " << out.GetFileName()
                                 << " is compressed and cannot be positioned");
    return;
  }
  out.seekp(static_cast<std::streamoff>(offset + rawFileInfo.dataOffset));
  writeBytes(out, bytes.data(), bytes.size());
  rawFileInfo.receivedEnd = offset + bytes.size();
  if (rawFileInfo.receivedEnd >= rawFileInfo.fileSize) {
    VM_LOG(0, "rawfile " << rawFileInfo.fileName << " is complete");
    CloseVmlogFile();
  }
}

void VmlogWriter::WriteBlock(std::span<const uint8_t> bytes, int64_t offset) {
  if (!settings_.fileSettings.enableLogging || settings_.fileSettings.logfile.empty() || closed) {
    return;
  }
  if (offset < -1) {
    VM_LOG(0,
           "offset " << offset << " is no file position; " << bytes.size() << " bytes not written");
    return;
  }
  TakeContext();
  if (!IsDownload() &&
      (settings_.fileSettings.maxDuration > 0 || settings_.fileSettings.maxFileSize > 0)) {
    // A download is one node file: it is never split.
    std::lock_guard lock(mutex);
    if (closed || AFileFailed()) return;
    if (LimitReached()) {
      CloseVmlogFile();
      // The file just finished may have failed at its end: then the disk
      // takes no next one either.
      if (AFileFailed()) return;
      OpenVmlogFile(true);
    }
  }
  WriteNodeInfo();

  std::lock_guard lock(mutex);
  // A file that failed a write ends the log: its stream writes nothing, and
  // a new file would fail in turn.
  if (closed || AFileFailed()) return;
  if (offset == -1) {
    AppendToStream(bytes);
  } else {
    WriteChunk(bytes, static_cast<uint64_t>(offset));
  }
}

}  // namespace velmora
