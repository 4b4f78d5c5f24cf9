#include "io/TransportHandler.h"

#include <boost/asio/strand.hpp>
#include <exception>
#include <optional>
#include <utility>

#include "dll/DebugLog.h"
#include "io/AsyncThread.h"
#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/RTFPHeader.h"

namespace velmora {

std::shared_ptr<TransportHandler> TransportHandler::Make(
    std::shared_ptr<ProtocolConnection> connection, uint32_t nodeID,
    std::optional<StrandTicks::Strand> strand) {
  if (!strand) strand = boost::asio::make_strand(AsyncThread::GetIOContext(AsyncThread::Serial));
  // No ticks yet: nothing is in flight.
  return std::make_shared<TransportHandler>(MadeByMake{}, std::move(connection), nodeID,
                                            std::move(*strand));
}

TransportHandler::TransportHandler(MadeByMake, std::shared_ptr<ProtocolConnection> connection,
                                   uint32_t nodeID, StrandTicks::Strand strand)
    : connection_(std::move(connection)),
      name_(connection_ ? connection_->GetName() : std::wstring()),
      nodeID_(nodeID),
      clock_(Clock::Get()),
      input_(*this),
      output_(*this),
      strand_(std::move(strand)) {}

TransportHandler::~TransportHandler() {
  VM_LOG(1, "Stopping transportHandler for serial=" << name_ << ", nodeID=" << nodeID_);
  ticks_.reset();
  connection_.reset();
  VM_LOG(1, "Stopped transportHandler for serial=" << name_ << ", nodeID=" << nodeID_);
}

std::chrono::milliseconds TransportHandler::tick() {
  std::lock_guard<std::mutex> lock(lock_);
  // A failing link write must not end the ticks, nor skip the receiving
  // side's check: the next tick tries again.
  try {
    output_.retry();
  } catch (const std::exception& e) {
    VM_LOG(0, "Exception in sending pass, nodeID=" << nodeID_ << ": " << e);
  }
  try {
    input_.ackCheck();
  } catch (const std::exception& e) {
    VM_LOG(0, "Exception in receive check, nodeID=" << nodeID_ << ": " << e);
  }
  if (!output_.Idle() || !input_.Idle()) return kTick;
  ticking_ = false;
  return std::chrono::milliseconds(0);
}

template <class Work>
auto TransportHandler::underLock(Work&& work) {
  std::lock_guard<std::mutex> lock(lock_);
  try {
    auto result = work();
    keepTicking();
    return result;
  } catch (...) {
    keepTicking();
    throw;
  }
}

void TransportHandler::keepTicking() {
  if (ticking_ || (output_.Idle() && input_.Idle())) return;
  ticking_ = true;
  // Replaces the chain that ended (its last tick may still be returning on
  // the strand; it holds its own state and arms nothing more).
  ticks_ = StrandTicks::Paced(strand_, kTick, [weak = weak_from_this()] {
    const auto self = weak.lock();
    return self ? self->tick() : std::chrono::milliseconds(0);
  });
}

bool TransportHandler::Receive(const std::shared_ptr<HeaderMap>& headers,
                               std::vector<uint8_t> bytes) {
  if (!headers) {
    VM_LOG(0, "No HeaderMap");
    return false;
  }
  const auto transport = TransportProtocolHeader::getHeader(*headers);
  if (!transport) return false;
  VM_LOG(1,
         "Received message, nrBytes=" << bytes.size() << ", transport=" << transport->ToString());
  const auto addressing = AddressingProtocolHeader::getHeader(*headers);
  if (!addressing) {
    VM_LOG(0, "No addressing header");
    return false;
  }
  if (addressing->source != nodeID_) {
    VM_LOG(0, "Addressing header source mismatch: addr->sourceID=" << addressing->source
                                                                   << ", expected=" << nodeID_);
    return false;
  }

  switch (transport->msgType) {
    case TransportProtocolHeader::Data: {
      std::optional<TransportInputHandler::Completed> completed = underLock([&] {
        auto done = input_.process(headers, bytes);
        input_.ackCheck();
        return done;
      });
      // Handed on without the lock: the data path may send through
      // this handler, and a nested chain cannot reach it again.
      if (completed) ProcessMessage(*completed->addressing, completed->bytes);
      return true;
    }
    case TransportProtocolHeader::Ack:
    case TransportProtocolHeader::Error:
      return underLock([&] {
        output_.process(*transport);
        // A freed window or the next message goes out at once.
        output_.retry();
        return true;
      });
    default: return true;  // transport message types this system does not use
  }
}

bool TransportHandler::Write(const std::shared_ptr<HeaderMap>& headers,
                             const std::vector<uint8_t>& payload, bool reliable) {
  return underLock([&] {
    const bool queued = output_.process(headers, payload, reliable);
    output_.retry();
    return queued;
  });
}

void TransportHandler::AbortTransmission() {
  // Arms what the replies read; a tick has nothing to do with it unless a
  // partial message is pending, which keeps the ticks running anyway.
  std::lock_guard<std::mutex> lock(lock_);
  abortArmed_ = true;
  abortSeqID_ = kNoSeqID;
}

void TransportHandler::ScheduleMessage(const std::shared_ptr<HeaderMap>& headers,
                                       const std::vector<uint8_t>& payload) {
  if (!headers) {
    VM_LOG(0, "HeaderMap=nullptr");
    return;
  }
  if (debug::IsEnabled(1)) {
    const auto t = FindHeader<TransportProtocolHeader>(*headers, VelmoraProtocol::RTFP);
    VM_LOG(1, "Writing message, nrBytes=" << payload.size()
                                          << ", transport=" << (t ? t->ToString() : L""));
  }
  // A frame the link cannot carry counts as lost: the resend rules cover it.
  if (connection_) connection_->WriteMessage(headers, payload);
}

void TransportHandler::SendReply(const TransportProtocolHeader& reply,
                                 const AddressingProtocolHeader& addressing) {
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] =
      std::make_shared<AddressingProtocolHeader>(addressing.dest, addressing.source, false);
  TransportProtocolHeader sent = reply;
  if (abortArmed_) {
    if (abortSeqID_ != kNoSeqID && abortSeqID_ != reply.seqID) {
      abortArmed_ = false;
      abortSeqID_ = kNoSeqID;
    } else if (reply.msgType != TransportProtocolHeader::Error) {
      if (abortSeqID_ == kNoSeqID) abortSeqID_ = reply.seqID;
      sent = TransportProtocolHeader::MakeError(reply.seqID, TransportProtocolHeader::Aborted);
    }
  }
  (*map)[VelmoraProtocol::RTFP] = std::make_shared<TransportProtocolHeader>(sent);
  ScheduleMessage(map, {});
}

void TransportHandler::ProcessMessage(const AddressingProtocolHeader& addressing,
                                      const std::vector<uint8_t>& bytes) {
  if (addressing.source == 0) {
    VM_LOG(0, "Source address is 0, ignoring message");
    return;
  }
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(addressing);
  const size_t pos = ReceivePipeline::RunChain(connection_.get(), bytes, 0, bytes.size(), map,
                                               GeneralProtocolHeader::ChainSource::Reassembled)
                         .end;
  if (connection_) connection_->ParseFastMAC4Payload(map, bytes, pos, bytes.size());
}

}  // namespace velmora
