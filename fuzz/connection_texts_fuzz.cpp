// The texts the connection dialog reads from outside: numbers a user types
// into the advanced settings (rates, protocol and gateway IDs, intervals,
// payload sizes) and the keys of the library's Bluetooth list.
//
// Input: a selector byte, then the text (each byte one character).
//
// Properties:
// - every reader is total: no exception, no crash;
// - a decimal number reads back from its own text, and a text that reads
//   holds only digits and no more than ten of them;
// - a 32-bit value written "0x%X" reads back through the protocol ID;
// - a protocol ID that reads in neither base is 0xBABE;
// - a device address has ":" at positions 2, 5, 8, 11, 14 and pairs that
//   read as hexadecimal between them.

#include <cwchar>
#include <string>

#include "support/FuzzSupport.h"
#include "wx/connection/ConnectionTexts.h"

using namespace velmora::fuzz;

namespace {

std::wstring Chars(const Bytes& bytes) { return std::wstring(bytes.begin(), bytes.end()); }

void Numbers(Input& in) {
  const uint32_t value = in.U32();
  Check(connection_texts::ParseDecimal(std::to_wstring(value)) == value, "decimal reads back",
        std::to_string(value));
  wchar_t hex[16];
  swprintf(hex, 16, L"0x%X", value);
  Check(connection_texts::ParseProtocolID(hex) == value, "0x%X reads back", std::to_string(value));
  const std::wstring text = Chars(in.Rest());
  if (const auto d = connection_texts::ParseDecimal(text)) {
    Check(text.size() <= 10 && text.find_first_not_of(L"0123456789") == std::wstring::npos,
          "a decimal text is digits only", Printable(text));
  }
  const uint32_t id = connection_texts::ParseProtocolID(text);
  if (!connection_texts::ParseDecimal(text) && !connection_texts::ParseHex(text))
    Check(id == 0xBABE, "an unreadable protocol ID is 0xBABE", Printable(text));
}

void Address(Input& in) {
  const std::wstring key = Chars(in.Rest());
  if (!connection_texts::IsDeviceAddress(key)) return;
  Check(key.size() == 17, "an address has 17 characters", Printable(key));
  for (size_t i = 0; i < 17; i += 3) {
    Check(connection_texts::ParseHex(key.substr(i, 2)).has_value(), "pairs are hexadecimal",
          Printable(key));
    if (i + 2 < 17) Check(key[i + 2] == L':', "pairs are joined by ':'", Printable(key));
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SeedList Seeds() {
  return {
      WithSelector(0, Text("\x00\x00\xba\xbe"
                           "0xbabe")),
      WithSelector(0, Text("\x01\x02\x03\x04"
                           "47806")),
      WithSelector(0, Text("\xff\xff\xff\xff"
                           "BABE")),
      WithSelector(1, Text("00:1A:7D:DA:71:13")),
      WithSelector(1, Text("00:1a:7d:da:71:13")),
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  switch (in.U8() % 2) {
    case 0: Numbers(in); break;
    default: Address(in); break;
  }
  return 0;
}
