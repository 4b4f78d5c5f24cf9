/*
 * Converts the three-byte header of a power item between bytes, PowerItemHeader and option text
 * for both item families, which pass in their own names for errors. Reading and writing keep the
 * instance in the top three bits of byte 2; the reader drops the low five and the writer leaves
 * them 0.
 */
#include "data/config/PowerManagementItem.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "data/RecordText.h"

namespace velmora::detail {

PowerItemHeader ReadPowerItemHeader(const uint8_t* data, unsigned length, const char* owner) {
  PowerItemHeader h;
  // The length 0 returned here makes ReadItems in PowerManagementSettings.cpp end its list instead
  // of stepping on.
  if (length < kPowerItemHeaderSize) {
    return h;
  }
  ByteReader in(data, length, owner);
  h.length = in.U8();
  h.id = in.U8();
  // For example, 0x65 gives instance 3; the low bits, here 5, belong to the kind.
  h.instance = static_cast<uint8_t>(in.U8() >> 5);
  return h;
}

void WritePowerItemHeader(ByteWriter& out, unsigned itemLength, uint8_t id, uint8_t instance,
                          const char* owner) {
  // A charger with 250 application bytes comes to 255 and passes; 251 bytes are refused.
  if (itemLength > 0xFF) {
    throw std::runtime_error(std::string(owner) + ": an item of " + std::to_string(itemLength) +
                             " bytes does not fit its one-byte length (at most 255)");
  }
  out.U8(static_cast<uint8_t>(itemLength));
  out.U8(id);
  out.U8(static_cast<uint8_t>(instance << 5));
}

PowerItemHeaderText::PowerItemHeaderText(const char* caption, const char* errorPrefix)
    : fields_(std::make_unique<text::RecordText<PowerItemHeader>>(caption)) {
  using H = PowerItemHeader;
  fields_->Named(L"", errorPrefix, -1);
  fields_->Add<uint32_t>("descrLength", &H::length, 0u, "descrLength");
  fields_->AddWhenGiven<uint32_t>(
      "descrID", &H::id, static_cast<uint32_t>(PowerManagementDescriptorID::None), "descrID");
  fields_->Add<uint32_t>("instance", &H::instance, 0u, "instance");
}

PowerItemHeaderText::~PowerItemHeaderText() = default;

const boost::program_options::options_description& PowerItemHeaderText::Description() const {
  return fields_->Description();
}

PowerItemHeader PowerItemHeaderText::Read(const std::wstring& text,
                                          PowerManagementDescriptorID whenAbsent,
                                          const std::source_location& where) const {
  PowerItemHeader h;
  // Set before Parse, because descrID is registered with AddWhenGiven and a text without that key
  // leaves this value standing.
  h.id = static_cast<uint8_t>(whenAbsent);
  fields_->Parse(text, h, where);
  return h;
}

std::wstring PowerItemHeaderText::Text(const PowerItemHeader& header) const {
  return fields_->Text(header);
}

}  // namespace velmora::detail
