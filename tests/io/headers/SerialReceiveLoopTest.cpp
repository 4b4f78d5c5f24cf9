#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "io/ReceivePipeline.h"
#include "io/headers/APHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "io/headers/QDPHeader.h"
#include "io/headers/SACPHeader.h"
#include "io/headers/SerialHeader.h"
#include "io/headers/SerialReceiveLoop.h"
#include "support/FakeProtocolConnection.h"
#include "support/LogCapture.h"

namespace velmora {
namespace serial_receive_loop_test {

using Bytes = std::vector<uint8_t>;

struct Delivered {
  Bytes message;
  int32_t version;
  bool operator==(const Delivered&) const = default;
};

// A loop that records what it hands on.
struct Recorder {
  std::vector<Delivered> delivered;
  SerialReceiveLoop loop{[this](const Bytes& buffer, size_t start, size_t end, int32_t version) {
    delivered.push_back(
        {Bytes(buffer.begin() + static_cast<long>(start), buffer.begin() + static_cast<long>(end)),
         version});
  }};
  void Feed(const Bytes& bytes, size_t chunk) {
    for (size_t i = 0; i < bytes.size(); i += chunk) {
      loop.Receive(std::span<const uint8_t>(bytes).subspan(i, std::min(chunk, bytes.size() - i)));
    }
  }
};

Bytes frame(uint32_t source, const Bytes& payload, int32_t version, uint32_t padding) {
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(source, 0, false);
  (*map)[VelmoraProtocol::QDP] = std::make_shared<DataProtocolHeader>();
  return SerialHeader::Create(map, payload, padding, version);
}

Bytes messageOf(uint32_t source, const Bytes& payload) {
  Bytes m{0x02, 0x00, 0x00, 0x00, static_cast<uint8_t>(source >> 8), static_cast<uint8_t>(source),
          0x06};
  m.insert(m.end(), payload.begin(), payload.end());
  return m;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

TEST(SerialReceiveLoop, ChunkedStreamWithGarbagePaddingAndFalseStarts) {
  Bytes stream{0x00, 0x55, 0x01, 0x01, 0x30, 0xAA};            // noise, a lone soh
  append(stream, frame(5, {0x10, 0x11, 0x12}, 4, 4));          // padded
  append(stream, {0x01, 0x2F, 0x04, 0x00, 0x03, 0x99, 0x98});  // start without its end
  append(stream, frame(6, {0x20}, 3, 8));                      // padded to 8
  append(stream, {0x01, 0x2F, 0x03, 0x01, 0x77, 0x00, 0x03});  // bad check sum
  append(stream, {0x01, 0x2F, 0x01, 0x00});                    // legacy start, skipped
  append(stream, frame(7, {}, 4, 0));                          // ends the stream
  const std::vector<Delivered> expected{
      {messageOf(5, {0x10, 0x11, 0x12}), 4}, {messageOf(6, {0x20}), 3}, {messageOf(7, {}), 4}};
  for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    Recorder r;
    r.Feed(stream, chunk);
    EXPECT_EQ(r.delivered, expected) << "chunk " << chunk;
    EXPECT_EQ(r.loop.Buffered(), 0u) << "chunk " << chunk;
  }
}

TEST(SerialReceiveLoop, KeepsAnIncompleteFrameAndShortBuffers) {
  const Bytes f = frame(9, {0x01, 0x02}, 4, 0);
  Recorder r;
  r.Feed(Bytes(f.begin(), f.begin() + 4), 4);
  EXPECT_EQ(r.loop.Buffered(), 4u);  // four bytes are not examined
  r.Feed(Bytes(f.begin() + 4, f.end() - 1), 100);
  EXPECT_TRUE(r.delivered.empty());
  EXPECT_EQ(r.loop.Buffered(), f.size() - 1);
  r.Feed(Bytes(f.end() - 1, f.end()), 1);
  ASSERT_EQ(r.delivered.size(), 1u);
  EXPECT_EQ(r.delivered[0].message, messageOf(9, {0x01, 0x02}));
  EXPECT_EQ(r.loop.Buffered(), 0u);
  r.loop.Receive(std::span<const uint8_t>(f).first(3));
  r.loop.Clear();
  EXPECT_EQ(r.loop.Buffered(), 0u);
}

// A chunk held as a vector is cut where it lies when nothing is kept from
// before: whatever the cuts of the stream, and whether a handler clears the
// loop on the first frame (the rest of the chunk goes), the loop hands on the
// same messages and keeps the same bytes after every chunk as when each
// chunk is first appended to the kept buffer.
TEST(SerialReceiveLoop, ChunksCutInPlaceGiveWhatAppendedChunksGive) {
  Bytes stream = frame(1, {0xA1, 0xA2}, 4, 4);
  append(stream, {0x00, 0x55});  // noise between frames
  append(stream, frame(2, {0xB1}, 3, 0));
  append(stream, frame(3, {0xC1, 0xC2, 0xC3}, 4, 0));
  const std::vector<Delivered> all = {{messageOf(1, {0xA1, 0xA2}), 4},
                                      {messageOf(2, {0xB1}), 3},
                                      {messageOf(3, {0xC1, 0xC2, 0xC3}), 4}};
  const size_t firstEnd = frame(1, {0xA1, 0xA2}, 4, 4).size();
  const struct {
    const char* name;
    std::vector<size_t> cuts;  // chunk ends inside the stream
    bool clearOnFirst;
    std::vector<Delivered> expected;
  } cases[] = {
      {"one chunk", {}, false, all},
      {"cut at a frame end", {firstEnd}, false, all},
      {"cut inside the second frame", {firstEnd + 5}, false, all},
      {"cut one byte before the end", {stream.size() - 1}, false, all},
      {"chunks too short to examine", {2, 4, firstEnd + 3, firstEnd + 4}, false, all},
      {"cleared on the first frame", {}, true, {all[0]}},
      {"cleared on the first frame, then more", {firstEnd + 6}, true, {all[0], all[2]}},
  };
  for (const auto& c : cases) {
    // In place (a vector chunk) and appended (a span chunk) side by side.
    struct Side {
      std::vector<Delivered> delivered;
      std::unique_ptr<SerialReceiveLoop> loop;
    } inPlace, appended;
    for (Side* side : {&inPlace, &appended}) {
      side->loop = std::make_unique<SerialReceiveLoop>(
          [side, clear = c.clearOnFirst](const Bytes& buffer, size_t start, size_t end,
                                         int32_t version) {
            side->delivered.push_back({Bytes(buffer.begin() + static_cast<long>(start),
                                             buffer.begin() + static_cast<long>(end)),
                                       version});
            if (clear && side->delivered.size() == 1) side->loop->Clear();
          });
    }
    std::vector<size_t> ends = c.cuts;
    ends.push_back(stream.size());
    size_t from = 0;
    for (const size_t to : ends) {
      const Bytes chunk(stream.begin() + static_cast<long>(from),
                        stream.begin() + static_cast<long>(to));
      inPlace.loop->Receive(chunk);
      appended.loop->Receive(std::span<const uint8_t>(chunk));
      EXPECT_EQ(inPlace.loop->Buffered(), appended.loop->Buffered()) << c.name << " at " << to;
      EXPECT_EQ(inPlace.delivered, appended.delivered) << c.name << " at " << to;
      from = to;
    }
    EXPECT_EQ(inPlace.delivered, c.expected) << c.name;
    EXPECT_EQ(inPlace.loop->Buffered(), 0u) << c.name;
  }
}

TEST(SerialReceiveLoop, HandsOnOnlyVersionsOfCheckedFrames) {
  // A link answers in the version it last received; frame starts that fail
  // their check must not change it.
  int32_t answerVersion = 0;
  SerialReceiveLoop loop(
      [&](const Bytes&, size_t, size_t, int32_t version) { answerVersion = version; });
  loop.Receive(frame(1, {0x01}, 4, 4));
  EXPECT_EQ(answerVersion, 4);

  Bytes version5 = frame(1, {0x01}, 4, 0);
  version5[2] = 0x05;  // a complete frame laid out like version 4
  Bytes noise{0x01, 0x2F, 0x05, 0x00, 0x02, 0x44, 0x45, 0x00, 0x00, 0x00, 0x00};
  Bytes version3Bad = frame(1, {0x01}, 3, 0);
  version3Bad[version3Bad.size() - 2] ^= 0x01;
  for (const Bytes& rejected : {version5, noise, version3Bad}) {
    test::LogCapture log(0);
    loop.Receive(rejected);
    EXPECT_EQ(answerVersion, 4);
    EXPECT_FALSE(log.Messages().empty());
  }
  loop.Receive(frame(1, {0x01}, 3, 4));
  EXPECT_EQ(answerVersion, 3);
}

TEST(SerialReceiveLoop, StrayMaximalLengthStartHoldsFramesBackUntilItsEndIsBuffered) {
  // 01 2F 04 FF FF claims a 65,543-byte frame: nothing behind it is handed on
  // before that many bytes from the stray start are buffered.
  Recorder r;
  Bytes head{0xEE, 0x01, 0x2F, 0x04, 0xFF, 0xFF};
  const Bytes f = frame(3, {0x42}, 4, 0);
  append(head, f);
  r.Feed(head, head.size());
  const size_t claimed = 65543;
  const size_t fromStray = head.size() - 1;
  r.Feed(Bytes(claimed - 1 - fromStray, 0x00), 4096);
  EXPECT_TRUE(r.delivered.empty());
  EXPECT_EQ(r.loop.Buffered(), claimed - 1);
  test::LogCapture log(0);
  r.Feed({0x00}, 1);
  ASSERT_EQ(r.delivered.size(), 1u);
  EXPECT_EQ(r.delivered[0].message, messageOf(3, {0x42}));
  EXPECT_TRUE(
      log.Contains("No EOH. header=SerialHeader , soh=1, stx=47, version=4, "
                   "length=65535, pos=0"));
}

TEST(SerialReceiveLoop, HandlerFailureIsLoggedAndTheStreamGoesOn) {
  std::vector<uint8_t> seen;
  SerialReceiveLoop loop([&](const Bytes& buffer, size_t, size_t end, int32_t) {
    seen.push_back(buffer[end - 1]);
    if (seen.size() == 1) throw std::runtime_error("cannot decode");
  });
  Bytes stream = frame(1, {0xA1}, 4, 4);
  append(stream, frame(1, {0xA2}, 4, 4));
  test::LogCapture log(0);
  loop.Receive(stream);
  EXPECT_EQ(seen, (std::vector<uint8_t>{0xA1, 0xA2}));
  EXPECT_TRUE(log.Contains("Receive: message handling failed: cannot decode"));
  EXPECT_EQ(loop.Buffered(), 0u);
}

TEST(SerialReceiveLoop, ReceivedServiceAnswerReachesTheConnection) {
  // The whole receive road of a byte-stream link: frame, cut, parse, dispatch.
  auto map = std::make_shared<HeaderMap>();
  (*map)[VelmoraProtocol::AP] = std::make_shared<AddressingProtocolHeader>(0x0102, 0, false);
  (*map)[VelmoraProtocol::SACP] = std::make_shared<ServiceProtocolHeader>(
      ServiceGroup::General, 1, Bytes{0, 0, 0, 0, 0, 0, 0x30, 0x39}, 7, ServiceVersion::V1);
  const Bytes wire = SerialHeader::Create(map, {}, 4, 4);

  auto connection = std::make_shared<test::FakeProtocolConnection>();
  connection->requests[7] = {ServiceGroup::Device, 2};
  SerialReceiveLoop loop([&](const Bytes& buffer, size_t start, size_t end, int32_t) {
    std::shared_ptr<HeaderMap> headers;
    EXPECT_EQ(ReceivePipeline::RunChain(connection.get(), buffer, start, end, headers).end, end);
  });
  for (uint8_t b : wire) loop.Receive(std::span<const uint8_t>(&b, 1));
  ASSERT_EQ(connection->posted.size(), 1u);
  EXPECT_EQ(connection->posted[0].first, 0x0102u);
  const auto serial =
      std::dynamic_pointer_cast<ServiceResponseGetSerialNr>(connection->posted[0].second);
  ASSERT_NE(serial, nullptr);
  EXPECT_EQ(serial->serialNr, 12345u);
}

}  // namespace serial_receive_loop_test
}  // namespace velmora
