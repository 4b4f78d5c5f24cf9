/*
 * Parses JSON into an UpdateInformation and serialises one back, converting between UTF-8 in the
 * JSON and wide strings in the structs. Read checks the outermost value, then passes each list to
 * one template, whose per-entry lambda fills the fields by key through the text and number
 * helpers. Errors leave Read as exceptions, so a caller gets a whole document or none. Write emits
 * every field, defaults included.
 */
#include "wx/about/UpdateDocument.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "data/Utils.h"

namespace {

using Json = nlohmann::json;

void ReadDocumentText(const Json& entry, const char* key, std::wstring& field) {
  // An explicit null counts as present, so it reaches get and throws, whereas an absent key leaves
  // the field as it was.
  if (!entry.is_object() || !entry.contains(key)) return;
  field = velmora::utils::str2wstr(entry.at(key).get<std::string>());
}

// The library would wrap a negative number and leave a too large one
// undefined: those fail the read like a value of the wrong type.
void ReadDocumentNumber(const Json& entry, const char* key, uint32_t& field) {
  if (!entry.is_object() || !entry.contains(key)) return;
  const Json& value = entry.at(key);
  constexpr uint32_t kMost = std::numeric_limits<uint32_t>::max();
  bool fits = true;
  if (value.is_number_unsigned()) {
    fits = value.get<uint64_t>() <= kMost;
  } else if (value.is_number_integer()) {
    fits = value.get<int64_t>() >= 0 && value.get<int64_t>() <= int64_t{kMost};
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // The upper bound is 4294967296, exclusive, because the fraction is cut afterwards:
    // 4294967295.5 passes and becomes 4294967295, while -0.5 fails although cutting it would give
    // 0.
    fits = std::isfinite(number) && number >= 0 && number < double{kMost} + 1;
  }
  if (!fits) {
    throw std::out_of_range(std::string("number must be from 0 to 4294967295, but ") + key +
                            " is " + value.dump());
  }
  field = value.get<uint32_t>();  // a boolean reads as 0 or 1; other types throw
}

// A member that is present must be an array; each element is read as an
// entry, an element that is no object as an entry of defaults.
template <class Entry, class ReadEntry>
std::vector<Entry> ReadDocumentList(const Json& document, const char* key, ReadEntry readEntry) {
  std::vector<Entry> entries;
  if (!document.contains(key)) return entries;
  // The conversion to a vector throws for anything but an array, null included.
  for (const Json& element : document.at(key).get<std::vector<Json>>()) {
    Entry entry;
    readEntry(element, entry);
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

// The first of duplicate names wins. The pointer refers into the software vector and lasts only
// while this object lives and that vector is unchanged.
const SoftwareEntry* UpdateInformation::FindSoftware(const std::wstring& name) const {
  for (const SoftwareEntry& entry : software) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

namespace UpdateDocument {

UpdateInformation Read(const std::string& utf8Text) {
  const Json document = Json::parse(utf8Text);
  UpdateInformation info;
  if (!document.is_object()) return info;
  info.software =
      ReadDocumentList<SoftwareEntry>(document, "software", [](const Json& e, SoftwareEntry& s) {
        ReadDocumentText(e, "name", s.name);
        ReadDocumentText(e, "version", s.version);
        ReadDocumentText(e, "url", s.url);
      });
  info.firmware =
      ReadDocumentList<FirmwareEntry>(document, "firmware", [](const Json& e, FirmwareEntry& f) {
        ReadDocumentNumber(e, "hwID", f.hwID);
        ReadDocumentNumber(e, "hwRev", f.hwRev);
        ReadDocumentNumber(e, "fwID", f.fwID);
        ReadDocumentText(e, "name", f.name);
        ReadDocumentText(e, "fwVersion", f.fwVersion);
        ReadDocumentText(e, "url", f.url);
      });
  return info;
}

std::string Write(const UpdateInformation& document) {
  using velmora::utils::wstr2str;
  // Starting from an explicit array makes an empty list print as []; a default Json is null, which
  // Read would reject as no array.
  Json software = Json::array();
  for (const SoftwareEntry& s : document.software) {
    software.push_back(
        {{"name", wstr2str(s.name)}, {"url", wstr2str(s.url)}, {"version", wstr2str(s.version)}});
  }
  Json firmware = Json::array();
  for (const FirmwareEntry& f : document.firmware) {
    firmware.push_back({{"fwID", f.fwID},
                        {"fwVersion", wstr2str(f.fwVersion)},
                        {"hwID", f.hwID},
                        {"hwRev", f.hwRev},
                        {"name", wstr2str(f.name)},
                        {"url", wstr2str(f.url)}});
  }
  const Json out = {{"firmware", std::move(firmware)}, {"software", std::move(software)}};
  // The replace handler matters for texts that are not valid UTF-8: the default strict handler
  // would throw on them.
  return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace UpdateDocument
