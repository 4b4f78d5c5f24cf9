// Looking a window's controls up by their layout table rows, with one report
// of what is missing.
#pragma once

#include <wx/string.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include <functional>

#include "wx/LayoutLookup.h"
#include "wx/common/XrcControl.h"

class wxWindow;

// Posts a status line (level, text); the dialogs pass the main window's.
using StatusPost = std::function<void(int level, const wxString& text)>;

// The one text of a missing layout control, posted at level 4: the owner's
// prefix, ": ", the operation and " resource unavailable" (without an owner,
// the operation alone: the 3D view's zoom reports so).
wxString MissingControlText(const wxString& owner, const wxString& operation);

// Looks controls of one dialog up by their layout table rows. Complete()
// tells whether every one asked for since the last Complete() was found;
// when one was not, it posts MissingControlText(prefix, operation) at level 4.
class ControlLookup {
public:
  ControlLookup(const wxWindow* dialog, wxString prefix, StatusPost post);

  template <class T>
  T* Find(const XrcControl& control) {
    T* found = FindLayoutControl<T>(dialog_, control);
    missing_ = missing_ || !found;
    return found;
  }
  // The control named prefix + suffix (a page's block by its prefix), of
  // class T.
  template <class T>
  T* Named(const wxString& prefix, const char* suffix) {
    T* found = NamedIfAny<T>(prefix, suffix);
    missing_ = missing_ || !found;
    return found;
  }
  // The same for a control a page may lack: null then, and no fault.
  template <class T>
  T* NamedIfAny(const wxString& prefix, const char* suffix) const {
    if (!dialog_) return nullptr;
    return dynamic_cast<T*>(dialog_->FindWindow(wxXmlResource::GetXRCID(prefix + suffix)));
  }
  bool Complete(const wxString& operation);

private:
  const wxWindow* dialog_;
  wxString prefix_;
  StatusPost post_;
  bool missing_ = false;
};
