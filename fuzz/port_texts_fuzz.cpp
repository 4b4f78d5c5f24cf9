// The texts the port discovery reads from the system's device tree and the
// Bluetooth stack's storage: the driver version, USB id attributes, Bluetooth
// addresses and a paired device's info file. Anything that can plug in a
// device or pair with the computer shapes them.
//
// Input: a selector byte, then the text.
//
// Properties:
// - every reader is total: no exception, no crash;
// - a driver version of four numbers below 100 written as "a.b.c.d" reads
//   back as a*1000000 + b*10000 + c*100 + d;
// - a USB id is -1 or at most 0xFFFF, and the four-digit text of any id in
//   that range reads back to it;
// - an address is empty or twelve upper-case hexadecimal digits;
// - a device name read from an info file comes from a "Name=" line of a
//   [General] group and is one line.

#include <cstdio>
#include <string>

#include "data/Utils.h"
#include "io/PortDiscovery.h"
#include "support/FuzzSupport.h"

using namespace velmora;
using namespace velmora::fuzz;

namespace {

std::string StringOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

void Version(Input& in) {
  const uint8_t a = in.U8() % 100, b = in.U8() % 100, c = in.U8() % 100, d = in.U8() % 100;
  const std::wstring text = std::to_wstring(a) + L"." + std::to_wstring(b) + L"." +
                            std::to_wstring(c) + L"." + std::to_wstring(d);
  Check(PortDiscovery::ParseDriverVersion(text) == a * 1000000u + b * 10000u + c * 100u + d,
        "four-part version reads back", utils::wstr2str(text));
  (void)PortDiscovery::ParseDriverVersion(TextOf(in.Rest()));
}

void UsbId(Input& in) {
  const uint16_t id = in.U16();
  char text[8];
  std::snprintf(text, sizeof text, "%04x\n", id);
  Check(PortDiscovery::ParseUsbId(text) == id, "id text reads back", text);
  const int32_t any = PortDiscovery::ParseUsbId(StringOf(in.Rest()));
  Check(any >= -1 && any <= 0xFFFF, "id in range", std::to_string(any));
}

void Address(Input& in) {
  const std::wstring address = PortDiscovery::CompactAddress(StringOf(in.Rest()));
  Check(address.empty() || address.size() == 12, "address is empty or twelve digits");
  for (wchar_t ch : address) {
    Check((ch >= L'0' && ch <= L'9') || (ch >= L'A' && ch <= L'F'),
          "address digits upper-case hex");
  }
}

void Info(Input& in) {
  const std::string text = StringOf(in.Rest());
  const std::wstring name = PortDiscovery::DeviceNameFromInfo(text);
  if (!name.empty()) {
    Check(text.find("[General]") != std::string::npos, "a name only from the [General] group");
    Check(text.find("Name=") != std::string::npos, "a name only from a Name= line");
    Check(name.find(L'\n') == std::wstring::npos, "a name is one line", Printable(name));
  }
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

SeedList Seeds() {
  return {
      WithSelector(0, {1, 2, 3, 4}),
      WithSelector(0, Bytes{2, 12, 24, 0}),
      WithSelector(1, Text("\x16\xd0"
                           "16d0\n")),
      WithSelector(2, Text("00:1a:7d:da:71:13\n")),
      WithSelector(3, Text("[General]\nName=TARSYN 12\nClass=0x001f00\n[LinkKey]\nKey=00\n")),
  };
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  switch (in.U8() % 4) {
    case 0: Version(in); break;
    case 1: UsbId(in); break;
    case 2: Address(in); break;
    default: Info(in); break;
  }
  return 0;
}
