/*
 * Names the series and provides a scoped lock that accepts a null layer.
 */
#include "wx/controls/mpFXYVector.h"

mpFXYVector::mpFXYVector(const wxString& name) : mpFXY(name) {}

mpFXYLocker::mpFXYLocker(mpFXY* layer) : layer_(layer) {
  if (layer_) {
    layer_->Lock();
    held_ = true;
  }
}

mpFXYLocker::~mpFXYLocker() {
  if (held_) layer_->Unlock();
}
