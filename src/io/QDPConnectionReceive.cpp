// The receiving half of the node connection: what becomes of one message a
// link has cut out. It passes the receive stages (ReceivePipeline.h): the
// chain part delivers transport, service and reprogramming traffic; a data
// message becomes its native-log record, passes the data part, and its
// samples are stored. The attached log writer gets the record before the
// decoding and the decoded vectors after it, as a listener; everything is
// handed to the listeners on the "Listen" thread: first the decoded
// vectors, then the record (one pooled DecodedMessage, queued on the
// connection's ListenHandOver).

#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>

#include "data/ByteCodec.h"
#include "data/DataBuffer.h"
#include "data/Fields.h"
#include "data/SensorInfo.h"
#include "data/TransformSample.h"
#include "data/VelmoraCommands.h"
#include "data/VelmoraConfig.h"
#include "dll/DebugLog.h"
#include "io/QDPConnection.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/logger/VmlogWriter.h"

namespace velmora {

namespace {

// Room for the record's head (length and type) and the chain in log form:
// the addressing, framing and data headers with their type fields take
// well under it. A chain that needs more is written again with a growing
// writer.
constexpr size_t kRecordHeadRoom = 48;

// A native-log message record into `record` (empty, its storage kept): the
// record's length and type, the chain in log form, the payload. Every
// message writes one, so the head goes into room made once instead of
// growing the record field by field.
void writeMessageRecord(const HeaderMap& headers, std::span<const uint8_t> payload,
                        std::vector<uint8_t>& record) {
  record.resize(kRecordHeadRoom);
  size_t head = 0;
  try {
    ByteWriter w(record.data(), record.size(), "QDPConnection");
    w.U32(0);  // the length, once it is known
    w.U8(static_cast<uint8_t>(VmlogRecordType::Message));
    GeneralProtocolHeader::serialize(headers, true, w);
    head = w.Position();
  } catch (const std::runtime_error&) {
    head = 0;  // no room: written again below, where an error of its own surfaces
  }
  if (head == 0) {
    record.clear();
    ByteWriter w(record, "QDPConnection");
    w.U32(0);
    w.U8(static_cast<uint8_t>(VmlogRecordType::Message));
    GeneralProtocolHeader::serialize(headers, true, w);
    head = w.Position();
  }
  record.resize(head);
  record.insert(record.end(), payload.begin(), payload.end());
  const auto length = static_cast<uint32_t>(record.size());
  record[0] = static_cast<uint8_t>(length >> 24);
  record[1] = static_cast<uint8_t>(length >> 16);
  record[2] = static_cast<uint8_t>(length >> 8);
  record[3] = static_cast<uint8_t>(length);
}

}  // namespace

template <class Call>
void QDPConnection::offerToLog(const std::shared_ptr<DecodedMessage>& message, const Call& call) {
  // Most connections log nothing: they take no lock and read no settings
  // for it. A writer attached meanwhile gets the next message.
  if (!logAttached.load(std::memory_order_acquire)) return;
  const bool logThread = options().logThread;
  std::lock_guard<std::mutex> lock(logWriterMutex);
  if (!logListener) return;
  if (logThread) {
    // Only a queued write holds the message and copies the source's name:
    // it may run after the connection has gone.
    boost::asio::post(loggingIo, [listener = logListener, port = name, message, call] {
      call(*listener, port, message);
    });
  } else {
    call(*logListener, name, message);
  }
}

bool QDPConnection::ParseFastMAC4(const std::vector<uint8_t>& buffer, size_t start, size_t end) {
  try {
    // The stages may let the registry go of this connection: it is held
    // meanwhile, inside a read by the read's batch (one reference a read),
    // else here.
    const std::shared_ptr<QDPConnection> held = handOver.InRead() ? nullptr : self();
    // The chain stages deliver transport, service and reprogramming
    // messages; a message without addressing is not delivered at all. A
    // transport frame's map goes to its node's transport handler.
    const GeneralProtocolHeader::Chain chain =
        ReceivePipeline::RunChainInto(this, buffer, start, end, cachedHeaders);
    // The headers themselves, read while the cached map holds them: no
    // reference count moves for them. A miss is logged where it always was.
    const auto* addressing = cachedHeaders.Peek<AddressingProtocolHeader>(VelmoraProtocol::AP);
    if (!addressing) AddressingProtocolHeader::getHeader(cachedHeaders.Map());
    const auto* data = cachedHeaders.Peek<DataProtocolHeader>(VelmoraProtocol::QDP);
    if (!data) DataProtocolHeader::getHeader(cachedHeaders.Map());
    if (!addressing || !data) return false;
    if (addressing->source == 0 && addressing->dest == kAllNodes) {
      VM_LOG(2, "srcID=0. destID=broadcast");
      return false;
    }
    return ParseFastMAC4Payload(cachedHeaders.Shared(), buffer, chain.end, end);
  } catch (const std::exception& e) {
    // The receive thread goes on with the next message.
    VM_LOG(0, "Exception parsing fastmac4 message " << e.what() << ", buffer "
                                                    << utils::toHexString(buffer, 0));
    return false;
  }
}

bool QDPConnection::ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                                         const std::vector<uint8_t>& bytes, size_t start,
                                         size_t end) {
  if (!headers || start > end || end > bytes.size()) {
    throw std::runtime_error("QDPConnection: no header map, or a payload outside the message");
  }
  // The message's decoded vectors and record share one pooled block, whose
  // storage the next messages reuse once every listener has had it.
  std::shared_ptr<DecodedMessage> message = messagePool->Take();

  // The message as a native-log record: its chain in log form, then the
  // payload. Offered before decoding, so a message that fails to decode is
  // still in a native log.
  writeMessageRecord(*headers, std::span<const uint8_t>(bytes).subspan(start, end - start),
                     message->record);
  offerToLog(message,
             [](const StreamListener& log, const std::wstring& port,
                const std::shared_ptr<DecodedMessage>& m) { log.Received(port, m->record); });

  try {
    const auto* addressing = PeekHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP);
    const uint32_t node = addressing ? addressing->source : 0;
    message->node = node;
    // The data stages: samples are cut, timed and scaled with the source's
    // transformer; a sample message the decoder refuses is dropped (and
    // logged by it).
    ReceivePipeline::RunData(bytes, start, end, OriginOf(*headers), *transformer, message->samples,
                             message->configs, message->commands);

    DataBuffer::Receive(name, node, message->samples);
    offerToLog(message, [](const StreamListener& log, const std::wstring& port,
                           const std::shared_ptr<DecodedMessage>& m) {
      // Views into the message, as the listeners get them.
      log.Received(port, m->node, std::shared_ptr<std::vector<VelmoraConfig>>(m, &m->configs),
                   std::shared_ptr<std::vector<VelmoraCommands>>(m, &m->commands),
                   std::shared_ptr<std::vector<Sample>>(m, &m->samples));
    });
    // Both listener calls in one hand-over, with the connection's other
    // listener work in order. Inside a read the read's batch holds this
    // connection for the run it posts.
    handOver.Queue(std::move(message), handOver.InRead() ? std::shared_ptr<const void>() : self());
  } catch (const std::exception& e) {
    VM_LOG(0, "Exception parsing/processing samples: " << e.what());
    throw;
  }
  return true;
}

}  // namespace velmora
