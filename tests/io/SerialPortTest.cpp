#include "io/SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <latch>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "support/PseudoTerminal.h"
#include "support/ThreadBlocked.h"

namespace velmora {
namespace serial_port_test {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// A read wait long enough that only an interrupt or bytes end it within a
// test's run.
constexpr std::chrono::milliseconds kLongWait = std::chrono::minutes(2);

// Reads until `count` bytes came or a read reports something else than
// bytes (0 or -1).
Bytes readBytes(SerialPort& port, size_t count) {
  Bytes got;
  uint8_t buffer[SerialPort::kReadSize];
  while (got.size() < count) {
    const int32_t n = port.read(buffer);
    if (n <= 0) break;
    got.insert(got.end(), buffer, buffer + n);
  }
  return got;
}

std::string systemText(int error) { return std::system_category().message(error); }

// Starts a read of the port on a thread of its own and returns once that
// thread waits inside the read.
void StartWaitingRead(SerialPort& port, std::future<int32_t>& reader) {
  std::atomic<pid_t> readerId{0};
  reader = std::async(std::launch::async, [&port, &readerId] {
    readerId = test::CurrentThreadId();
    uint8_t buffer[SerialPort::kReadSize];
    return port.read(buffer);
  });
  while (readerId == 0) std::this_thread::yield();
  ASSERT_TRUE(test::WaitUntilBlocked(
      readerId, [&] { return reader.wait_for(0s) == std::future_status::ready; }));
}

TEST(SerialPortTest, RawBytesPassBothWaysUnchangedAndAreNotEchoed) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  EXPECT_TRUE(port.isOpen());

  // What a cooked terminal would eat, translate or echo: interrupt and
  // end-of-frame 0x03, XON/XOFF, CR/LF, erase, suspend, end of file.
  const Bytes controls = {0x01, 0x2F, 0x03, 0x11, 0x13, '\r', '\n', 0x7F, 0x1A, 0x04, 0x00, 0xFF};
  pty.Send(controls);
  EXPECT_EQ(readBytes(port, controls.size()), controls);

  const Bytes frame = {0x01, 0x2F, 0x03, '\n', 0x03};
  EXPECT_EQ(port.write(frame.data(), frame.size()), static_cast<int32_t>(frame.size()));
  // Exactly the frame: no echo of the received bytes, no CR inserted.
  EXPECT_EQ(pty.Receive(frame.size()), frame);
  EXPECT_TRUE(pty.ReceiveAvailable().empty());
}

TEST(SerialPortTest, OpeningFailsWithTheSystemsText) {
  test::PseudoTerminal pty;
  SerialPort holder(pty.Device());

  struct Row {
    const char* what;
    std::wstring device;
    int error;
    int otherError;  // what an unprivileged process meets first, if different
  };
  const Row rows[] = {
      // A held port: TIOCEXCL refuses the open to an unprivileged process,
      // the exclusive lock refuses it to a privileged one.
      {"held port", pty.Device(), EWOULDBLOCK, EBUSY},
      {"missing device", L"/dev/velmora-no-such-port", ENOENT, ENOENT},
      {"not a terminal", L"/dev/null", ENOTTY, ENOTTY},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    try {
      SerialPort port(r.device);
      ADD_FAILURE() << "opened";
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(e.what() == systemText(r.error) || e.what() == systemText(r.otherError))
          << e.what();
    }
  }
  // The holder is untouched by the refused opens.
  pty.Send({0x42});
  EXPECT_EQ(readBytes(holder, 1), Bytes{0x42});
}

TEST(SerialPortTest, AClosedPortIsFreeForTheNextOpen) {
  test::PseudoTerminal pty;
  {
    SerialPort first(pty.Device());
    EXPECT_TRUE(first.close());
    EXPECT_TRUE(first.close());  // harmless
    EXPECT_FALSE(first.isOpen());
    uint8_t buffer[SerialPort::kReadSize];
    EXPECT_EQ(first.read(buffer), -1);
    EXPECT_EQ(first.write(buffer, 1), -1);
    EXPECT_FALSE(first.setDTR(1));
  }
  SerialPort second(pty.Device());
  EXPECT_TRUE(second.isOpen());
}

// A close lets the device go but keeps its descriptor number taken until the
// port goes: a file opened after the close gets another number, so a read,
// write or DTR change that took the number before the close can never reach
// that file.
TEST(SerialPortTest, AClosedPortKeepsItsDescriptorNumberUntilItGoes) {
  test::PseudoTerminal pty;
  const auto lowestFree = [] {
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe >= 0) ::close(probe);
    return probe;
  };
  // The number the port's device gets.
  const int deviceNumber = lowestFree();
  ASSERT_GE(deviceNumber, 0);
  {
    SerialPort port(pty.Device());
    ASSERT_TRUE(port.close());
    EXPECT_NE(lowestFree(), deviceNumber);
    SerialPort next(pty.Device());
    EXPECT_TRUE(next.isOpen());
  }
  EXPECT_EQ(lowestFree(), deviceNumber);  // given back with the port
}

