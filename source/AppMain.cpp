// The program's entry point, kept apart so the tests can link MyApp without it.
#include "MyApp.h"
#include "Platform.h"

namespace
{
// Before main, so that the new start, if there is one, comes before anything else is made.
const bool g_startedOnLargePages = (StartAgainWithHeapOnLargePages(), true);
}

wxIMPLEMENT_APP(MyApp);
