// Reads back what the display shows. wxGTK's screen DC hands back a picture of the screen that does not
// follow later drawing (its blits kept returning the first picture taken), so under X the pixels come
// from the X server itself. And gives the keyboard to a window as a window manager does.
#include "GuiTest.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/utils.h>

#if defined(__WXGTK__)
// Last: X11's macros (None, Status, True...) would clash with wx's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace
{
#if defined(__WXGTK__)
unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const unsigned long value = (pixel & mask) >> shift;
    const unsigned long top = mask >> shift;
    return static_cast<unsigned char>(value * 255 / top);
}
#endif
}

wxImage ScreenImage(const wxRect& rect)
{
#if defined(__WXGTK__)
    Display* display = wxGetX11Display();
    if (!display)
        return wxImage();
    // Every drawing request the program made reaches the server before the pixels are read.
    XSync(display, False);
    const int screen = DefaultScreen(display);
    const wxRect onScreen = rect.Intersect(wxRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)));
    if (onScreen != rect || rect.IsEmpty())
        return wxImage();
    XImage* shot = XGetImage(display, RootWindow(display, screen), rect.x, rect.y, static_cast<unsigned>(rect.width),
                             static_cast<unsigned>(rect.height), AllPlanes, ZPixmap);
    if (!shot)
        return wxImage();
    wxImage image(rect.width, rect.height, false);
    unsigned char* out = image.GetData();
    for (int y = 0; y < rect.height; ++y)
    {
        for (int x = 0; x < rect.width; ++x)
        {
            const unsigned long pixel = XGetPixel(shot, x, y);
            *out++ = Channel(pixel, shot->red_mask);
            *out++ = Channel(pixel, shot->green_mask);
            *out++ = Channel(pixel, shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
#else
    wxScreenDC screen;
    wxBitmap bitmap(rect.width, rect.height);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    memory.SelectObject(wxNullBitmap);
    return bitmap.ConvertToImage();
#endif
}

void GiveKeyboardTo(wxTopLevelWindow* window)
{
#if defined(__WXGTK__)
    // What a window manager (or xdotool) does: the X focus goes to the top-level X window itself, and
    // back to its parent, the root window, when that window goes. GTK's own way asks with a time the
    // server may find too old and ignore.
    Display* display = wxGetX11Display();
    if (!display)
        return;
    const wxRect rect = window->GetScreenRect();
    const wxPoint inside = rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
    const Window root = DefaultRootWindow(display);
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(display, root, root, inside.x, inside.y, &x, &y, &child) || !child)
        return;
    XSetInputFocus(display, child, RevertToParent, CurrentTime);
    XSync(display, False);
#else
    window->Raise();
#endif
}
