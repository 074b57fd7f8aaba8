// A deliberate leak made where the program's own leaks would be made: in an event handler that GLib's
// main loop calls through GTK and wx. The sanitizer build runs this and expects the leak report, which shows
// that leak detection is really on in the window tests and that the suppressions for the toolkit's
// own caches do not hide a leak whose stack passes through GTK and GLib.
#include <cstdio>
#include <cstring>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/utils.h>

namespace
{
// An odd size that nothing else allocates, so the expected report names this leak and no other.
constexpr size_t kCanarySize = 4243;
char* g_lost = nullptr;

class CanaryApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};
}

wxIMPLEMENT_APP_NO_MAIN(CanaryApp);

int main(int argc, char** argv)
{
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "cannot start wx (is there an X display?)\n");
        return 2;
    }
    bool leaked = false;
    {
        wxEventLoop loop;
        wxEventLoopActivator activate(&loop);
        auto* frame = new wxFrame(nullptr, wxID_ANY, wxS("canary"));
        // A timer's event comes from GLib's main loop dispatching GTK's timeout source.
        wxTimer timer(frame);
        frame->Bind(wxEVT_TIMER, [&leaked](wxTimerEvent&) {
            g_lost = new char[kCanarySize];
            std::memset(g_lost, 1, kCanarySize);
            g_lost = nullptr;
            leaked = true;
        });
        frame->Show();
        timer.StartOnce(10);
        wxStopWatch watch;
        while (!leaked && watch.Time() < 5000)
        {
            wxYield();
            wxMilliSleep(5);
        }
        frame->Destroy();
        wxYield();
    }
    wxTheApp->OnExit();
    wxEntryCleanup();
    std::printf(leaked ? "leaked %zu bytes from a timer handler\n" : "the timer never fired\n", kCanarySize);
    return leaked ? 0 : 3;
}
