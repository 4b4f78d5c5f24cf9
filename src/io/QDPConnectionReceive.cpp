// The receiving half of the node connection: what becomes of one message a
// link has cut out. It passes the receive stages (ReceivePipeline.h): the
// chain part delivers transport, service and reprogramming traffic; a data
// message becomes its native-log record, passes the data part, and its
// samples are stored. The attached log writer gets the record before the
// decoding and the decoded vectors after it, as a listener; everything is
// handed to the listeners on the "Listen" thread: first the decoded
// vectors, then the record.

#include <exception>
#include <stdexcept>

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

// Room reserved for the samples of one message.
constexpr size_t kSamplesPerMessage = 20;

}  // namespace

template <class Call>
void QDPConnection::offerToLog(bool logThread, Call&& call) {
  std::lock_guard<std::mutex> lock(logWriterMutex);
  if (!logListener) return;
  if (logThread) {
    boost::asio::post(
        loggingIo, [listener = logListener, call = std::forward<Call>(call)] { call(*listener); });
  } else {
    call(*logListener);
  }
}

bool QDPConnection::ParseFastMAC4(const std::vector<uint8_t>& buffer, size_t start, size_t end) {
  try {
    auto headers = std::make_shared<HeaderMap>();
    // The chain stages deliver transport, service and reprogramming
    // messages; a message without addressing is not delivered at all.
    const std::shared_ptr<QDPConnection> owner = self();
    const size_t dataStart =
        ReceivePipeline::RunChain(owner.get(), buffer, start, end, headers).end;
    const auto addressing = AddressingProtocolHeader::getHeader(*headers);
    const auto data = DataProtocolHeader::getHeader(*headers);
    if (!addressing || !data) return false;
    if (addressing->source == 0 && addressing->dest == kAllNodes) {
      VM_LOG(2, "srcID=0. destID=broadcast");
      return false;
    }
    return ParseFastMAC4Payload(headers, buffer, dataStart, end);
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
  const Options o = options();

  // The message as a native-log record: its chain in log form, then the
  // payload. Offered before decoding, so a message that fails to decode is
  // still in a native log.
  std::vector<uint8_t> block = GeneralProtocolHeader::serialize(*headers, true);
  block.insert(block.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start),
               bytes.begin() + static_cast<std::ptrdiff_t>(end));
  // Built once; the queued calls share it.
  const auto record = std::make_shared<const std::vector<uint8_t>>(
      VmlogWriter::CreateRecord(block, VmlogRecordType::Message));
  offerToLog(o.logThread,
             [port = name, record](const StreamListener& log) { log.Received(port, *record); });

  try {
    auto samples = std::make_shared<std::vector<Sample>>();
    samples->reserve(kSamplesPerMessage);
    auto configs = std::make_shared<std::vector<VelmoraConfig>>();
    auto commands = std::make_shared<std::vector<VelmoraCommands>>();

    const auto addressing = FindHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP);
    const uint32_t node = addressing ? addressing->source : 0;
    // The data stages: samples are cut, timed and scaled with the source's
    // transformer; a sample message the decoder refuses is dropped (and
    // logged by it).
    ReceivePipeline::RunData(bytes, start, end, *headers, *transformer, *samples, *configs,
                             *commands);

    DataBuffer::Receive(name, node, *samples);
    offerToLog(o.logThread,
               [port = name, node, configs, commands, samples](const StreamListener& log) {
                 log.Received(port, node, configs, commands, samples);
               });
    // One hand-over for both calls: waking "Listen" costs more than the
    // decoding of a message.
    postListen([owner = self(), node, configs, commands, samples, record] {
      owner->Received(owner->name, node, configs, commands, samples);
      owner->Received(owner->name, *record);
    });
  } catch (const std::exception& e) {
    VM_LOG(0, "Exception parsing/processing samples: " << e.what());
    throw;
  }
  return true;
}

}  // namespace velmora
