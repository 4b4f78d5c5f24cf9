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

CompressedWriter::CompressedWriter(const std::wstring& name, std::ios_base::openmode mode,
                                   bool bulk)
    : fileName(name) {
  const CompressionType type = GetCompressionType(name);
  PushCompressor(type);
  const int file = OpenFile(mode, bulk);
  if (bulk && type == CompressionType::None) directFile_ = file;
}

CompressedWriter::CompressedWriter(const std::wstring& name, CompressionType type)
    : fileName(name) {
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
    const bio::file_descriptor_sink sink(utils::wstr2str(fileName), mode);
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
      VM_LOG(0, "writing \"" << fileName << "\" failed: " << std::strerror(errno));
      setstate(std::ios_base::badbit);
      return;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
}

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
