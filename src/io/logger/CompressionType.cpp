/*
 * Maps a file name to its compression by comparing the ending of a lowercased copy.
 */
#include "io/logger/CompressionType.h"

#include "data/Utils.h"

namespace velmora {

CompressionType GetCompressionType(const std::wstring& fileName) {
  std::wstring lower = fileName;
  // The suffixes below are lower case: "RUN.GZ" matches only once folded.
  utils::toLower(lower);
  if (utils::hasSuffix(lower, L".z")) return CompressionType::Zlib;
  if (utils::hasSuffix(lower, L".gz")) return CompressionType::Gzip;
  if (utils::hasSuffix(lower, L".bz2")) return CompressionType::Bzip2;
  return CompressionType::None;
}

}  // namespace velmora
