#include "data/RecordText.h"

#include "data/Fields.h"

namespace velmora::text {

std::vector<uint8_t> BytesFromText(const std::wstring& text) { return utils::fromHex(text); }

}  // namespace velmora::text
