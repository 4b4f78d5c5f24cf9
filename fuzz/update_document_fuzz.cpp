// The update document the web service answers the update check with (and
// the GUI settings keep): JSON text read into software and firmware entries,
// and the version texts those entries carry.
//
// Input: the document's text, as received.
//
// Properties:
// - the reader is total: it returns a document or throws a std::exception
//   with a message, nothing else;
// - a document read is written as one compact line that reads back into the
//   same entries, and writing that again gives the same text;
// - every version text of a document reads as four parts that print and read
//   back as themselves, and parts that fit in base-100 pairs (major 1 to 42)
//   go to a number and back unchanged.

#include <string>

#include "support/FuzzSupport.h"
#include "wx/about/UpdateDocument.h"
#include "wx/about/VersionNumber.h"

using namespace velmora::fuzz;

namespace {

SeedList Seeds() {
  UpdateInformation full;
  full.software = {
      {L"VelmoraStudio", L"3.8.0.12", L"https://example.test/downloads/"},
      {L"VelmoraDriver", L"2.12.36.4", L""},
      {L"Gr\u00fc\u00dfe \u6e2c\u5b9a", L"v1.2.3+45-rc", L"https://example.test/\u00e9"}};
  full.firmware = {{6, 4, 3, L"Tarsyn 3D", L"1.2.3+8", L"https://example.test/fw/6"},
                   {32, 0xFFFFFFFF, 0, L"", L"v0.3.0", L""},
                   {11, 1, 63, L"K-Ryn \"board\"\n", L"2.0", L"u"}};
  UpdateInformation softwareOnly;
  softwareOnly.software = {{L"VelmoraStudio", L"3.7.1", L""}};
  UpdateInformation firmwareOnly;
  firmwareOnly.firmware = {{4, 1, 1, L"Gateway", L"9.9.9", L""}};
  const UpdateInformation empty;
  SeedList seeds;
  const UpdateInformation* const documents[] = {&full, &softwareOnly, &firmwareOnly, &empty};
  for (const UpdateInformation* document : documents) {
    const std::string text = UpdateDocument::Write(*document);
    seeds.push_back(Bytes(text.begin(), text.end()));
  }
  return seeds;
}

void CheckVersionText(const std::wstring& text) {
  const VersionNumber v = VersionNumber::FromString(text);
  Check(VersionNumber::FromString(v.ToString(L"")) == v, "a version prints and reads back",
        Printable(text));
  Check(VersionNumber::FromString(v.ToString(L"+")) == v, "a version with + reads back",
        Printable(text));
  if (v.major >= 1 && v.major <= 42 && v.minor < 100 && v.update < 100 && v.build < 100 &&
      v.ToNumber() != 4294967295u) {
    Check(VersionNumber::FromNumber(v.ToNumber()) == v, "a version's number reads back",
          Printable(text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) { return Setup(argc, argv, Seeds); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  UpdateInformation document;
  try {
    document = UpdateDocument::Read(text);
  } catch (const std::exception& e) {
    Check(e.what()[0] != '\0', "a refused document says why", text);
    return 0;
  }
  const std::string written = UpdateDocument::Write(document);
  Check(written.find('\n') == std::string::npos, "the written document is one line", written);
  UpdateInformation again;
  try {
    again = UpdateDocument::Read(written);
  } catch (const std::exception& e) {
    Fail("the written document reads back", written + ": " + e.what());
  }
  Check(again == document, "the written document reads back into the same entries", written);
  Check(UpdateDocument::Write(again) == written, "writing again gives the same text", written);
  for (const SoftwareEntry& entry : document.software) CheckVersionText(entry.version);
  for (const FirmwareEntry& entry : document.firmware) CheckVersionText(entry.fwVersion);
  return 0;
}
