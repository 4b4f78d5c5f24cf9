#include "data/config/PowerManagementItem.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "data/RecordText.h"

namespace velmora::detail {

PowerItemHeader ReadPowerItemHeader(const uint8_t* data, unsigned length, const char* owner) {
  PowerItemHeader h;
  if (length < kPowerItemHeaderSize) {
    return h;
  }
  ByteReader in(data, length, owner);
  h.length = in.U8();
  h.id = in.U8();
  h.instance = static_cast<uint8_t>(in.U8() >> 5);
  return h;
}

PowerItemHeader ReadPowerItemHeader(const text::ParsedText& parsed,
                                    PowerManagementDescriptorID whenAbsent) {
  PowerItemHeader h;
  h.length = static_cast<uint8_t>(parsed.Get<uint32_t>("descrLength"));
  h.id = parsed.Given("descrID") ? static_cast<uint8_t>(parsed.Get<uint32_t>("descrID"))
                                 : static_cast<uint8_t>(whenAbsent);
  h.instance = static_cast<uint8_t>(parsed.Get<uint32_t>("instance"));
  return h;
}

void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner) {
  if (itemLength > 0xFF) {
    throw std::runtime_error(std::string(owner) + ": an item of " + std::to_string(itemLength) +
                             " bytes does not fit its one-byte length (at most 255)");
  }
  out.U8(static_cast<uint8_t>(itemLength));
  out.U8(id);
  out.U8(static_cast<uint8_t>(instance << 5));
}

void OrPowerKindBits(ByteWriter& out, size_t start, uint8_t bits) {
  out.PatchU8(start + 2, static_cast<uint8_t>(out.At(start + 2) | bits));
}

text::OptionSet PowerItemHeaderOptions(const char* caption) {
  text::OptionSet s(caption);
  s.Add<uint32_t>("descrLength", 0u, "descrLength");
  s.Add<uint32_t>("descrID", static_cast<uint32_t>(PowerManagementDescriptorID::None), "descrID");
  s.Add<uint32_t>("instance", 0u, "instance");
  return s;
}

std::shared_ptr<const boost::program_options::options_description> PowerItemHeaderDescription(
    const char* caption) {
  auto set = std::make_shared<const text::OptionSet>(PowerItemHeaderOptions(caption));
  return {set, &set->Description()};
}

PowerItemHeader ReadPowerItemHeader(const std::wstring& text,
                                    const boost::program_options::options_description& options,
                                    const char* errorPrefix, PowerManagementDescriptorID whenAbsent,
                                    const std::source_location& where) {
  return ReadPowerItemHeader(text::ParseRecord(text, options, errorPrefix, -1, where), whenAbsent);
}

std::wstring PowerItemHeaderText(unsigned length, uint8_t id, uint8_t instance) {
  text::TextBuilder b;
  b.Add("descrLength", length);
  b.Add("descrID", static_cast<uint32_t>(id));
  b.Add("instance", static_cast<uint32_t>(instance));
  return b.Str();
}

}  // namespace velmora::detail
