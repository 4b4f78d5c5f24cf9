/*
 * Turns one record of the native log into the parser's public fields and passes what it teaches on
 * to the transformer. Parse clears the fields, reads the type byte and hands the body to one
 * branch, which returns the offset it reached; bytes left beyond that are logged. Payloads of node
 * data and stored messages alike go to the transformer's parseData, which appends to the same
 * vectors. Configurations reach the listener at the end of Parse, a service response already while
 * its message is read, and bias tables go straight into the transformer's text for the node.
 */
#include "data/FlashFile.h"

#include <algorithm>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>

#include "data/ByteCodec.h"
#include "data/Fields.h"
#include "data/SampleSlots.h"
#include "data/SensorInfo.h"
#include "data/ServiceMessage.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "data/VmlogRecord.h"
#include "dll/DebugLog.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "io/headers/APHeader.h"
#include "io/headers/CachedHeaders.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"

namespace velmora {

namespace {

// Configuration containers of the native log carry a 7-byte head.
constexpr uint32_t kFlashConfigFirstLen = 7;
constexpr uint32_t kNoNode = 0xFFFF;
constexpr uint8_t kGyroBiasBlocks = 3;
// A bias block: its 2-byte length and the 8-byte head of its content.
constexpr uint64_t kGyroBiasBlockMin = 10;

constexpr uint32_t kGyroBiasSignature = 0x479C2AC5;
constexpr size_t kGyroBiasHead = 8;
constexpr size_t kGyroBiasEntry = 18;
constexpr int kGyroBiasRows = 130;
constexpr int kGyroBiasSteps = 65;

std::wstring hexOf(std::span<const uint8_t> bytes) {
  return utils::toHexString(std::vector<uint8_t>(bytes.begin(), bytes.end()), 0);
}

// A row as printed when the block holds no entry for it: zero offsets, the largest float as
// variance and -1 as temperature.
struct BiasRow {
  float x = 0;
  float y = 0;
  float z = 0;
  float variance = std::numeric_limits<float>::max();
  int16_t temp = -1;
};

void writeRow(std::wostringstream& out, int idx, const BiasRow& row) {
  out << std::setw(3) << (idx + 1) << L':' << std::fixed << std::setprecision(2);
  for (const float v : {row.x, row.y, row.z}) {
    out << std::setw(8) << static_cast<double>(v) << L',';
  }
  // The placeholder variance prints as 3.40e+38; in fixed notation it would take 39 digits before
  // the point and break the column.
  if (row.variance == std::numeric_limits<float>::max()) {
    out << std::scientific << std::setprecision(2);
  } else {
    out << std::fixed << std::setprecision(4);
  }
  out << std::setw(9) << static_cast<double>(row.variance) << L',';
  out << std::setw(5) << row.temp << L'\n';
}

}  // namespace

// The source's name is read once, here. The transform is held by reference and must outlive the
// parser; the record vectors are created by the first Parse.
FlashFile::FlashFile(FlashFileTransform& transform)
    : portName(transform.getName()),
      transform_(transform),
      headers_(std::make_unique<CachedHeaders>()) {}

FlashFile::FlashFile(const std::vector<uint8_t>& bytes, uint64_t typeOffset,
                     FlashFileTransform& transform, uint32_t defaultNode)
    : FlashFile(transform) {
  Parse(bytes, typeOffset, defaultNode);
}

namespace {

// The vector emptied for the next record, or a new one where someone still
// holds the last.
template <class T>
void renew(std::shared_ptr<std::vector<T>>& v, size_t room = 0) {
  if (v && v.use_count() == 1) {
    v->clear();
    return;
  }
  v = std::make_shared<std::vector<T>>();
  v->reserve(room);
}

}  // namespace

void FlashFile::Parse(std::span<const uint8_t> record, uint64_t typeOffset, uint32_t defaultNode) {
  nodeID = defaultNode;
  sn = 0;
  payloadOffset = 0;
  // Room for the samples of a usual record at once, rather than growing.
  constexpr size_t kSamplesPerRecord = 8;
  if (!samples || samples.use_count() != 1) {
    samples = std::make_shared<std::vector<Sample>>();
    samples->reserve(kSamplesPerRecord);
  }
  // The last record's samples are not destroyed here: the decoder sets them
  // anew in place, and whatever it does not take goes before anyone looks.
  SampleSlots::Lend lend(*samples);
  renew(configs);
  renew(commands);
  // Mostly empty already: reset only what the last record set.
  if (serviceResponse) serviceResponse.reset();
  if (sourceInfo) sourceInfo.reset();
  const uint64_t size = record.size();
  const uint64_t p = typeOffset;
  // The first test keeps the unsigned size - p from wrapping. Two bytes are required, the type and
  // one of its body, so ParseConfig can read its first length byte without a check of its own.
  if (p >= size || size - p < 2) {
    VM_LOG(0, "not enough header bytes, size=" << size << ", buffer=" << hexOf(record));
    return;
  }
  const uint8_t type = record[p];
  uint64_t o = p + 1;
  if (IsNodeDataRecord(type)) {
    o = ParseNodeData(record, p, type);
  } else {
    switch (static_cast<VmlogRecordType>(type)) {
      case VmlogRecordType::Message: o = ParseMessage(record, p); break;
      case VmlogRecordType::SourceInfo:
        sourceInfo = std::make_shared<LogWriterSourceInfo>();
        o = DataProtocolHeader::decodeInfo(record, p + 1, *sourceInfo);
        break;
      case VmlogRecordType::ConfigFile: o = ParseConfig(record, p); break;
      default: VM_LOG(0, "Unsupported fileType: " << type); break;
    }
  }
  lend.Settle();
  // Samples and commands of a record without a configuration are not reported here; the caller
  // finds them in the fields.
  if (!configs->empty()) {
    // The transformer learns the node's configuration from the log as it
    // would from a live node.
    if (const auto listener = transform_.getListener()) {
      listener->Received(portName, nodeID, configs, commands, samples);
    }
  }
  if (o < size) {
    VM_LOG(0, "reading left some bytes, offset=" << o << ", size=" << size);
  }
}

FlashFile::~FlashFile() = default;

uint64_t FlashFile::ParseNodeData(std::span<const uint8_t> record, uint64_t p, uint8_t type) {
  FlashFileTransform& transform = transform_;
  const uint64_t size = record.size();
  NodeDataHead head;
  VmlogIn in(record, p + 1);
  head.Fields(in);
  if (!in.Ok()) {
    VM_LOG(0, "not enough header bytes for sn, size=" << size << ", buffer=" << hexOf(record));
    return size;
  }
  sn = head.serialNumber;
  if (in.AtEnd()) {
    VM_LOG(0, "FlashFrame no payload, size=" << size << ", sn=" << sn);
    return size;
  }
  payloadOffset = static_cast<int64_t>(in.Position());
  // Set before decoding, so that the decoder can rely on it, and for types 0 and 1 too, which turn
  // the node's flag off again.
  transform.setFrameCounter(nodeID, type == static_cast<uint8_t>(VmlogRecordType::NodeDataFrames));
  return transform.parseData(record, in.Position(), size, MessageOrigin::Record(nodeID, sn),
                             *samples, *configs, *commands);
}

uint64_t FlashFile::ParseMessage(std::span<const uint8_t> record, uint64_t p) {
  FlashFileTransform& transform = transform_;
  const uint64_t size = record.size();
  CachedHeaders& headers = *headers_;
  uint64_t o = GeneralProtocolHeader::parseInto(record, p + 1, size, headers).end;
  if (o > size) {
    VM_LOG(0, "header size mismatch, offset=" << o << ", bufferSize=" << size);
    return size;
  }
  if (const auto* addressing = headers.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP)) {
    nodeID = addressing->source;
  }
  if (const auto* framing = headers.Peek<FrameEncapsulationHeader>(VelmoraProtocol::FEP)) {
    sn = framing->sn;
  }
  if (const auto* service = headers.Peek<ServiceProtocolHeader>(VelmoraProtocol::SACP)) {
    // The service header covers the rest of the message, counted back from
    // where the chain ended.
    const auto covered = static_cast<uint64_t>(std::max<int32_t>(service->length, 0));
    // The covered bytes must lie within the header chain. With p = 4 and o = 20 the chain has 15
    // bytes: a length of 15 starts at offset 5, while 16 would reach back into the type byte and
    // is skipped.
    if (covered <= o - (p + 1)) {
      ServiceGroup group = service->msgGroup;
      uint8_t msgType = service->msgType;
      if (group == ServiceGroup::General && msgType == 1) {
        // A bare reply stored without its request is the version reply.
        group = ServiceGroup::Device;
        msgType = 3;
      }
      serviceResponse =
          service->GetServiceResponse(record.subspan(o - covered, covered), group, msgType);
      // A message without a response class (logged by the header) tells the
      // transformer nothing.
      const auto listener = serviceResponse ? transform.getListener() : nullptr;
      if (listener) {
        listener->ReceivedServiceResponse(portName, nodeID, serviceResponse);
      }
    }
  }
  if (o < size) {
    payloadOffset = static_cast<int64_t>(o);
    o = transform.parseData(record, o, size, headers.Origin(), *samples, *configs, *commands);
  }
  return o;
}

