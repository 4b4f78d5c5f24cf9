#include "wx/GuiText.h"

#include <wx/arrstr.h>
#include <wx/tokenzr.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace {

bool IsCompressionExtension(const wxString& extension) {
  return extension == "gz" || extension == "bz2" || extension == "z";
}

// The name without its last "."-part.
wxString WithoutLastExtension(const wxString& name) {
  const int dot = name.Find('.', true);
  return dot == wxNOT_FOUND ? name : name.Left(static_cast<size_t>(dot));
}

}  // namespace

wxString NameExtension(const wxString& name) {
  const int dot = name.Find('.', true);
  return (dot == wxNOT_FOUND ? name : name.Mid(static_cast<size_t>(dot) + 1)).Lower();
}

int GetLogFileType(const wxString& name) {
  wxString extension = NameExtension(name);
  if (IsCompressionExtension(extension)) extension = NameExtension(WithoutLastExtension(name));
  if (extension == "vmlog") return 1;
  if (extension == "csv") return 2;
  if (extension == "bvh") return 3;
  if (extension == "mat") return 4;
  if (extension == "v3d" || extension == "visual3d") return 5;
  return 0;
}

int32_t GetTrailingNumber(const wxString& text) {
  const auto isNumberChar = [](wxUniChar c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-';
  };
  size_t end = text.length();
  while (end > 0 && !isNumberChar(text[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && isNumberChar(text[begin - 1])) --begin;
  if (begin == end) return -1;
  const std::string run = text.Mid(begin, end - begin).ToStdString();
  // strtol reads an optional sign and then digits as far as they go, so
  // "12-3" is 12 and "--" reads nothing.
  char* stop = nullptr;
  errno = 0;
  const long value = std::strtol(run.c_str(), &stop, 10);
  if (stop == run.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return -1;
  return static_cast<int32_t>(value);
}

wxString DoubleToString(double value) {
  // The C form whatever the user's locale: the texts go back into number
  // fields that read the C form only. Room for the largest double in fixed
  // notation.
  std::array<char, 330> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value,
                                          std::chars_format::fixed, 8);
  if (error != std::errc()) return wxString();
  wxString text(digits.data(), static_cast<size_t>(end - digits.data()));
  while (text.length() > 1 && text.Last() == '0') {
    text.RemoveLast();
    const wxUniChar last = text.Last();
    if (!((last >= '0' && last <= '9') || last == '+' || last == '-')) {
      text.RemoveLast();
      break;
    }
  }
  return text;
}

std::optional<int> FilterIndexForPath(const wxString& wildcard, const wxString& path) {
  if (path.empty()) return 0;
  wxString extension = NameExtension(path);
  if (IsCompressionExtension(extension)) {
    const wxString inner = NameExtension(WithoutLastExtension(path));
    if (!inner.empty()) extension = inner;
  }
  // Description and pattern texts alternate; the patterns of one filter are
  // separated by ";".
  const wxArrayString parts = wxStringTokenize(wildcard, "|", wxTOKEN_RET_EMPTY_ALL);
  for (size_t i = 1; i < parts.size(); i += 2) {
    for (const wxString& pattern : wxStringTokenize(parts[i], ";", wxTOKEN_RET_EMPTY_ALL)) {
      const int dot = pattern.Find('.');
      const wxString taken =
          dot == wxNOT_FOUND ? wxString() : pattern.Mid(static_cast<size_t>(dot) + 1).Lower();
      if (taken == "*" || (!extension.empty() && taken == extension)) {
        return static_cast<int>(i / 2);
      }
    }
  }
  return std::nullopt;
}

const std::array<wxString, 5>& ExistBehaviourTexts() {
  static const std::array<wxString, 5> texts = {"Overwrite", "Append to File", "Auto-Number",
                                                "Date (local) in Filename",
                                                "Date (UTC) in Filename"};
  return texts;
}

int ExistBehaviourFromText(const wxString& text) {
  const auto& texts = ExistBehaviourTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<int>(i);
  }
  return 2;
}

int ExistBehaviourEntry(int value, const wxArrayString& entries) {
  if (value < 0 || value >= static_cast<int>(ExistBehaviourTexts().size())) return 0;
  const wxString& wanted = ExistBehaviourTexts()[static_cast<size_t>(value)];
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].IsSameAs(wanted, false)) return static_cast<int>(i);
  }
  return 0;
}
