#include "data/config/GenericConfig.h"

#include <stdexcept>

#include "data/RecordText.h"

namespace velmora {

uint32_t GenericConfig::GetLength(const uint8_t* data) {
  return GetLength(ByteReader(data, 2, "GenericConfig"));
}

uint32_t GenericConfig::GetLength(const ByteReader& block) {
  return static_cast<uint32_t>(block.PeekU8(0) & 0x0F) * 256 + block.PeekU8(1);
}

GenericConfig::GenericConfig(const ByteReader& block)
    : configRevision(static_cast<uint8_t>(block.PeekU8(0) >> 4)) {}

const text::RecordText<GenericConfig>& GenericConfig::Options() {
  static const text::RecordText<GenericConfig> f = [] {
    text::RecordText<GenericConfig> f("GenericConfig allowed options");
    f.Named(L"", "GenericConfig exception: ", -1);
    f.AddChecked<uint32_t>("configRevision", &GenericConfig::configRevision, 0u, 0u, 15u,
                           "Generic Configuration Revision");
    return f;
  }();
  return f;
}

const boost::program_options::options_description& GenericConfig::GetOptionDescription() {
  return Options().Description();
}

GenericConfig::GenericConfig(const std::wstring& text) { Options().Parse(text, *this); }

uint32_t GenericConfig::WriteHeader(ByteWriter& out) const {
  out.U8(static_cast<uint8_t>(configRevision << 4));
  out.U8(0);
  return 2;
}

void GenericConfig::StampLength(ByteWriter& out, size_t start, const char* owner) {
  const size_t n = out.Position() - start;
  if (n > kMaxLength) {
    throw std::runtime_error(std::string(owner) + ": block of " + std::to_string(n) +
                             " bytes exceeds the 4095 bytes its length field can state");
  }
  out.OrU8(start, static_cast<uint8_t>((n >> 8) & 0x0F));
  out.PatchU8(start + 1, static_cast<uint8_t>(n));
}

std::wstring GenericConfig::ToString() const { return Options().Text(*this); }

}  // namespace velmora
