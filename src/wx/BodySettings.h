// One segment of the body model of the 3D view: its name, the node worn on
// it, its size and how the node's frame is turned on it. Its text form is
// "BodySettings --name='...' --nodeID=.. --length=.. --width=.. --depth=..
// --orientation=..".
//
// Window-free (wxBase only).
#pragma once

#include <wx/string.h>

#include <cstdint>
#include <vector>

struct BodySettings {
  BodySettings() = default;
  BodySettings(const wxString& name, uint32_t nodeID, uint32_t length, uint32_t width,
               uint32_t depth, uint32_t orientation);
  // From the text form or its tokens. Throws std::runtime_error
  // "BodySettings exception: ..." (logged first) when the options do not
  // parse or the name is missing; options it does not know are ignored.
  explicit BodySettings(const wxString& text);
  explicit BodySettings(const std::vector<std::wstring>& tokens);

  // An empty name is written as a quoted blank-free placeholder that the
  // tokenizer keeps (see the implementation), so every record reads back.
  wxString ToString() const;

  bool operator==(const BodySettings& other) const = default;

  wxString name;
  uint32_t nodeID = 0;
  uint32_t length = 0;
  uint32_t width = 0;
  uint32_t depth = 0;
  // 0 none; a turn of 180 degrees about 1 X, 2 Y, 3 Z.
  uint32_t orientation = 0;
};
