/*
 * Handles the kind number in the text form of data-acquisition items: the descrID option, its
 * parsing and its output.
 */
#include "data/config/ZuvoDAQItem.h"

#include "data/RecordText.h"

namespace velmora::detail {

std::shared_ptr<const boost::program_options::options_description> ZuvoItemHeaderDescription(
    const char* caption) {
  auto set = std::make_shared<text::OptionSet>(caption);
  set->Add<uint32_t>("descrID", static_cast<uint32_t>(ZuvoDAQDescriptorID::None), "descrID");
  // The returned pointer refers to the description inside the set but shares ownership of the
  // whole set, which keeps the description alive after this function returns.
  return {set, &set->Description()};
}

ZuvoDAQDescriptorID ReadZuvoItemKind(const std::wstring& text,
                                     const boost::program_options::options_description& options,
                                     const char* errorPrefix, ZuvoDAQDescriptorID whenAbsent,
                                     const std::source_location& where) {
  const auto parsed = text::ParseRecord(text, options, errorPrefix, -1, where);
  // Given is asked first because the option's own default is 14, while a kind's constructor passes
  // its own number as whenAbsent. A descrID of 259 becomes 3.
  return parsed.Given("descrID")
             ? static_cast<ZuvoDAQDescriptorID>(parsed.Get<uint32_t>("descrID") & 0xFF)
             : whenAbsent;
}

std::wstring ZuvoItemHeaderText(ZuvoDAQDescriptorID id) {
  return text::TextBuilder().Add("descrID", static_cast<unsigned>(id)).Str();
}

}  // namespace velmora::detail
