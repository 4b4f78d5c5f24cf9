#pragma once
// How a log file is compressed, decided by the end of its name alone.

#include <cstdint>
#include <string>

namespace velmora {

enum class CompressionType : int32_t { None = 0, Zlib = 1, Gzip = 2, Bzip2 = 3 };

// ".z" zlib, ".gz" gzip, ".bz2" bzip2, in any case; anything else none. Only
// the end counts: "run.csv.gz" is gzip, "run.gz.csv" and "run.tgz" are plain.
CompressionType GetCompressionType(const std::wstring& fileName);

}  // namespace velmora
