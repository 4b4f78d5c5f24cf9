// The number reader of the node dialogs' text fields and prompts, on any
// text a user could type or paste.
//
// Input: one byte choosing the upper limit (signed or unsigned 32-bit), then
// the text, two bytes per character (little-endian), so characters beyond
// Latin-1 are typed too.
//
// Properties:
// - the reader is total: no exception, no crash, no read outside the text;
// - the value lies within the limits;
// - the signed range's value is the unsigned range's, clamped;
// - blanks in front change nothing, and text behind the digits changes
//   nothing.

#include <algorithm>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/common/DecimalField.h"

using namespace velmora::fuzz;

namespace {

Bytes Wide(uint8_t selector, const std::string& s) {
  Bytes out{selector};
  for (unsigned char c : s) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

SeedList Seeds() {
  return {Wide(0, "12ab"),
          Wide(1, "4000000000"),
          Wide(0, "  -2147483649"),
          Wide(1, "-1"),
          Wide(0, "+99999999999999999999"),
          Wide(1, "")};
}

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += static_cast<char>(c & 0x7F);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  const bool wide = in.Bool();
  std::wstring text;
  while (in.Left() >= 2) text.push_back(static_cast<wchar_t>(in.U16()));
  const int64_t high = wide ? kDecimalFieldHighUnsigned : kDecimalFieldHigh;
  const std::string shown = Narrow(text);

  const int64_t value = ReadDecimalField(text, kDecimalFieldLow, high);
  Check(value >= kDecimalFieldLow && value <= high, "within the limits", shown);
  const int64_t narrow = ReadDecimalField(text);
  const int64_t unsigned32 = ReadDecimalField(text, kDecimalFieldLow, kDecimalFieldHighUnsigned);
  Check(narrow == std::min(unsigned32, kDecimalFieldHigh), "the ranges agree", shown);
  Check(ReadDecimalField(L" \t" + text, kDecimalFieldLow, high) == value, "leading blanks", shown);
  Check(ReadDecimalField(text + L"x7", kDecimalFieldLow, high) == value, "trailing text", shown);
  return 0;
}