uint64_t FlashFile::ParseConfig(std::span<const uint8_t> record, uint64_t p) {
  const uint64_t size = record.size();
  const uint64_t b = p + 1;
  const uint8_t c = record[b];
  uint64_t o = 0;
  uint8_t version = 0;
  std::shared_ptr<VelmoraConfig> config;
  // A nonzero first byte is the container's own length, counting itself. Zero is the top byte of a
  // 4-byte length that starts at the same offset and does not count itself.
  if (c != 0) {
    if (c > size - b) {
      VM_LOG(0, "configuration container runs past the record, offset=" << b << ", length=" << c
                                                                        << ", size=" << size);
      // Leaving here also keeps the null `config` away from the HasConfigs call below; Parse logs
      // the rest as left over.
      return b;
    }
    config = std::make_shared<VelmoraConfig>(record.data() + b, c, kFlashConfigFirstLen);
    o = b + c;
  } else {
    if (size - b < 4) {
      VM_LOG(0, "configuration length cut short, offset=" << b << ", size=" << size);
      return b;
    }
    ByteReader r(record.data(), record.size(), "FlashFile");
    const uint64_t length = r.PeekU32(b);
    if (length > size - b - 4) {
      VM_LOG(0, "configuration container runs past the record, offset="
                    << b << ", length=" << length << ", size=" << size);
      return b;
    }
    // The low byte of the long length stands in place of the container's
    // own length byte.
    config = std::make_shared<VelmoraConfig>(
        record.data() + b + 3, static_cast<uint32_t>(length + 1), kFlashConfigFirstLen);
    o = b + 4 + length;
    if (o < size) {
      // Only the long form can carry a version; the short form keeps 0, so its record is not
      // searched for bias blocks.
      version = record[o];
      ++o;
    }
  }
  // The node ID is optional and stored high byte first: 01 02 gives 258. It must be settled before
  // the bias blocks are read, since their text is filed under nodeID.
  if (size - o >= 2) {
    const uint32_t id = (uint32_t{record[o]} << 8) | record[o + 1];
    o += 2;
    if (id != kNoNode && id != nodeID) {
      VM_LOG(-1, "NodeID mismatch: addressingHeader=" << nodeID << ", cfgFile=" << id);
      nodeID = id;
    }
  }
  if (version == kGyroBiasBlocks) {
    o = ParseGyroBiasBlocks(record, o);
  }
  if (config->HasConfigs()) {
    configs->push_back(*config);
  }
  return o;
}

