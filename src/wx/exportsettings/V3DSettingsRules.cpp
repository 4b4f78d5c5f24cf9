/*
 * Checks the V3D dialog's texts without keeping state; an empty text fails each text check.
 */
#include "wx/exportsettings/V3DSettingsRules.h"

#include <cmath>

#include "wx/common/LogFileNames.h"

bool IsValidOwner(const wxString& owner) { return !owner.empty(); }

std::optional<double> ParseStartTime(const wxString& text) {
  double value = 0;
  if (text.empty() || !text.ToCDouble(&value)) return std::nullopt;
  // NaN < 0 is false, so isfinite is needed to refuse NaN.
  if (!std::isfinite(value) || value < 0) return std::nullopt;
  return value;
}

bool MergeNameChecked(bool mergeEnable, bool useSourceName) {
  return mergeEnable && !useSourceName;
}

bool IsValidMergeName(const wxString& name) {
  if (name.empty()) return false;
  const size_t dot = name.rfind('.');
  // "run." has its last dot at 3 and size 4, so it fails.
  if (dot != wxString::npos && dot + 1 == name.size()) return false;
  return !HasForbiddenFileNameChar(name);
}
