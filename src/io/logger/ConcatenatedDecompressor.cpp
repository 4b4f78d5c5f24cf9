#include "io/logger/ConcatenatedDecompressor.h"

#include <bzlib.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <stdexcept>

#include "dll/DebugLog.h"

namespace velmora {

namespace {
constexpr size_t kInputBlock = 16 * 1024;
// zlib's window of 2^15 bytes; 16 more selects gzip framing only.
constexpr int kZlibWindowBits = 15;
constexpr int kGzipWindowBits = 15 + 16;
}  // namespace

struct StreamDecoder::Codec {
  explicit Codec(CompressionType t) : type(t) {
    if (type == CompressionType::Bzip2) {
      std::memset(&bz, 0, sizeof bz);
      ok = BZ2_bzDecompressInit(&bz, 0, 0) == BZ_OK;
    } else {
      std::memset(&zs, 0, sizeof zs);
      ok = inflateInit2(&zs, type == CompressionType::Gzip ? kGzipWindowBits : kZlibWindowBits) ==
           Z_OK;
    }
  }
  ~Codec() {
    if (!ok) return;
    if (type == CompressionType::Bzip2) {
      BZ2_bzDecompressEnd(&bz);
    } else {
      inflateEnd(&zs);
    }
  }
  Codec(const Codec&) = delete;
  Codec& operator=(const Codec&) = delete;

  CompressionType type;
  bool ok = false;
  z_stream zs;
  bz_stream bz;
};

StreamDecoder::StreamDecoder(CompressionType type, std::wstring fileName)
    : type_(type), fileName_(std::move(fileName)) {
  RestartStream();
}

StreamDecoder::~StreamDecoder() = default;

void StreamDecoder::RestartStream() {
  codec_ = std::make_unique<Codec>(type_);
  if (!codec_->ok) {
    Fail("the decoder could not be set up");
  }
  inStream_ = false;
}

void StreamDecoder::Reset() {
  input_.clear();
  inPos_ = inEnd_ = 0;
  sourceEnded_ = false;
  finished_ = false;
  RestartStream();
}

void StreamDecoder::Fail(const std::string& what) {
  VM_LOG(0, "decompressing \"" << fileName_ << "\" failed: " << what);
  finished_ = true;
  throw std::ios_base::failure("decompression failed: " + what);
}

bool StreamDecoder::Step(char* out, size_t outSize, size_t& consumed, size_t& produced) {
  const size_t inSize = inEnd_ - inPos_;
  // Both libraries count in unsigned int; larger requests are served in parts.
  const auto inAvail = static_cast<unsigned>(std::min<size_t>(inSize, UINT_MAX));
  const auto outAvail = static_cast<unsigned>(std::min<size_t>(outSize, UINT_MAX));
  char* in = input_.data() + inPos_;
  if (type_ == CompressionType::Bzip2) {
    bz_stream& bz = codec_->bz;
    bz.next_in = in;
    bz.avail_in = inAvail;
    bz.next_out = out;
    bz.avail_out = outAvail;
    const int result = BZ2_bzDecompress(&bz);
    consumed = inAvail - bz.avail_in;
    produced = outAvail - bz.avail_out;
    if (result == BZ_STREAM_END) return true;
    if (result != BZ_OK) {
      Fail("bzip2 error " + std::to_string(result));
    }
    return false;
  }
  z_stream& zs = codec_->zs;
  zs.next_in = reinterpret_cast<Bytef*>(in);
  zs.avail_in = inAvail;
  zs.next_out = reinterpret_cast<Bytef*>(out);
  zs.avail_out = outAvail;
  const int result = inflate(&zs, Z_NO_FLUSH);
  consumed = inAvail - zs.avail_in;
  produced = outAvail - zs.avail_out;
  if (result == Z_STREAM_END) return true;
  if (result != Z_OK && result != Z_BUF_ERROR) {
    Fail(zs.msg != nullptr ? std::string(zs.msg) : "zlib error " + std::to_string(result));
  }
  return false;
}

std::streamsize StreamDecoder::Read(const Fill& fill, char* out, std::streamsize n) {
  std::streamsize total = 0;
  while (!finished_ && total < n) {
    if (inPos_ == inEnd_ && !sourceEnded_) {
      input_.resize(kInputBlock);
      const std::streamsize got = fill(input_.data(), static_cast<std::streamsize>(input_.size()));
      inPos_ = 0;
      inEnd_ = got > 0 ? static_cast<size_t>(got) : 0;
      if (got < 0) {
        sourceEnded_ = true;
      } else if (got == 0) {
        break;  // nothing available now (never for files)
      }
      continue;
    }
    if (inPos_ == inEnd_) {
      // End of the file. Between streams that is the regular end; inside one
      // the writer never finished it (a session that ended abruptly), and what
      // was decoded of it is still handed out. The decoder may have taken in
      // the last bytes while the read had no room for all they decode to (a
      // long repeat): it gives the rest without further input, read by read,
      // before the end is reported.
      if (inStream_) {
        size_t consumed = 0;
        size_t produced = 0;
        const bool streamEnded =
            Step(out + total, static_cast<size_t>(n - total), consumed, produced);
        total += static_cast<std::streamsize>(produced);
        if (streamEnded) {
          RestartStream();  // it was complete after all: a regular end
          continue;
        }
        if (produced > 0) continue;
        VM_LOG(0, "compressed data of \"" << fileName_
                                          << "\" ends inside a stream; the rest of it is lost");
      }
      finished_ = true;
      break;
    }
    size_t consumed = 0;
    size_t produced = 0;
    const bool streamEnded = Step(out + total, static_cast<size_t>(n - total), consumed, produced);
    inPos_ += consumed;
    total += static_cast<std::streamsize>(produced);
    if (consumed > 0 || produced > 0) {
      inStream_ = true;
    }
    if (streamEnded) {
      // Whatever follows is the next stream, if anything does.
      RestartStream();
    } else if (consumed == 0 && produced == 0) {
      // The decoder holds what it was given and wants more than is buffered:
      // keep the unread bytes and append the next block behind them.
      if (sourceEnded_) {
        VM_LOG(0, "compressed data of \"" << fileName_
                                          << "\" ends inside a stream; the rest of it is lost");
        finished_ = true;
        break;
      }
      input_.erase(0, inPos_);
      const size_t kept = inEnd_ - inPos_;
      input_.resize(kept + kInputBlock);
      const std::streamsize got =
          fill(input_.data() + kept, static_cast<std::streamsize>(kInputBlock));
      inPos_ = 0;
      inEnd_ = kept + (got > 0 ? static_cast<size_t>(got) : 0);
      if (got < 0) sourceEnded_ = true;
      if (got == 0) break;
    }
  }
  return total == 0 && finished_ ? -1 : total;
}

}  // namespace velmora
