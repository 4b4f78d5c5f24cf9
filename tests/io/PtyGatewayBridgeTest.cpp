// The simulated gateway on a pseudo-terminal as the demo runs it: the slave
// side opened and closed as a program opens and closes its serial port.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

#include "io/headers/APHeader.h"
#include "io/headers/FEPHeader.h"
#include "io/headers/GeneralProtocolHeader.h"
#include "support/LiveNodeModel.h"
#include "support/PseudoTerminal.h"
#include "support/PtyGatewayBridge.h"
#include "support/SimulatedGateway.h"

namespace velmora {
namespace pty_gateway_bridge_test {

using test::SimulatedGateway;
using State = SimulatedGateway::State;

// The slave opened as a serial port is: raw, so that nothing is echoed,
// and with what waited in its input discarded: frames the bridge wrote
// after the last close, before it saw the close, and frames that came
// between the open and the raw setting, through the line editing of a
// terminal (erase and kill characters). Read, they made gaps in what the
// open port receives.
class SlaveEnd {
public:
  explicit SlaveEnd(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    termios raw{};
    if (fd_ >= 0 && ::tcgetattr(fd_, &raw) == 0) {
      ::cfmakeraw(&raw);
      ::tcsetattr(fd_, TCSANOW, &raw);
      ::tcflush(fd_, TCIFLUSH);
    }
  }
  ~SlaveEnd() { Close(); }
  SlaveEnd(const SlaveEnd&) = delete;
  SlaveEnd& operator=(const SlaveEnd&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  void Write(const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The sequence numbers of the first `count` data messages of `node` read
  // from the slave (fewer when the watchdog fires).
  std::vector<uint32_t> ReadSequenceNumbers(uint32_t node, size_t count) {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> sns;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sns.size() < count && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 1000) <= 0) continue;
      uint8_t buffer[4096];
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) bytes.insert(bytes.end(), buffer, buffer + n);
      sns.clear();
      for (const test::FrameSeen& frame : test::FramesIn(bytes)) {
        auto headers = std::make_shared<HeaderMap>();
        GeneralProtocolHeader::parse(frame.message, 0, frame.message.size(), headers);
        const auto ap = FindHeader<AddressingProtocolHeader>(*headers, VelmoraProtocol::AP);
        const auto fep = FindHeader<FrameEncapsulationHeader>(*headers, VelmoraProtocol::FEP);
        if (ap && fep && ap->source == node) sns.push_back(fep->sn);
      }
    }
    if (sns.size() > count) sns.resize(count);
    return sns;
  }

private:
  int fd_;
};

// A paused bridge: the node sends only while a program has its port open,
// stamped with the slot of the frame due then, and falls silent (its
// threads waiting) whenever the port is closed.
TEST(PtyGatewayBridge, APausedGatewaySpeaksOnlyWhileTheSlaveIsOpen) {
  test::LiveNodeModel::Options options;
  const test::LiveNodeModel node(options);
  test::PseudoTerminal pty;
  SimulatedGateway gateway;
  gateway.AddNode(node.Spec());
  test::PtyGatewayBridge bridge(pty, gateway);
  bridge.PauseWhileClosed();
  gateway.Attach(std::shared_ptr<ExternalConnReader>(&bridge, [](ExternalConnReader*) {}));
  bridge.Start();
  gateway.StreamMessages(options.id, std::chrono::duration<double>(node.FramePeriod()),
                         node.Source());
  EXPECT_TRUE(gateway.Snapshot().silent);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    SlaveEnd port(pty.SlavePath());
    ASSERT_TRUE(port.IsOpen());
    ASSERT_TRUE(gateway.WaitFor([](const State& s) { return !s.silent; }));
    const std::vector<uint32_t> sns = port.ReadSequenceNumbers(options.id, 3);
    ASSERT_EQ(sns.size(), 3u);
    // One frame of the node's slots apart, in the node's own slot.
    EXPECT_EQ(sns[1] - sns[0], node.SlotsPerFrame());
    EXPECT_EQ(sns[2] - sns[1], node.SlotsPerFrame());
    EXPECT_EQ(sns[0] % node.SlotsPerFrame(), node.Slot());
    port.Close();
    ASSERT_TRUE(gateway.WaitFor([](const State& s) { return s.silent; }));
    // Frames the gateway took before it fell silent may still be on their
    // way to the closed port: once it is idle they are there, and the next
    // open discards them.
    ASSERT_TRUE(gateway.WaitIdle());
  }
  gateway.Stop();
  bridge.Stop();
}

// Without pausing, the bridge reads what the port writes again after the
// port was closed and opened anew.
TEST(PtyGatewayBridge, AReopenedSlaveIsReadAgain) {
  test::PseudoTerminal pty;
  SimulatedGateway gateway;
  gateway.AddNode(test::SimulatedNodeSpec(5));
  test::PtyGatewayBridge bridge(pty, gateway);
  gateway.Attach(std::shared_ptr<ExternalConnReader>(&bridge, [](ExternalConnReader*) {}));
  bridge.Start();
  const std::vector<uint8_t> frame = test::FrameMessage({0x02, 0x00, 0x00, 0xF0, 0x00, 0x00}, 4);
  for (size_t round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    SlaveEnd port(pty.SlavePath());
    ASSERT_TRUE(port.IsOpen());
    port.Write(frame);
    ASSERT_TRUE(gateway.WaitFor([&](const State& s) {
      size_t bytes = 0;
      for (const auto& read : s.framesFromHost) bytes += read.size();
      return bytes == round * frame.size();
    }));
    port.Close();
  }
  gateway.Stop();
  bridge.Stop();
}

}  // namespace pty_gateway_bridge_test
}  // namespace velmora
