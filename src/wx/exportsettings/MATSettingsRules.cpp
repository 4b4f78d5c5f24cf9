/*
 * Turns the dialog's texts and choice indexes into checked or stored values, and check results
 * into tooltip texts. A fault from CheckStructName has its message in StructNameTooltip, while
 * SampleCountTooltip takes only a yes or no. Apart from the constant keyword set, nothing is kept
 * between calls.
 */
#include "wx/exportsettings/MATSettingsRules.h"

#include <cwctype>
#include <limits>
#include <set>
#include <string>

const char* const kStructNameTooltip =
    "The name of the struct in the MAT file containing all the data.";
const char* const kSampleCountTooltip =
    "The maximum number of samples per node to include in the MAT file.\nOnly used when logging "
    "directly to MAT format. When exporting, all samples are included.";

namespace {

// Built on the first call and then shared, so later checks only pay for the lookup.
const std::set<std::wstring>& Keywords() {
  static const std::set<std::wstring> keywords{
      L"break",      L"case",   L"catch",    L"classdef", L"continue", L"else",      L"elseif",
      L"end",        L"for",    L"function", L"global",   L"if",       L"otherwise", L"parfor",
      L"persistent", L"return", L"spmd",     L"switch",   L"try",      L"while"};
  return keywords;
}

}  // namespace

// The first fault found returns at once, so "1-a" reports FirstNotLetter, not BadCharacter; "end"
// reports Keyword while "End" passes.
StructNameFault CheckStructName(const wxString& name) {
  const std::wstring text = name.ToStdWstring();
  if (text.empty()) return StructNameFault::Empty;
  if (!std::iswalpha(static_cast<wint_t>(text[0]))) return StructNameFault::FirstNotLetter;
  if (Keywords().count(text)) return StructNameFault::Keyword;
  // Starts at 1 because text[0] is already known to be a letter.
  for (size_t i = 1; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (!std::iswalnum(static_cast<wint_t>(c)) && c != L'_') return StructNameFault::BadCharacter;
  }
  return StructNameFault::None;
}

wxString StructNameTooltip(StructNameFault fault) {
  switch (fault) {
    case StructNameFault::None: return kStructNameTooltip;
    case StructNameFault::Empty: return "Invalid name (empty)!";
    case StructNameFault::FirstNotLetter:
      return "Invalid name. A Matlab stuct should start with an alphabetic letter!";
    case StructNameFault::Keyword: return "Invalid name. This is a Matlab keyword!";
    case StructNameFault::BadCharacter:
      return "Invalid name. A Matlab struct should only contain alphanumeric characters  "
             "(decimal, letter) or '_'!";
  }
  return kStructNameTooltip;
}

std::optional<uint64_t> ParseSampleCount(const wxString& text) {
  long long value = 0;
  if (text.empty() || !text.ToLongLong(&value, 10)) return std::nullopt;
  // The wider long long lets 2147483648 be parsed and then refused here; 2147483647 is the highest
  // count accepted.
  if (value < 0 || value > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<uint64_t>(value);
}

wxString SampleCountTooltip(bool valid) {
  return valid ? wxString(kSampleCountTooltip) : wxString("Invalid number of samples!");
}

// A stored 6 shows entry 0, which MatVersionOfEntry then turns into 5, so a round trip can change
// the number.
int MatVersionEntry(uint32_t matVersion) { return matVersion == 7 ? 1 : 0; }

uint32_t MatVersionOfEntry(int entry) { return entry == 1 ? 7 : 5; }

CompressionChoice CompressionForVersion(int versionEntry, int compressionEntry) {
  // The passed compressionEntry is ignored here: (1, 0) gives {1, false}, whereas (0, 0) gives {0,
  // true}.
  if (versionEntry == 1) return {1, false};
  return {compressionEntry, true};
}
