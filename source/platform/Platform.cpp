// Platform differences kept out of the window code.
#include "Platform.h"

#include <wx/anybutton.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/mstream.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <unistd.h>
#endif

#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif
#ifndef __WINDOWS__
#include <wx/image.h>
#include <wx/imagpng.h>

#include "TabloomIconData.h"
#endif

#ifndef __WXMSW__
namespace
{
// wxFindWindowAtPoint's search, top-level windows last made first and children last made first, but
// with each parent's screen origin asked once per search: wxGTK asks the X server for it on every call,
// once per window, and the search runs for every typed key.
class WindowFinder
{
public:
    wxWindow* FindAt(const wxPoint& pt)
    {
        for (auto node = wxTopLevelWindows.GetLast(); node; node = node->GetPrevious())
            if (wxWindow* found = FindIn(node->GetData(), pt))
                return found;
        return nullptr;
    }

private:
    std::vector<std::pair<const wxWindow*, wxPoint>> m_origins;

    wxPoint ToScreen(wxWindow* parent, const wxPoint& pos)
    {
        // Mirrored client areas count from the right; they are left to the library.
        if (parent->GetLayoutDirection() == wxLayout_RightToLeft)
            return parent->ClientToScreen(pos);
        for (const auto& known : m_origins)
            if (known.first == parent)
                return known.second + pos;
        m_origins.emplace_back(parent, parent->ClientToScreen(wxPoint(0, 0)));
        return m_origins.back().second + pos;
    }

    wxWindow* FindIn(wxWindow* win, const wxPoint& pt)
    {
        if (!win->IsShown())
            return nullptr;
        for (auto node = win->GetChildren().GetLast(); node; node = node->GetPrevious())
            if (wxWindow* found = FindIn(node->GetData(), pt))
                return found;
        wxPoint pos = win->GetPosition();
        if (!win->IsTopLevel() && win->GetParent())
            pos = ToScreen(win->GetParent(), pos);
        return wxRect(pos, win->GetSize()).Contains(pt) ? win : nullptr;
    }
};
}
#endif

bool IsMouseInWindow(const wxWindow* window)
{
    if (!window)
        return false;
#ifdef __WXMSW__
    return window->IsMouseInWindow();
#else
    // wxGTK has no IsMouseInWindow: find the window under the pointer and walk up its parents.
    WindowFinder finder;
    for (const wxWindow* w = finder.FindAt(wxGetMousePosition()); w; w = w->GetParent())
    {
        if (w == window)
            return true;
    }
    return false;
#endif
}

bool IsCharacterWithoutCharEvent(const wxEvent& event)
{
#ifdef __WXGTK__
    // wxGTK makes a character event either through an input method (panes, text fields, panels have one)
    // or from a Latin key code. A Cyrillic letter pressed while a button or the check box has the focus
    // therefore arrives as a key-down alone (key code 0, the letter in its Unicode key), and would be lost.
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return false;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    if (key.GetKeyCode() != WXK_NONE || key.GetUnicodeKey() == WXK_NONE)
        return false;
    // C++ casts: wxAnyButton has no wx class info of its own, so wxDynamicCast would accept any control.
    wxObject* target = event.GetEventObject();
    return dynamic_cast<wxAnyButton*>(target) || dynamic_cast<wxCheckBox*>(target);
#else
    (void)event;
    return false;
#endif
}

wxIcon LoadResourceIcon(const wxString& name)
{
#ifdef __WINDOWS__
    return wxIcon(name, wxBITMAP_TYPE_ICO_RESOURCE, -1, -1);
#else
    if (name != wxS("IDI_ICON1"))
        return wxIcon();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(tabloom_icon_png, sizeof(tabloom_icon_png));
    wxImage image(stream, wxBITMAP_TYPE_PNG);
    wxIcon icon;
    if (image.IsOk())
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
#endif
}

wxSize AtLeastBestSize(wxWindow* control, const wxSize& size)
{
#ifdef __WXMSW__
    (void)control;
    return size;
#else
    const wxSize best = control->GetBestSize();
    return wxSize(size.x < 0 ? size.x : std::max(size.x, best.x), size.y < 0 ? size.y : std::max(size.y, best.y));
#endif
}

void LeaveRoomAfterLabel(wxWindow* label)
{
#ifdef __WXMSW__
    label->SetMinSize(wxSize(label->GetBestSize().x + label->FromDIP(4), -1));
#else
    (void)label;
#endif
}

void RepaintFrame(wxWindow* window)
{
#ifdef __WXMSW__
    ::RedrawWindow(static_cast<HWND>(window->GetHWND()), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
#else
    (void)window;
#endif
}

void UsePlainScrollBars()
{
#ifdef __WXGTK__
    // GTK reads the setting as it makes each scrolled window.
    if (!wxGetEnv(wxS("GTK_OVERLAY_SCROLLING"), nullptr))
        wxSetEnv(wxS("GTK_OVERLAY_SCROLLING"), wxS("0"));
#endif
}

void StartAgainWithHeapOnLargePages()
{
#if defined(__linux__) && defined(__GLIBC__)
    // Set after the new start, or the user's own choice.
    if (std::getenv("GLIBC_TUNABLES"))
        return;
    // "always" gives every heap large pages anyway, "never" none at all.
    std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string modes;
    if (!std::getline(setting, modes) || modes.find("[madvise]") == std::string::npos)
        return;
    std::ifstream commandLine("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(commandLine)), std::istreambuf_iterator<char>());
    std::vector<char*> arguments;
    size_t at = 0;
    while (at < all.size())
    {
        arguments.push_back(&all[at]);
        const size_t end = all.find('\0', at);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    if (arguments.empty())
        return;
    arguments.push_back(nullptr);
    if (setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) != 0)
        return;
    execv("/proc/self/exe", arguments.data());
    // Still here: the program goes on as it is.
    unsetenv("GLIBC_TUNABLES");
#endif
}

#ifdef __WXMSW__
ClipboardAnswer AskClipboardOwnerForText(wxString&, int milliseconds)
{
    // Text the owner has not yet put on the clipboard is asked of it by a message that Windows waits on
    // for as long as the owner takes, and a hung owner never answers; an owner that does not even take
    // an empty message in time is not asked. An owner that answers is left to wx.
    const HWND owner = GetClipboardOwner();
    DWORD_PTR result = 0;
    if (owner && !SendMessageTimeoutW(owner, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                      static_cast<UINT>(milliseconds), &result))
        return ClipboardAnswer::NoAnswer;
    return ClipboardAnswer::NotAsked;
}
#elif !defined(__WXGTK__)
ClipboardAnswer AskClipboardOwnerForText(wxString&, int)
{
    return ClipboardAnswer::NotAsked;
}
#endif
