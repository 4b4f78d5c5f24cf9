// The GUI program's entry point; everything else is in the GUI library.
#include "wx/MyApp.h"

wxIMPLEMENT_APP(MyApp);
