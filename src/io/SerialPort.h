#pragma once
// The serial link's own access to a serial device (a terminal device such
// as /dev/ttyACM0, /dev/rfcomm0 or a pseudo-terminal), used for every port
// that does not go through the Boost.Asio stream. It never changes the line
// settings (baud rate, data bits, parity, stop bits, hardware flow control
// stay as the driver holds them); it only puts the line discipline in raw
// mode, because a cooked terminal eats 0x03 and other control bytes, echoes,
// and translates line ends.
//
// Opening: O_NOCTTY (the port never becomes the process's controlling
// terminal) and exclusive use: TIOCEXCL, which refuses further opens to
// unprivileged processes, and an exclusive flock, which refuses it to
// anyone else who asks for the lock; a port in use fails with the system's
// text. DTR is dropped and raised on open, and re-asserted on the first read
// or write of each calendar second. Terminals without modem lines
// (pseudo-terminals: ENOTTY, EINVAL) count as success; EIO, ENXIO or ENODEV,
// and a hang-up or error seen by poll, mean the device is gone.
//
// Reading waits in poll() up to the read wait (100 ms). `interruptRead`
// makes the read in progress (or the next one) return at once with nothing,
// so a link that disconnects does not wait for the wait to run out.
//
// Threads: one reader, writers and a closer may use a port at once, with no
// lock: the descriptor number is fixed for the object's life. `close` does
// not give the number back to the system; it puts /dev/null (read only) in
// the device's place, which lets the device go (the next open finds it
// free) while the number stays taken until the object goes. A read, write or
// DTR change that outlives a close so meets /dev/null (-1: nothing to read,
// nothing can be written), never a file the system handed the number to
// since. Writes must not overlap one another: a write that meets a full
// device finishes in several system calls, and another writer's bytes would
// land between them. The port's owner serialises them (the serial link
// makes every write on its one write strand). `close` waits for nothing: it
// interrupts the read first (a poll in progress holds the device until it
// wakes), and a write in progress ends on /dev/null with what it wrote so
// far.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace velmora {

class SerialPort {
public:
  static constexpr size_t kReadSize = 1024;
  static constexpr std::chrono::milliseconds kReadWait{100};

  // Opens the device at `device` (a path, as listed by the port discovery)
  // or throws std::runtime_error with the system's text. `readWait` is how
  // long a read waits for a first byte (tests lengthen it).
  explicit SerialPort(const std::wstring& device, std::chrono::milliseconds readWait = kReadWait);
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Closes the device once; always true. A closed port is never reopened.
  bool close();
  bool isOpen() const;
  // Reads at most 1024 bytes into `buffer` (room for 1024): the count read,
  // 0 when nothing came within the read wait or the read was interrupted,
  // -1 when the device is gone or the port closed.
  int32_t read(uint8_t* buffer);
  // Writes `count` bytes, giving up after 1 ms per byte: the count written
  // (less than `count` when the time ran out), or -1 when nothing could be
  // written because the device is gone or the port closed. Writes must not
  // overlap (see above).
  int32_t write(const uint8_t* bytes, size_t count);
  // Writes what the device takes now, waiting for no room: the count written
  // (0 when the device is full), or -1 as `write`. For a writer on an I/O
  // loop, which must not wait for a slow line; it retries the rest later.
  int32_t writeAvailable(const uint8_t* bytes, size_t count);
  // 0 drops DTR, 1 raises it (nothing is written when it is raised
  // already). False only when the device is gone or the port closed.
  bool setDTR(int32_t state);
  // The read in progress, or the next one, returns 0 at once.
  void interruptRead();

private:
  // The once-a-second DTR re-assertion; false when the device is gone.
  bool checkDTR();
  // `write` and `writeAvailable`: waits for room until `deadline`.
  int32_t writeUntil(const uint8_t* bytes, size_t count,
                     std::chrono::steady_clock::time_point deadline);

  const std::chrono::milliseconds readWait;
  int fd = -1;                           // the device, then /dev/null; fixed once constructed
  int wakeFd = -1;                       // eventfd, open for the object's life
  int nullFd = -1;                       // /dev/null, put in the device's place by `close`
  std::atomic<bool> opened{false};       // set after a successful open, cleared by close
  std::atomic<int64_t> lastDtrCheck{0};  // seconds since 1970
};

}  // namespace velmora
