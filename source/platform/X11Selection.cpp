// The clipboard's text asked of another X program over a connection of the program's own, with a
// deadline. wxGTK's clipboard waits for the owner's answer in a loop that spins a core and lets only
// clipboard events through, for as long as GTK's own timeout (30 s a request, and a paste asks up to
// three times); an owner that never answers froze the window for a minute and a half.
#include "Platform.h"

#include <chrono>
#include <climits>
#include <string>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <poll.h>

// Last: X11's macros (None, Status, True...) would clash with wx's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace
{
using Clock = std::chrono::steady_clock;

struct Connection
{
    Display* display;
    Window window = 0;
    ~Connection()
    {
        if (window)
            XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
};

// Waits for an event to `window` of `type` until `deadline`, sleeping in poll meanwhile.
bool WaitForEvent(Display* display, Window window, int type, Clock::time_point deadline, XEvent& event)
{
    for (;;)
    {
        while (XPending(display) > 0)
        {
            XNextEvent(display, &event);
            if (event.type == type && event.xany.window == window)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left));
    }
}

// The whole property, deleted as it is read, which tells an INCR sender to go on.
bool TakeProperty(Display* display, Window window, Atom property, Atom& type, std::string& bytes)
{
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return false;
    // Format 32 comes as longs whatever their size; text is format 8.
    const size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
    if (data)
    {
        bytes.assign(reinterpret_cast<const char*>(data), count * unit);
        XFree(data);
    }
    else
    {
        bytes.clear();
    }
    return true;
}
}

ClipboardAnswer AskClipboardOwnerForText(wxString& text, int milliseconds)
{
    GdkDisplay* gdkDisplay = gdk_display_get_default();
    if (!gdkDisplay || !GDK_IS_X11_DISPLAY(gdkDisplay))
        return ClipboardAnswer::NotAsked;
    Display* display = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdkDisplay)));
    if (!display)
        return ClipboardAnswer::NotAsked;
    Connection connection{display};
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None)
        return ClipboardAnswer::NoText;
    // The program's own windows answer only from its event loop, which waits here: wx asks them.
    if (gdk_x11_window_lookup_for_display(gdkDisplay, owner))
        return ClipboardAnswer::NotAsked;
    connection.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, connection.window, PropertyChangeMask);
    const Atom property = XInternAtom(display, "TABLOOM_CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incremental = XInternAtom(display, "INCR", False);
    const auto wait = std::chrono::milliseconds(milliseconds);
    // UTF-8 first; an owner that refuses it may still give Latin-1.
    for (const Atom target : {utf8, static_cast<Atom>(XA_STRING)})
    {
        XConvertSelection(display, clipboard, target, property, connection.window, CurrentTime);
        XFlush(display);
        XEvent event;
        if (!WaitForEvent(display, connection.window, SelectionNotify, Clock::now() + wait, event))
            return ClipboardAnswer::NoAnswer;
        if (event.xselection.property == None)
            continue;
        Atom type = None;
        std::string bytes;
        if (!TakeProperty(display, connection.window, property, type, bytes))
            return ClipboardAnswer::NoText;
        if (type == incremental)
        {
            // A big text comes in parts, each announced by a new value of the property and taken by
            // deleting it; an empty part ends it. The deadline counts from each part.
            bytes.clear();
            for (;;)
            {
                Clock::time_point deadline = Clock::now() + wait;
                bool part = false;
                while (!part)
                {
                    if (!WaitForEvent(display, connection.window, PropertyNotify, deadline, event))
                        return ClipboardAnswer::NoAnswer;
                    part = event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
                }
                std::string piece;
                if (!TakeProperty(display, connection.window, property, type, piece))
                    return ClipboardAnswer::NoText;
                if (piece.empty())
                    break;
                bytes += piece;
            }
        }
        text = target == utf8 ? wxString::FromUTF8(bytes.data(), bytes.size())
                              : wxString(bytes.data(), wxConvISO8859_1, bytes.size());
        return ClipboardAnswer::Text;
    }
    return ClipboardAnswer::NoText;
}
