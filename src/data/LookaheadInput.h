#pragma once
// The decompressed input of a log file, read as the stream reads (bytes the
// input no longer has read as 0, and the input is then no longer good), with
// a look ahead: the native log reader checks whether whole records follow a
// place before it takes that place as a record's start, without consuming
// the bytes it looked at.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace velmora {

class DecompressedReader;

class LookaheadInput {
public:
  // Opens the file; a file that cannot be opened leaves the input not good
  // (the decompressing input logged why).
  explicit LookaheadInput(const std::wstring& path);
  ~LookaheadInput();
  LookaheadInput(const LookaheadInput&) = delete;
  LookaheadInput& operator=(const LookaheadInput&) = delete;

  // Good until a read asks for more than the input holds.
  bool Good() const { return good_; }
  // The next n bytes into `out`; what the input no longer has reads as 0.
  // Bytes already held (nearly every read of a log's records) are copied
  // here, without the calls of the general path.
  void Read(uint8_t* out, size_t n) {
    if (good_ && aheadEnd_ - aheadStart_ > n) {
      std::memcpy(out, buffer_.get() + aheadStart_, n);
      aheadStart_ += n;
      return;
    }
    ReadEnd(out, n);
  }
  // The next n bytes appended to `out`, as Read gives them; held bytes go
  // in with one copy, not first as zeros.
  void ReadAppend(std::vector<uint8_t>& out, size_t n) {
    if (good_ && aheadEnd_ - aheadStart_ > n) {
      const uint8_t* from = buffer_.get() + aheadStart_;
      out.insert(out.end(), from, from + n);
      aheadStart_ += n;
      return;
    }
    const size_t at = out.size();
    out.resize(at + n);
    ReadEnd(out.data() + at, n);
  }
  // Reads the rest of the input and returns how many bytes it held; the
  // input is no longer good afterwards. Measures a compressed file's size,
  // which only reading it tells, without copying its bytes out.
  uint64_t Drain();
  // The bytes already taken from the stream and not read yet (none once the
  // input is not good), to be read in place; valid until the next call that
  // reads or looks ahead.
  std::span<const uint8_t> Held() const {
    return good_ ? std::span<const uint8_t>(buffer_.get() + aheadStart_, aheadEnd_ - aheadStart_)
                 : std::span<const uint8_t>();
  }
  // Reads n of the held bytes, n below Held().size(), as Read would.
  void Consume(size_t n) { aheadStart_ += n; }
  // Up to n bytes into `out`; the number read (fewer only at the end).
  size_t ReadSome(uint8_t* out, size_t n);
  // How many of the next `count` bytes the input holds, without reading
  // them (fewer than `count` only at the end).
  size_t Available(size_t count);
  // The `n` bytes from `from` on after the read position, without reading
  // them; `from` + `n` must not pass what Available gave. Valid until the
  // next read or Available.
  std::span<const uint8_t> Ahead(size_t from, size_t n) const {
    return std::span<const uint8_t>(buffer_.get() + aheadStart_ + from, n);
  }

private:
  // Read when the held bytes run out: the look ahead refilled, or the end.
  void ReadEnd(uint8_t* out, size_t n);

  std::unique_ptr<DecompressedReader> stream_;
  // Bytes taken from the stream and not read yet: [aheadStart_, aheadEnd_)
  // of a buffer of `capacity_` bytes. Only bytes the stream gave are ever
  // there, so the buffer is not cleared when it grows.
  std::unique_ptr<uint8_t[]> buffer_;
  size_t capacity_ = 0;
  size_t aheadStart_ = 0;
  size_t aheadEnd_ = 0;
  bool good_ = false;
};

}  // namespace velmora
