// What the desktop does differently on each platform: the pointer test and the window icon.
#pragma once

#include <wx/icon.h>
#include <wx/window.h>

// What the owner of the clipboard answered.
enum class ClipboardAnswer
{
    Text,      // its text
    NoText,    // nothing, or nothing that is text
    NoAnswer,  // no answer within the time allowed
    NotAsked,  // not asked here: the toolkit's own clipboard is to be asked
};

// On X, the clipboard's text asked of the program that owns it, waiting at most `milliseconds` for each
// of its answers without handling any event meanwhile and without spinning; not asked when the owner is
// this program itself. On Windows the owner is only asked whether it answers at all, in that time; the
// text is then the toolkit's to read.
ClipboardAnswer AskClipboardOwnerForText(wxString& text, int milliseconds);

// True when the mouse pointer rests over `window` or one of its children; keyboard focus plays no part.
bool IsMouseInWindow(const wxWindow* window);

// True for a key-down that stands for a typed character whose character event the toolkit never sends.
bool IsCharacterWithoutCharEvent(const wxEvent& event);

// The icon of the named icon-group resource ("IDI_ICON1"); off Windows the same picture is built in.
wxIcon LoadResourceIcon(const wxString& name);

// On Windows the sizes given to controls are the final ones; GTK's themed controls need more room,
// so there a control grows to what its text needs.
wxSize AtLeastBestSize(wxWindow* control, const wxSize& size);

// Wine draws a label's text some pixels wider than the label's font measures it: at 96 DPI the last
// letter of the prefix label went under the prefix field beside it (its ink 128 pixels wide, the text
// with its trailing space measured 126). On Windows the label asks for a little more room than its
// text; elsewhere nothing changes.
void LeaveRoomAfterLabel(wxWindow* label);

// Repaints the window's frame: its border and scroll bars. wxMSW's Thaw repaints only the inside,
// so a scroll bar that appeared while the window was frozen would stay unpainted; elsewhere the
// toolkit repaints it anyway.
void RepaintFrame(wxWindow* window);

// GTK's overlay scroll bar fades in over a pane's edge whenever the pane's text changes and fades out
// again, repainting that edge of the pane some sixty times a second for a second or so: at a megabyte
// each repaint of the edge lays out and draws its lines, and a typed key cost three times what it
// costs in an empty window. Windows made after this call have the plain scroll bars the program has
// on Windows (unless the user's environment asks for GTK's own). Elsewhere it does nothing.
void UsePlainScrollBars();

// The C library's heap on the kernel's large pages, where the kernel gives them only to memory that
// asks for them (Linux with transparent huge pages set to "madvise"). A megabyte of text makes about
// 450 MB of small objects, and the kernel's fault for each fresh 4 KB page of them was a fifth of a
// load's processor time; a 2 MB page faults once. The C library asks for them only when told so at
// start, so the program starts itself again once, told so. Nothing happens elsewhere, when the user's
// environment already tells the C library anything, or when the new start cannot be made. To be called
// first thing, before anything is made that the new start would lose.
void StartAgainWithHeapOnLargePages();