TEST(SerialPortTest, AReadWithNothingToReadReturnsZeroAfterItsWait) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), 1ms);
  uint8_t buffer[SerialPort::kReadSize];
  EXPECT_EQ(port.read(buffer), 0);
  // A pseudo-terminal has no modem lines: DTR changes count as done.
  EXPECT_TRUE(port.setDTR(0));
  EXPECT_TRUE(port.setDTR(1));
}

TEST(SerialPortTest, AReadMovesAtMost1024Bytes) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  Bytes big(3000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  pty.Send(big);
  Bytes got;
  uint8_t buffer[SerialPort::kReadSize + 16];
  while (got.size() < big.size()) {
    const int32_t n = port.read(buffer);
    ASSERT_GT(n, 0);
    ASSERT_LE(n, 1024);
    got.insert(got.end(), buffer, buffer + n);
  }
  EXPECT_EQ(got, big);
}

TEST(SerialPortTest, AHungUpDeviceFailsReadsWritesAndDtr) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  pty.CloseMaster();
  uint8_t buffer[SerialPort::kReadSize];
  // The hang-up ends even a long wait at once.
  EXPECT_EQ(port.read(buffer), -1);
  const Bytes frame = {1, 2, 3};
  EXPECT_EQ(port.write(frame.data(), frame.size()), -1);
  EXPECT_FALSE(port.setDTR(1));
  EXPECT_TRUE(port.isOpen());  // the port does not close by itself
}

TEST(SerialPortTest, InterruptEndsTheWaitingReadWithNothing) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  std::future<int32_t> reader;
  ASSERT_NO_FATAL_FAILURE(StartWaitingRead(port, reader));
  port.interruptRead();
  ASSERT_EQ(reader.wait_for(test::PseudoTerminal::kWaitLimit), std::future_status::ready);
  EXPECT_EQ(reader.get(), 0);

  // An interrupt with no read in progress ends the next read at once.
  port.interruptRead();
  auto next = std::async(std::launch::async, [&] {
    uint8_t buffer[SerialPort::kReadSize];
    return port.read(buffer);
  });
  ASSERT_EQ(next.wait_for(test::PseudoTerminal::kWaitLimit), std::future_status::ready);
  EXPECT_EQ(next.get(), 0);
}

TEST(SerialPortTest, AWriteDoesNotWaitBehindAWaitingRead) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  std::future<int32_t> reader;
  ASSERT_NO_FATAL_FAILURE(StartWaitingRead(port, reader));
  const Bytes frame = {0x01, 0x2F, 0x03};
  EXPECT_EQ(port.write(frame.data(), frame.size()), 3);
  EXPECT_EQ(pty.Receive(3), frame);
  // The read is still waiting: the write went out beside it.
  EXPECT_EQ(reader.wait_for(0s), std::future_status::timeout);
  pty.Send({0x55});
  EXPECT_EQ(reader.get(), 1);
}

// Writes 1 KiB chunks through `write` until the device takes less than a
// chunk (nobody reads the other end, so the terminal's buffer fills); `sent`
// is what went out in all.
void FillDevice(const std::function<int32_t(const uint8_t*, size_t)>& write, size_t& sent) {
  const Bytes chunk(1024, 0x5A);
  int32_t n = 0;
  for (int i = 0; i < 1024; ++i) {
    n = write(chunk.data(), chunk.size());
    ASSERT_GE(n, 0);
    sent += static_cast<size_t>(n);
    if (n < static_cast<int32_t>(chunk.size())) break;
  }
  EXPECT_LT(n, static_cast<int32_t>(chunk.size())) << "the device never filled";
}

