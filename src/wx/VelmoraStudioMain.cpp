// The GUI program's entry point; everything else is in the GUI library.
#include "wx/MyApp.h"

// LeakSanitizer (sanitizer builds only): the toolkit's system libraries
// (GTK's stack, D-Bus, fontconfig, the web engine's script runtime) keep
// per-process caches that they never free, which a program that ends
// normally leaves behind. Only allocations made inside them are ignored; the
// program's own are checked.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:libglib-2.0.so\n"
         "leak:libfontconfig.so\n"
         "leak:libjavascriptcoregtk-4.0.so\n";
}

wxIMPLEMENT_APP(MyApp);
