// The creation date readers of the native export settings, on any text a
// user could type or paste.
//
// Input: the text, two bytes per character (little-endian), so characters
// beyond Latin-1 are typed too.
//
// Properties:
// - the readers are total: no exception, no crash, no read outside the text;
// - a date the typing check passes is one Apply stores, within 32 bits of
//   magnitude;
// - a stored date reads back from its decimal form;
// - blanks in front change nothing; text behind the number fails both.

#include <optional>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/convert/CreateDateText.h"

using namespace velmora::fuzz;

namespace {

Bytes Wide(const std::string& s) {
  Bytes out;
  for (unsigned char c : s) {
    out.push_back(c);
    out.push_back(0);
  }
  return out;
}

SeedList Seeds() {
  return {Wide("5000000000"), Wide("-5"),           Wide("12ab"),
          Wide(""),           Wide(" +4294967295"), Wide("-9223372036854775808")};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::wstring text;
  while (in.Left() >= 2) text.push_back(static_cast<wchar_t>(in.U16()));
  const wxString typed(text);
  const std::string shown = typed.utf8_string();

  const std::optional<int64_t> stored = ParseCreateDate(typed);
  if (IsTypedCreateDate(typed)) {
    Check(stored.has_value(), "a typed date is stored", shown);
    Check(*stored >= -4294967295LL && *stored <= 4294967295LL, "within 32 bits", shown);
  }
  if (stored) {
    Check(ParseCreateDate(wxString::Format("%lld", static_cast<long long>(*stored))) == stored,
          "reads back", shown);
  }
  Check(ParseCreateDate(" \t" + typed) == stored, "leading blanks", shown);
  Check(IsTypedCreateDate(" \t" + typed) == IsTypedCreateDate(typed), "leading blanks typed",
        shown);
  Check(!ParseCreateDate(typed + "x7") && !IsTypedCreateDate(typed + "x7"), "trailing text", shown);
  return 0;
}
