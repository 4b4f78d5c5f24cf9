/*
 * Tests preset the public fields that steer the answers, run the parser, then read the lists it
 * filled. Each transport receiver keeps its own frames, and the connection creates receivers on
 * demand, one per address key. No lock guards these fields, so parser and test must not use them
 * from two threads at once.
 */
#pragma once
// A connection for the header chain parser that records what the parser
// hands it: transport frames, service-request lookups and posted answers.
// Header-only and free of the test framework, so a fuzz target can use it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "io/headers/APHeader.h"
#include "io/headers/ProtocolConnection.h"

namespace velmora::test {

class FakeTransportReceiver : public TransportReceiver {
public:
  struct Frame {
    std::shared_ptr<HeaderMap> headers;
    std::vector<uint8_t> bytes;
  };

  bool Receive(const std::shared_ptr<HeaderMap>& headers, std::vector<uint8_t> bytes) override {
    // Stored whatever accept says, so a test can see refused frames too.
    frames.push_back({headers, std::move(bytes)});
    return accept;
  }

  bool accept = true;
  std::vector<Frame> frames;
};

class FakeProtocolConnection : public ProtocolConnection {
public:
  std::shared_ptr<TransportReceiver> getTransportHandler(
      const AddressingProtocolHeader& addressing) override {
    // A source of 0 falls back to the destination: source 5 and dest 7 give key 5, source 0 and
    // dest 7 give key 7.
    const uint32_t key = addressing.source != 0 ? addressing.source : addressing.dest;
    // Noted before the giveHandler check, so lookups answered with null are listed as well.
    handlerKeys.push_back(key);
    if (!giveHandler) return nullptr;
    auto& h = handlers[key];
    // A receiver the test put in beforehand, say with accept set to false, is kept.
    if (!h) h = std::make_shared<FakeTransportReceiver>();
    return h;
  }

  std::pair<ServiceGroup, uint8_t> getServiceRequest(uint8_t requestID) override {
    const auto it = requests.find(requestID);
    // An ID missing from requests throws; a found entry stays, so it can be looked up again.
    if (it == requests.end()) {
      throw std::runtime_error("FakeProtocolConnection: ServiceRequestID not found");
    }
    return it->second;
  }

  void PostServiceResponse(uint32_t nodeID, std::shared_ptr<ServiceResponse> response) override {
    posted.emplace_back(nodeID, std::move(response));
  }

  bool WriteMessage(const std::shared_ptr<HeaderMap>& headers,
                    const std::vector<uint8_t>& payload) override {
    written.push_back({headers, payload});
    return true;
  }

  bool ParseFastMAC4Payload(const std::shared_ptr<HeaderMap>& headers,
                            const std::vector<uint8_t>& bytes, size_t start, size_t end) override {
    // Copies the half-open range: start 4 and end 9 keep the five bytes 4 to 8. The range is not
    // checked, so start <= end <= bytes.size() must hold.
    payloads.push_back(
        {headers, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                       bytes.begin() + static_cast<std::ptrdiff_t>(end))});
    return true;
  }

  std::wstring GetName() const override { return L"fake"; }

  bool giveHandler = true;
  std::vector<uint32_t> handlerKeys;
  std::map<uint32_t, std::shared_ptr<FakeTransportReceiver>> handlers;
  std::map<uint8_t, std::pair<ServiceGroup, uint8_t>> requests;
  std::vector<std::pair<uint32_t, std::shared_ptr<ServiceResponse>>> posted;
  std::vector<FakeTransportReceiver::Frame> written;   // WriteMessage
  std::vector<FakeTransportReceiver::Frame> payloads;  // ParseFastMAC4Payload
};

}  // namespace velmora::test
