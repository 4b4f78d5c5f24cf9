// The update document the maker's web service answers the update check with,
// and its JSON form, which the GUI settings keep as "updateInformation":
//   {"firmware":[{"fwID":..,"fwVersion":"..","hwID":..,"hwRev":..,
//                 "name":"..","url":".."}],
//    "software":[{"name":"..","url":"..","version":".."}]}
// The reader takes outside text: a member of the wrong type fails the whole
// read with a message (the JSON library's "type must be string, but is
// number" and the like); a number field takes a JSON number from 0 to
// 4294967295 (a fraction is cut) or a boolean, anything else (negative, 2^32
// or more, too large to be finite) fails the read as a wrong type does.
// Unknown members are ignored, missing ones keep their defaults.
//
// Window-free and free of the toolkit (fuzz/update_document_fuzz.cpp builds
// it alone). Value types; no state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SoftwareEntry {
  std::wstring name;  // "VelmoraStudio" (the program), "VelmoraDriver"
  std::wstring version;
  std::wstring url;

  friend bool operator==(const SoftwareEntry&, const SoftwareEntry&) = default;
};

struct FirmwareEntry {
  uint32_t hwID = 0;   // hardware type
  uint32_t hwRev = 0;  // bit n set: fits hardware revision n
  uint32_t fwID = 0;   // firmware identifier
  std::wstring name;
  std::wstring fwVersion;
  std::wstring url;

  friend bool operator==(const FirmwareEntry&, const FirmwareEntry&) = default;
};

// In document order. Held whole and replaced whole, never edited in place.
struct UpdateInformation {
  std::vector<SoftwareEntry> software;
  std::vector<FirmwareEntry> firmware;

  // The first software entry of that name (names compared exactly), or null.
  const SoftwareEntry* FindSoftware(const std::wstring& name) const;

  friend bool operator==(const UpdateInformation&, const UpdateInformation&) = default;
};

namespace UpdateDocument {

// Strict JSON in UTF-8. A top-level value that is not an object reads as an
// empty document. Throws std::exception with the reason when the text is no
// JSON or a member is of the wrong type.
UpdateInformation Read(const std::string& utf8Text);
// One compact object (no blanks or line breaks), members in ascending key
// order, texts in UTF-8 as they are (not escaped); a text that is no valid
// Unicode has its bad characters replaced. Never throws.
std::string Write(const UpdateInformation& document);

}  // namespace UpdateDocument
