// A program that takes the clipboard and answers for it as a test asks: `silent` never answers a
// request for its contents, as a hung program would; `text TEXT` offers TEXT as UTF-8, gives it so and
// refuses every other form. It prints "ready PID" once it owns the clipboard and runs until it is
// killed. On Windows `silent` promises text that it is to render when asked (delayed rendering) and
// then takes no message at all; `text` puts the text there at once and goes on taking messages.
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// `silent`, or `text TEXT`; anything else is told how to call the program.
bool ReadArguments(int argc, char** argv, bool& silent)
{
    silent = argc >= 2 && std::strcmp(argv[1], "silent") == 0;
    const bool text = argc >= 3 && std::strcmp(argv[1], "text") == 0;
    if (!silent && !text)
        std::fprintf(stderr, "usage: %s silent | text TEXT\n", argv[0]);
    return silent || text;
}
}

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#include <cwchar>

int main(int argc, char** argv)
{
    bool silent = false;
    if (!ReadArguments(argc, argv, silent))
        return 2;
    const HWND window = CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!window || !OpenClipboard(window))
        return 1;
    EmptyClipboard();
    if (silent)
    {
        SetClipboardData(CF_UNICODETEXT, nullptr);
    }
    else
    {
        // The text as it was given, wide: the narrow arguments went through the ANSI code page.
        int count = 0;
        wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
        if (!wide || count < 3)
            return 1;
        const size_t length = wcslen(wide[2]) + 1;
        const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, length * sizeof(wchar_t));
        std::memcpy(GlobalLock(memory), wide[2], length * sizeof(wchar_t));
        GlobalUnlock(memory);
        LocalFree(wide);
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
    std::printf("ready %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    if (silent)
    {
        Sleep(INFINITE);
        return 0;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
#else
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    bool silent = false;
    if (!ReadArguments(argc, argv, silent))
        return 2;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    if (XGetSelectionOwner(display, clipboard) != window)
        return 1;
    std::printf("ready %ld\n", static_cast<long>(getpid()));
    std::fflush(stdout);
    const std::string contents = silent ? "" : argv[2];
    for (;;)
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest || silent)
            continue;
        const XSelectionRequestEvent& request = event.xselectionrequest;
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.requestor = request.requestor;
        answer.selection = request.selection;
        answer.target = request.target;
        answer.time = request.time;
        answer.property = None;
        if (request.target == targets && request.property != None)
        {
            const Atom offered[] = {targets, utf8};
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), 2);
            answer.property = request.property;
        }
        else if (request.target == utf8 && request.property != None)
        {
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(contents.data()),
                            static_cast<int>(contents.size()));
            answer.property = request.property;
        }
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&answer));
        XFlush(display);
    }
}
#endif
