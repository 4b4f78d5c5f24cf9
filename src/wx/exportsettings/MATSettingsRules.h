// The MAT export settings dialog's rules without a window: the structure
// name the file's one variable may take (a Matlab identifier that is no
// keyword), the sample count, and the version and compression choices.
//
// Window-free.
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <optional>

enum class StructNameFault { None, Empty, FirstNotLetter, Keyword, BadCharacter };

// The first rule the name breaks, tested in this order: not empty, a letter
// first, no keyword (case-sensitive), then letters, digits or "_" only.
StructNameFault CheckStructName(const wxString& name);
// The field's tooltip for a fault: the rule's message, or the normal tooltip.
wxString StructNameTooltip(StructNameFault fault);
extern const char* const kStructNameTooltip;

// A decimal integer of 0 or more that fits a signed 32-bit number; nothing
// for any other text.
std::optional<uint64_t> ParseSampleCount(const wxString& text);
wxString SampleCountTooltip(bool valid);
extern const char* const kSampleCountTooltip;

// The version choice's entries: 0 MAT 5, 1 MAT 7.3. Only a stored version of
// 7 shows MAT 7.3; the entries store 5 and 7.
int MatVersionEntry(uint32_t matVersion);
uint32_t MatVersionOfEntry(int entry);

// The compression choice (0 off, 1 on) as the version choice leaves it: MAT
// 7.3 is always compressed, so its choice is on and cannot be changed; MAT 5
// keeps what the choice holds.
struct CompressionChoice {
  int entry = 1;
  bool enabled = true;
};
CompressionChoice CompressionForVersion(int versionEntry, int compressionEntry);