TEST(SerialPortTest, AWriteToAFullDeviceReportsWhatWentOut) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  // Nobody reads the master, so the terminal's buffer fills; each write gives
  // up after 1 ms per byte, so only the last one waits (about a second).
  size_t sent = 0;
  ASSERT_NO_FATAL_FAILURE(
      FillDevice([&](const uint8_t* data, size_t size) { return port.write(data, size); }, sent));
  EXPECT_GT(sent, 0u);
  // Exactly the bytes reported went out.
  EXPECT_EQ(pty.Receive(sent).size(), sent);
  EXPECT_TRUE(pty.ReceiveAvailable(20ms).empty());
}

// The writer on an I/O loop: a write that meets a full device returns with
// what went out, and exactly those bytes arrive; once the node has read, the
// device takes bytes again; a closed port refuses.
TEST(SerialPortTest, AWriteOfWhatTheDeviceTakesNowReportsWhatWentOut) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  size_t sent = 0;
  ASSERT_NO_FATAL_FAILURE(FillDevice(
      [&](const uint8_t* data, size_t size) { return port.writeAvailable(data, size); }, sent));
  // Exactly the bytes reported went out.
  EXPECT_EQ(pty.Receive(sent).size(), sent);
  EXPECT_TRUE(pty.ReceiveAvailable(20ms).empty());

  const Bytes frame = {0x01, 0x2F, 0x03};
  EXPECT_EQ(port.writeAvailable(frame.data(), frame.size()), 3);
  EXPECT_EQ(pty.Receive(3), frame);
  port.close();
  EXPECT_EQ(port.writeAvailable(frame.data(), frame.size()), -1);
}

TEST(SerialPortTest, CloseEndsAWaitingReadOnAnotherThread) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), kLongWait);
  std::future<int32_t> reader;
  ASSERT_NO_FATAL_FAILURE(StartWaitingRead(port, reader));
  EXPECT_TRUE(port.close());
  EXPECT_EQ(reader.get(), 0);
  uint8_t buffer[SerialPort::kReadSize];
  EXPECT_EQ(port.read(buffer), -1);
}

// Senders on several threads and one reader share a port; the senders take
// turns as the port asks of its owner (the serial link writes under its
// write lock), and no lock of the port stands between them and the reader:
// every write is whole, every byte arrives once, and a close from yet
// another thread ends the reader.
TEST(SerialPortConcurrent, WritersReaderAndCloseShareAPort) {
  test::PseudoTerminal pty;
  SerialPort port(pty.Device(), 5ms);
  constexpr int kWriters = 4;
  constexpr int kFrames = 200;
  constexpr size_t kFrameSize = 16;

  std::atomic<bool> stop{false};
  std::atomic<bool> readerDone{false};
  std::atomic<size_t> received{0};
  std::thread reader([&] {
    uint8_t buffer[SerialPort::kReadSize];
    while (!stop) {
      const int32_t n = port.read(buffer);
      if (n < 0) break;
      received += static_cast<size_t>(n);
    }
    readerDone = true;
  });

  std::latch start(kWriters);
  std::mutex turns;
  std::vector<std::thread> writers;
  std::atomic<int> failures{0};
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      const Bytes frame(kFrameSize, static_cast<uint8_t>('A' + w));
      start.arrive_and_wait();
      for (int i = 0; i < kFrames; ++i) {
        std::lock_guard<std::mutex> turn(turns);
        if (port.write(frame.data(), frame.size()) != static_cast<int32_t>(kFrameSize)) ++failures;
      }
    });
  }
  // The far end drains and answers while the writers run.
  const Bytes out = pty.Receive(kWriters * kFrames * kFrameSize);
  for (auto& t : writers) t.join();
  EXPECT_EQ(failures, 0);
  ASSERT_EQ(out.size(), kWriters * kFrames * kFrameSize);
  for (size_t i = 0; i < out.size(); i += kFrameSize) {
    // Each frame arrived whole, not interleaved with another writer's.
    EXPECT_EQ(Bytes(out.begin() + i, out.begin() + i + kFrameSize), Bytes(kFrameSize, out[i]));
  }

  const Bytes answer(5000, 0x33);
  pty.Send(answer);
  while (!readerDone && received < answer.size()) std::this_thread::yield();
  stop = true;
  port.close();
  reader.join();
  EXPECT_EQ(received, answer.size());
}

}  // namespace serial_port_test
}  // namespace velmora
