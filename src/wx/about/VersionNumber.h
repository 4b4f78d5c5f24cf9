// A four-part version (major.minor.update.build) as the update check
// compares them: the library's version text, a node's firmware text
// ("v1.2.3+45"), the update document's version texts and the numbers the
// settings and the driver query carry (one base-100 digit pair a part,
// 3.7.1.4 <-> 3070104).
//
// Window-free and free of the toolkit (the update document's fuzz target
// builds it alone). A value type; no state.
#pragma once

#include <compare>
#include <cstdint>
#include <string>

struct VersionNumber {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t update = 0;
  uint32_t build = 0;

  // Newer is larger: the first part that differs decides.
  friend auto operator<=>(const VersionNumber&, const VersionNumber&) = default;

  // The text before the first "-", without characters other than digits,
  // "." and "+"; the first "+" piece split at "." gives the four parts (an
  // empty part is 0), a second piece the build. A part's digits beyond
  // 4294967295 give 4294967295.
  static VersionNumber FromString(const std::wstring& text);
  // The base-100 digit pairs of n from its most significant pair: 3070104
  // gives 3.7.1.4, 20304 gives 2.3.4.0; a fifth pair drops the lowest one.
  static VersionNumber FromNumber(uint32_t n);
  // major * 100^3 + minor * 100^2 + update * 100 + build; 4294967295 when
  // that does not fit in 32 bits.
  uint32_t ToNumber() const;
  // "v1.2.3", then the separator (".", when empty) and the build unless it
  // is 0: v1.2.3+4 with "+".
  std::wstring ToString(const std::wstring& separator) const;
};
