/*
 * Stateless conversions between texts and the forms the settings store can hold. The Base64 and
 * profile-name functions come in pairs that must change together, or stored settings can no longer
 * be read back.
 */
#include "wx/settings/SettingsText.h"

#include <wx/tokenzr.h>

#include "data/Utils.h"

wxString EncodeBase64Text(const wxString& text) {
  return wxString::FromAscii(velmora::utils::encode64(text.ToStdWstring()).c_str());
}

wxString DecodeBase64Text(const wxString& text) {
  // A character outside ASCII becomes bytes outside the alphabet, which the
  // decoder refuses like any other stray character.
  const wxScopedCharBuffer bytes = text.utf8_str();
  return wxString(velmora::utils::decode64(std::string(bytes.data(), bytes.length())));
}

wxString EncodeBase64List(const std::vector<wxString>& items) {
  wxString text;
  // The Base64 alphabet has no ";", so the separator cannot occur inside an encoded item.
  for (const wxString& item : items) text += EncodeBase64Text(item) + ";";
  return text;
}

std::vector<wxString> DecodeBase64List(const wxString& text) {
  std::vector<wxString> items;
  for (const wxString& piece : wxStringTokenize(text, ";", wxTOKEN_STRTOK)) {
    items.push_back(DecodeBase64Text(piece));
  }
  return items;
}

wxString EscapeConfigText(const wxString& text) {
  wxString escaped;
  for (size_t i = 0; i < text.length(); ++i) {
    escaped += text[i];
    if (text[i] == '\\' && i + 1 < text.length() && text[i + 1] == '%') escaped += '\\';
  }
  return escaped;
}

wxString ProfileGroupName(const wxString& profile) {
  wxString group;
  for (size_t i = 0; i < profile.length(); ++i) {
    const wxUniChar c = profile[i];
    // Escaping "%" itself keeps the result reversible: a profile named "a%2Fb" becomes "a%252Fb"
    // and not the group of "a/b".
    if (c == '%') {
      group += "%25";
    } else if (c == '/') {
      group += "%2F";
    } else if (c == '.' && i == 0) {
      group += "%2E";
    } else {
      group += c;
    }
  }
  return group;
}

wxString ProfileNameFromGroup(const wxString& group) {
  wxString profile;
  for (size_t i = 0; i < group.length(); ++i) {
    // Upper lets "%2f" match as well. Near the end Mid returns fewer than three characters, which
    // match no sequence.
    const wxString sequence = group.Mid(i, 3).Upper();
    if (sequence == "%25") {
      profile += '%';
    } else if (sequence == "%2F") {
      profile += '/';
    } else if (sequence == "%2E") {
      profile += '.';
    } else {
      profile += group[i];
      continue;
    }
    // With the loop's own step this passes the whole sequence, so a decoded "%" is not read again:
    // "%252F" gives "%2F", not "/".
    i += 2;
  }
  return profile;
}
