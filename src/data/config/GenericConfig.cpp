#include "data/config/GenericConfig.h"

#include <stdexcept>

#include "data/TextForm.h"

namespace velmora {

uint32_t GenericConfig::GetLength(const uint8_t* data) {
  return GetLength(ByteReader(data, 2, "GenericConfig"));
}

uint32_t GenericConfig::GetLength(const ByteReader& block) {
  return static_cast<uint32_t>(block.PeekU8(0) & 0x0F) * 256 + block.PeekU8(1);
}

GenericConfig::GenericConfig(const ByteReader& block)
    : configRevision(static_cast<uint8_t>(block.PeekU8(0) >> 4)) {}

const boost::program_options::options_description& GenericConfig::GetOptionDescription() {
  static const text::OptionSet options = [] {
    text::OptionSet o("GenericConfig allowed options");
    o.Add<uint32_t>("configRevision", 0u, "Generic Configuration Revision");
    return o;
  }();
  return options.Description();
}

GenericConfig::GenericConfig(const std::wstring& text) {
  const auto parsed =
      text::ParseRecord(text, GetOptionDescription(), "GenericConfig exception: ", -1);
  configRevision =
      static_cast<uint8_t>(utils::checkRange(parsed.Get<uint32_t>("configRevision"), 0u, 15u));
}

uint32_t GenericConfig::WriteHeader(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(configRevision << 4));
  out.U8(0);
  return 2;
}

uint32_t GenericConfig::StampLength(ByteWriter& out, size_t start, const char* owner) {
  const size_t n = out.Position() - start;
  if (n > kMaxLength) {
    throw std::runtime_error(std::string(owner) + ": block of " + std::to_string(n) +
                             " bytes exceeds the 4095 bytes its length field can state");
  }
  out.OrU8(start, static_cast<uint8_t>((n >> 8) & 0x0F));
  out.PatchU8(start + 1, static_cast<uint8_t>(n));
  return static_cast<uint32_t>(n);
}

std::wstring GenericConfig::ToString() const {
  text::TextBuilder b;
  b.Add("configRevision", static_cast<uint32_t>(configRevision));
  return b.Str();
}

}  // namespace velmora
