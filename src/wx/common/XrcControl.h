// One control of a window's layout as the code looks it up: its XRC name, the
// toolkit class the code takes it as, and the XRC name of the nearest named
// object that holds it. A window's table of these is read both by the window
// and by the display-free test that checks the layout files against it.
#pragma once

#include <string_view>

struct XrcControl {
  std::string_view name;
  std::string_view xrcClass;
  std::string_view parent;  // empty for a top-level object
  bool hasSizer = false;    // the code adds children to its sizer
};

// One entry of a layout's menu bar: the title of its menu, the submenu that
// holds it (empty for a direct item) and its XRC name and class (wxMenuItem,
// or wxMenu for a submenu).
struct XrcMenuEntry {
  std::string_view menuTitle;
  std::string_view submenu;
  std::string_view name;
  std::string_view xrcClass;
};
