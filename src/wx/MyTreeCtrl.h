// The firmware dialog's tree control, created by name from its layout, so its
// class is registered as dynamically creatable ("MyTreeCtrl", base
// wxTreeCtrl).
#pragma once

#include <wx/treectrl.h>

class MyTreeCtrl : public wxTreeCtrl {
public:
  MyTreeCtrl() = default;

private:
  wxDECLARE_DYNAMIC_CLASS(MyTreeCtrl);
};
