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
    if (good_ && ahead_.size() - aheadStart_ > n) {
      std::memcpy(out, ahead_.data() + aheadStart_, n);
      aheadStart_ += n;
      return;
    }
    ReadEnd(out, n);
  }
  // Up to n bytes into `out`; the number read (fewer only at the end).
  size_t ReadSome(uint8_t* out, size_t n);
  // How many of the next `count` bytes the input holds, without reading
  // them (fewer than `count` only at the end).
  size_t Available(size_t count);
  // The `n` bytes from `from` on after the read position, without reading
  // them; `from` + `n` must not pass what Available gave. Valid until the
  // next read or Available.
  std::span<const uint8_t> Ahead(size_t from, size_t n) const {
    return std::span<const uint8_t>(ahead_).subspan(aheadStart_ + from, n);
  }

private:
  // Read when the held bytes run out: the look ahead refilled, or the end.
  void ReadEnd(uint8_t* out, size_t n);

  std::unique_ptr<DecompressedReader> stream_;
  // Bytes taken from the stream and not read yet, from aheadStart_ on.
  std::vector<uint8_t> ahead_;
  size_t aheadStart_ = 0;
  bool good_ = false;
};

}  // namespace velmora
