#include "wx/BytesToHexString.h"

#include "data/Fields.h"

wxString BytesToHexString(const std::vector<uint8_t>& bytes, size_t count) {
  // The library's dump is the one fromHex is written to read back.
  return wxString(velmora::utils::toHexString(bytes, count));
}
