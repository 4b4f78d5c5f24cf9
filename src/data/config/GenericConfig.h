#pragma once
// Root of the configuration blocks that state their own length, so that a
// reader can step over a block it does not understand:
//
//   byte 0: bits 7-4 configRevision, bits 3-0 total length bits 11-8
//   byte 1: total length bits 7-0 (bytes, these two included; at most 4095)

#include <cstdint>
#include <string>
#include "data/TextFwd.h"

#include "data/config/AbstractConfig.h"

namespace velmora {

class GenericConfig : public AbstractConfig {
public:
  static constexpr uint32_t kMaxLength = 4095;

  uint8_t configRevision = 0;

  // The stated total length of the block at `data` (two bytes are read).
  static uint32_t GetLength(const uint8_t* data);
  static uint32_t GetLength(const ByteReader& block);
  static uint32_t GetHeaderSize() { return 2; }

protected:
  GenericConfig() = default;
  // Reads configRevision from byte 0 of `block`.
  explicit GenericConfig(const ByteReader& block);
  explicit GenericConfig(const std::wstring& text);
  GenericConfig(const GenericConfig&) = default;
  GenericConfig& operator=(const GenericConfig&) = default;

  // Writes the header with a zero length; returns 2.
  uint32_t WriteHeader(ByteWriter& out) const;
  // Stamps the length of the block written from `start` to the writer's
  // position into its header; refuses a block longer than the 12-bit field
  // can state.
  static void StampLength(ByteWriter& out, size_t start, const char* owner);
  // " --configRevision=<n>", without a class name.
  std::wstring ToString() const override;

  static const boost::program_options::options_description& GetOptionDescription();

private:
  static const text::RecordText<GenericConfig>& Options();
};

}  // namespace velmora
