#include "io/logger/DecompressedReader.h"

#include <boost/iostreams/device/file_descriptor.hpp>
#include <exception>

#include "data/Utils.h"
#include "dll/DebugLog.h"
#include "io/logger/ConcatenatedDecompressor.h"

namespace velmora {

DecompressedReader::DecompressedReader(const std::wstring& fileName, std::ios_base::openmode mode) {
  PushDecompressor(GetCompressionType(fileName), fileName);
  // Logs are read from start to end, often hundreds of megabytes: a quarter
  // megabyte per read keeps the system calls out of a conversion's cost.
  constexpr std::streamsize kFileBuffer = 1 << 18;
  try {
    push(boost::iostreams::file_descriptor_source(utils::wstr2str(fileName),
                                                  mode | std::ios_base::in),
         kFileBuffer);
  } catch (const std::exception& e) {
    VM_LOG(0, "cannot open \"" << fileName << "\" for reading: " << e);
    throw;
  }
}

DecompressedReader::~DecompressedReader() { Close(); }

void DecompressedReader::PushDecompressor(CompressionType type, const std::wstring& fileName) {
  if (type == CompressionType::Zlib || type == CompressionType::Gzip ||
      type == CompressionType::Bzip2) {
    push(ConcatenatedDecompressor(type, fileName));
  }
}

void DecompressedReader::Close() {
  if (is_complete()) {
    try {
      reset();
    } catch (const std::exception& e) {
      VM_LOG(0, "closing a log input failed: " << e);
    }
  }
  setstate(std::ios_base::badbit);
}

}  // namespace velmora
