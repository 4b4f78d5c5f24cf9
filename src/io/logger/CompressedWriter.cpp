// gcc 12 reports a false -Wrestrict inside std::string code that Boost's gzip
// header instantiates (a known compiler fault); it is off for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "io/logger/CompressedWriter.h"

#include <unistd.h>

#include <boost/iostreams/device/file_descriptor.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filter/zlib.hpp>
#include <cerrno>
#include <cstring>
#include <exception>

#include "data/Utils.h"
#include "dll/DebugLog.h"

namespace velmora {

namespace {

namespace bio = boost::iostreams;

template <class Chain>
void pushCompressor(Chain& chain, CompressionType type) {
  switch (type) {
    case CompressionType::Zlib: {
      // Default level, deflate, 2^15 window, memory level 8, default strategy,
      // with the zlib header and without a CRC of the filter's own.
      bio::zlib_params params(bio::zlib::default_compression, bio::zlib::deflated, 15, 8,
                              bio::zlib::default_strategy, false, false);
      chain.push(bio::zlib_compressor(params));
      break;
    }
    case CompressionType::Gzip: chain.push(bio::gzip_compressor(bio::gzip_params())); break;
    case CompressionType::Bzip2: chain.push(bio::bzip2_compressor(bio::bzip2_params(9, 30))); break;
    case CompressionType::None: break;
  }
}

}  // namespace

struct CompressedWriter::Failure {
  std::string cause;
  FailureHandler handler;

  // The first failure is kept and told; later ones (the stream retrying what
  // it holds at the close) are not.
  void Tell(const std::wstring& file, const std::string& text) {
    if (!cause.empty()) return;
    cause = text.empty() ? std::string("write failed") : text;
    if (handler) handler(file, cause);
  }
};

namespace {

// The file device, telling its first failed write: the stream above it turns
// the device's exception into its bad state and drops the text. It writes
// what the system takes of a block and goes on with the rest (a file system
// about to fill takes part), so a failure is the system's own, with its
// cause: the device it replaces took a short write for one and named
// whatever error had come before.
class CompressedWriterFileSink : public bio::file_descriptor_sink {
public:
  CompressedWriterFileSink(const bio::file_descriptor_sink& sink,
                           std::shared_ptr<CompressedWriter::Failure> failure,
                           const std::wstring& file)
      : bio::file_descriptor_sink(sink), failure_(std::move(failure)), file_(file) {}

  std::streamsize write(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
      const ssize_t written = ::write(handle(), s + done, static_cast<size_t>(n - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        const std::string cause = std::strerror(errno);
        failure_->Tell(file_, cause);
        throw std::ios_base::failure("writing failed: " + cause);
      }
      done += written;
    }
    return n;
  }

private:
  std::shared_ptr<CompressedWriter::Failure> failure_;
  std::wstring file_;
};

}  // namespace

CompressedWriter::CompressedWriter(const std::wstring& name, std::ios_base::openmode mode,
                                   bool bulk)
    : fileName(name), failure_(std::make_shared<Failure>()) {
  const CompressionType type = GetCompressionType(name);
  PushCompressor(type);
  const int file = OpenFile(mode, bulk);
  if (bulk && type == CompressionType::None) directFile_ = file;
}

CompressedWriter::CompressedWriter(const std::wstring& name, CompressionType type)
    : fileName(name), failure_(std::make_shared<Failure>()) {
  PushCompressor(type);
  OpenFile(std::ios_base::trunc, false);
}

CompressedWriter::~CompressedWriter() { Close(); }

int CompressedWriter::OpenFile(std::ios_base::openmode mode, bool bulk) {
  // A megabyte per write keeps the system calls out of a bulk file's cost.
  constexpr std::streamsize kBulkBuffer = 1 << 20;
  // Without append the file device truncates; binary makes no difference to
  // the bytes on this platform.
  mode |= std::ios_base::out;
  if (mode & std::ios_base::app) {
    mode &= ~std::ios_base::trunc;
  }
  try {
    const bio::file_descriptor_sink opened(utils::wstr2str(fileName), mode);
    const CompressedWriterFileSink sink(opened, failure_, fileName);
    if (bulk) {
      push(sink, kBulkBuffer);
    } else {
      push(sink);
    }
    // The chain's copy shares the descriptor, open until the chain is reset.
    return sink.handle();
  } catch (const std::exception& e) {
    // The owner decides what a missing log means; the name is only known here.
    VM_LOG(0, "cannot open \"" << fileName << "\" for writing: " << e);
    throw;
  }
}

void CompressedWriter::WriteBlock(const char* data, size_t size) {
  if (directFile_ < 0 || !good()) {
    write(data, static_cast<std::streamsize>(size));
    return;
  }
  // What the stream holds goes first; then the block, however the system
  // splits it.
  flush();
  while (size > 0 && good()) {
    const ssize_t written = ::write(directFile_, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      const std::string cause = std::strerror(errno);
      VM_LOG(0, "writing \"" << fileName << "\" failed: " << cause);
      setstate(std::ios_base::badbit);
      failure_->Tell(fileName, cause);
      return;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void CompressedWriter::OnFirstFailure(FailureHandler handler) {
  failure_->handler = std::move(handler);
}

std::string CompressedWriter::FailureCause() const { return failure_->cause; }

void CompressedWriter::PushCompressor(CompressionType type) { pushCompressor(*this, type); }

void CompressedWriter::PushCompressor(bio::filtering_ostreambuf& buffer, CompressionType type) {
  pushCompressor(buffer, type);
}

void CompressedWriter::Close() {
  if (!is_complete()) {
    // Closed already, or the file never opened: writes must not reach an
    // empty chain.
    setstate(std::ios_base::badbit);
    return;
  }
  if (!good()) {
    VM_LOG(0, "writing \"" << fileName << "\" failed; the file misses data");
  }
  try {
    flush();
    directFile_ = -1;
    reset();  // closes the chain: the compressor writes its trailer, the file closes
  } catch (const std::exception& e) {
    VM_LOG(0, "closing \"" << fileName << "\" failed: " << e);
  }
  setstate(std::ios_base::badbit);
}

}  // namespace velmora
