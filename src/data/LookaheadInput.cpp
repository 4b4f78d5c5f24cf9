#include "data/LookaheadInput.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "io/logger/DecompressedReader.h"

namespace velmora {

namespace {

// The look ahead is filled in blocks, so that sliding over a damaged stretch
// byte by byte does not ask the stream for single bytes, and a log's records
// are read from memory with one stream read per block.
constexpr size_t kFillBlock = 65536;
// Bytes passed over per call when the rest of the input is only counted.
constexpr std::streamsize kDrainStep = std::streamsize{1} << 30;

}  // namespace

LookaheadInput::LookaheadInput(const std::wstring& path) {
  try {
    stream_ = std::make_unique<DecompressedReader>(path, std::ios_base::in | std::ios_base::binary);
  } catch (const std::exception&) {
    return;  // the input logged why; the caller reports the file
  }
  good_ = stream_->good();
}

LookaheadInput::~LookaheadInput() = default;

size_t LookaheadInput::Available(size_t count) {
  size_t held = aheadEnd_ - aheadStart_;
  if (held >= count || !stream_ || !stream_->good()) {
    return std::min(held, count);
  }
  if (aheadStart_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + aheadStart_, held);
    aheadStart_ = 0;
    aheadEnd_ = held;
  }
  while (held < count && stream_->good()) {
    const size_t want = std::max(count - held, kFillBlock);
    if (capacity_ < held + want) {
      auto grown = std::make_unique_for_overwrite<uint8_t[]>(held + want);
      std::copy_n(buffer_.get(), held, grown.get());
      buffer_ = std::move(grown);
      capacity_ = held + want;
    }
    stream_->read(reinterpret_cast<char*>(buffer_.get() + held),
                  static_cast<std::streamsize>(want));
    held += static_cast<size_t>(stream_->gcount());
    aheadEnd_ = held;
  }
  return std::min(held, count);
}

size_t LookaheadInput::ReadSome(uint8_t* out, size_t n) {
  if (!good_) {
    return 0;
  }
  const size_t got = Available(n);
  std::copy_n(buffer_.get() + aheadStart_, got, out);
  aheadStart_ += got;
  if (aheadStart_ == aheadEnd_) {
    aheadStart_ = 0;
    aheadEnd_ = 0;
  }
  // As a stream: asking for more than it holds ends it.
  if (got < n) {
    good_ = false;
  }
  return got;
}

uint64_t LookaheadInput::Drain() {
  if (!good_) {
    return 0;
  }
  uint64_t count = aheadEnd_ - aheadStart_;
  aheadStart_ = 0;
  aheadEnd_ = 0;
  good_ = false;
  if (!stream_) {
    return count;
  }
  // Passed over inside the stream's own buffer: nothing is copied.
  while (stream_->good()) {
    stream_->ignore(kDrainStep);
    count += static_cast<uint64_t>(stream_->gcount());
  }
  return count;
}

void LookaheadInput::ReadEnd(uint8_t* out, size_t n) {
  const size_t got = ReadSome(out, n);
  std::fill(out + got, out + n, uint8_t{0});
}

}  // namespace velmora