uint64_t FlashFile::ParseGyroBiasBlocks(std::span<const uint8_t> record, uint64_t o) {
  FlashFileTransform& transform = transform_;
  const uint64_t size = record.size();
  while (o < size) {
    if (size - o < 2) {
      VM_LOG(0, "gyro bias block length cut short, offset=" << o << ", size=" << size);
      break;
    }
    // The length counts its own two bytes, so a block of one entry has w = 2 + 8 + 18 = 28, and 26
    // bytes go to the decoder.
    const uint64_t w = (uint64_t{record[o]} << 8) | record[o + 1];
    if (w == 0 || w > size - o) {
      break;
    }
    if (w < kGyroBiasBlockMin) {
      // Too short for the block's own head: nothing behind it can be framed.
      VM_LOG(0, "gyro bias block too short, offset=" << o << ", length=" << w);
      break;
    }
    const std::wstring text = decodeGyroBias(record.subspan(o + 2, w - 2));
    // Appended to what the node already has, so the blocks of a record add up in order.
    transform.setGyroBiasTable(nodeID, transform.getGyroBiasTable(nodeID) + text);
    o += w;
  }
  return o;
}

std::wstring FlashFile::decodeGyroBias(std::span<const uint8_t> block) {
  std::wostringstream out;
  // The classic locale keeps a global locale with decimal commas from changing the numbers in this
  // comma-separated text.
  out.imbue(std::locale::classic());
  if (block.size() < kGyroBiasHead) {
    out << L"Gyro bias block too short: " << block.size() << L" bytes\n";
    return out.str();
  }
  ByteReader r(block.data(), block.size(), "FlashFile::decodeGyroBias");
  const uint32_t signature = r.U32();
  if (signature != kGyroBiasSignature) {
    out << L"Invalid signature: 0x" << std::uppercase << std::hex << std::setfill(L'0')
        << std::setw(4) << signature << L'\n';
    return out.str();
  }
  const uint8_t revision = r.U8();
  if (revision != 0) {
    out << L"Unsupported revision: " << static_cast<unsigned>(revision) << L'\n';
    return out.str();
  }
  const int start = r.S8();
  const int end = r.S8();
  const uint32_t increment = r.U8();
  // Odd values from 3 up would not divide evenly over the two rows of a step; 1 is allowed and
  // prints a single row per step.
  if (increment >= 3 && increment % 2 == 1) {
    return L"ldInc error\n";
  }
  if (increment == 0) {
    return L"stInc error\n";
  }
  // `increment` is the count of entries per step. At 1 only even indexes are printed; at 2 each
  // row takes the next entry; at 4 the stride is 2, so every second entry is used.
  int step = 1;
  uint64_t stride = 1;
  if (increment == 1) {
    step = 2;
  } else if (increment >= 4) {
    stride = increment / 2;
  }
  const int first = std::max(start, 0);
  const int last = std::min(end, kGyroBiasSteps);
  // Entries for steps below 0 come first in the block and are skipped: start = -2 with increment 2
  // begins at entry 4.
  uint64_t entry = uint64_t{increment} * static_cast<uint64_t>(std::max(-start, 0));
  const uint64_t entries = (block.size() - kGyroBiasHead) / kGyroBiasEntry;

  out << L"idx: offsetX, offsetY, offsetZ, variance, temp\n";
  for (int idx = 0; idx < kGyroBiasRows; idx += step) {
    BiasRow row;
    // Rows from start up to, but not including, end take entries. With start = 10, end = 12 and
    // increment = 4, indexes 20 to 23, printed as 21 to 24, take entries 0, 2, 4 and 6.
    if (2 * first <= idx && idx < 2 * last) {
      if (entry < entries) {
        r.Seek(kGyroBiasHead + entry * kGyroBiasEntry);
        row.x = r.F32();
        row.y = r.F32();
        row.z = r.F32();
        row.variance = r.F32();
        row.temp = r.S16();
      }
      entry += stride;
    }
    writeRow(out, idx, row);
  }
  return out.str();
}

}  // namespace velmora
