/*
 * Scales through the window's own conversion; a single length travels as a square size and comes
 * back as its height, so it follows the vertical scale.
 */
#include "wx/DipScaling.h"

#include <wx/window.h>

wxSize ScaleSizeFromDIP(const wxWindow* window, const wxSize& size) {
  return window ? window->FromDIP(size) : size;
}

wxSize ScaleSizeToDIP(const wxWindow* window, const wxSize& size) {
  return window ? window->ToDIP(size) : size;
}

int ScaleFromDIP(const wxWindow* window, int length) {
  return ScaleSizeFromDIP(window, wxSize(length, length)).y;
}

int ScaleToDIP(const wxWindow* window, int length) {
  return ScaleSizeToDIP(window, wxSize(length, length)).y;
}
