// The program's entry point, kept apart so the tests can link MyApp without it.
#include "MyApp.h"

wxIMPLEMENT_APP(MyApp);
