#pragma once
// The input stream every log file is read through: the decompressor that the
// file name selects (".z" zlib, ".gz" gzip, ".bz2" bzip2, any case) in front
// of the file. A compressed file is read to its end through every stream it
// holds, so a log appended to in several sessions reads back whole.

#include <boost/iostreams/filtering_stream.hpp>
#include <ios>
#include <string>

#include "io/logger/CompressionType.h"

namespace velmora {

class DecompressedReader : public boost::iostreams::filtering_istream {
public:
  // `mode` adds text or binary reading; both give the same bytes. A file that
  // cannot be opened throws std::ios_base::failure (after a log line). Corrupt
  // compressed data is logged and leaves the stream bad.
  DecompressedReader(const std::wstring& fileName, std::ios_base::openmode mode);
  ~DecompressedReader() override;
  DecompressedReader(const DecompressedReader&) = delete;
  DecompressedReader& operator=(const DecompressedReader&) = delete;

  // Releases the file; afterwards the stream reads nothing.
  void Close();

private:
  void PushDecompressor(CompressionType type, const std::wstring& fileName);
};

}  // namespace velmora
