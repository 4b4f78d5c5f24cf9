// Looks a control of a window's layout table up by its XRC name and takes it
// as the table's class; null when it is missing or of another class. A class
// the toolkit gives no class information (wxSimplebook) is checked by the
// cast alone.
#pragma once

#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include "wx/common/XrcControl.h"

template <class T>
T* FindLayoutControl(const wxWindow* top, const XrcControl& control) {
  if (!top) return nullptr;
  const wxString name(control.name.data(), control.name.size());
  wxWindow* window = top->FindWindow(wxXmlResource::GetXRCID(name));
  const wxClassInfo* wanted =
      wxClassInfo::FindClass(wxString(control.xrcClass.data(), control.xrcClass.size()));
  if (!window || (wanted && !window->IsKindOf(wanted))) return nullptr;
  return dynamic_cast<T*>(window);
}
