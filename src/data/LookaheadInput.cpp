#include "data/LookaheadInput.h"

#include <algorithm>
#include <exception>

#include "io/logger/DecompressedReader.h"

namespace velmora {

namespace {

// The look ahead is filled in blocks, so that sliding over a damaged stretch
// byte by byte does not ask the stream for single bytes, and a log's records
// are read from memory with one stream read per block.
constexpr size_t kFillBlock = 65536;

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
  size_t held = ahead_.size() - aheadStart_;
  if (held >= count || !stream_ || !stream_->good()) {
    return std::min(held, count);
  }
  if (aheadStart_ > 0) {
    ahead_.erase(ahead_.begin(), ahead_.begin() + static_cast<std::ptrdiff_t>(aheadStart_));
    aheadStart_ = 0;
  }
  while (held < count && stream_->good()) {
    const size_t want = std::max(count - held, kFillBlock);
    ahead_.resize(held + want);
    stream_->read(reinterpret_cast<char*>(ahead_.data() + held),
                  static_cast<std::streamsize>(want));
    held += static_cast<size_t>(stream_->gcount());
    ahead_.resize(held);
  }
  return std::min(held, count);
}

size_t LookaheadInput::ReadSome(uint8_t* out, size_t n) {
  if (!good_) {
    return 0;
  }
  const size_t got = Available(n);
  std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(aheadStart_), got, out);
  aheadStart_ += got;
  if (aheadStart_ == ahead_.size()) {
    ahead_.clear();
    aheadStart_ = 0;
  }
  // As a stream: asking for more than it holds ends it.
  if (got < n) {
    good_ = false;
  }
  return got;
}

void LookaheadInput::ReadEnd(uint8_t* out, size_t n) {
  const size_t got = ReadSome(out, n);
  std::fill(out + got, out + n, uint8_t{0});
}

}  // namespace velmora
