#pragma once
// Input filter that decodes every compressed stream of a file, one after the
// other. Appending to a compressed log writes a second complete stream behind
// the first (each writer session finishes its own), so a reader that stopped at
// the end of the first stream would lose everything logged later. The filter
// drives zlib and bzip2 itself, restarting the decoder wherever a stream ends
// and input remains; Boost's own decompressors stop after one zlib stream and,
// depending on the release, after one gzip or bzip2 stream.

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/read.hpp>
#include <functional>
#include <ios>
#include <memory>
#include <string>

#include "io/logger/CompressionType.h"

namespace velmora {

// The decoder behind the filter: zlib (raw zlib or gzip framing) or bzip2.
class StreamDecoder {
public:
  using Fill = std::function<std::streamsize(char*, std::streamsize)>;

  // `fileName` only names the file in diagnostics.
  StreamDecoder(CompressionType type, std::wstring fileName);
  ~StreamDecoder();
  StreamDecoder(const StreamDecoder&) = delete;
  StreamDecoder& operator=(const StreamDecoder&) = delete;

  // Decodes up to n bytes into out, taking compressed input from `fill` (which
  // returns the bytes read, or -1 at the end of the file). Returns the bytes
  // produced, or -1 once every stream is decoded. Corrupt data is logged and
  // thrown as std::ios_base::failure; a file that ends inside a stream is
  // logged and ends the output there, keeping what was decoded.
  std::streamsize Read(const Fill& fill, char* out, std::streamsize n);

  // Back to the state of a fresh file.
  void Reset();

private:
  struct Codec;
  // One decoding step over the buffered input; true when the current stream ended.
  bool Step(char* out, size_t outSize, size_t& consumed, size_t& produced);
  void RestartStream();
  [[noreturn]] void Fail(const std::string& what);

  CompressionType type_;
  std::wstring fileName_;
  std::unique_ptr<Codec> codec_;
  std::string input_;  // compressed bytes read ahead
  size_t inPos_ = 0;
  size_t inEnd_ = 0;
  bool sourceEnded_ = false;
  bool inStream_ = false;  // part of a stream is decoded and its end not yet seen
  bool finished_ = false;
};

class ConcatenatedDecompressor {
public:
  using char_type = char;
  struct category : boost::iostreams::multichar_input_filter_tag, boost::iostreams::closable_tag {};

  // type is Zlib, Gzip or Bzip2.
  ConcatenatedDecompressor(CompressionType type, const std::wstring& fileName)
      : decoder_(std::make_shared<StreamDecoder>(type, fileName)) {}

  template <typename Source>
  std::streamsize read(Source& source, char* out, std::streamsize n) {
    return decoder_->Read(
        [&source](char* buffer, std::streamsize size) {
          return boost::iostreams::read(source, buffer, size);
        },
        out, n);
  }

  template <typename Source>
  void close(Source&) {
    decoder_->Reset();
  }

private:
  // Boost copies filters when they are pushed; the copies share one decoder.
  std::shared_ptr<StreamDecoder> decoder_;
};

}  // namespace velmora
