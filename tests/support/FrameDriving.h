// Driving the real main window as a user would, shared by the window tests and the benchmark so that
// both work the frame the same way: the frame made as the program makes it, commands sent as the menus
// and buttons send them, a file dialog given its path, the pointer over a pane. Nothing here reports a
// failure: the tests check what these give back, the benchmark prints it.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class MyApp;
class QuarnelFrame;
class wxFileDialog;
class wxWindow;

// The application object of the program that links this, a MyApp.
MyApp& TheApp();

// Runs pending events until the queue is empty (and a little longer, for GTK's own work).
void DrainEvents(int milliseconds = 50);

// A new main window as the program opens it, shown in front and known to the application, with what
// its showing starts handled.
QuarnelFrame* OpenFrame();

// Destroys `frame` (if any) and handles what its going leaves queued.
void CloseFrame(QuarnelFrame* frame);

// Sends the frame what the menu item or the button of `id` sends.
void SendMenu(QuarnelFrame* frame, int id);
void SendButton(QuarnelFrame* frame, int id);

// Picks `path` in a file dialog the program shows, and waits until the dialog has taken it: GTK's file
// chooser takes a path asynchronously, and a handler told OK before then reads an empty path. Says
// whether the dialog took it within three seconds.
bool GivePath(wxFileDialog* dialog, const wxString& path);

// Where the pointer rests over `window`: the middle of it, in screen coordinates.
wxPoint MiddleOf(const wxWindow* window);

// Puts `text` on the clipboard as plain text; says whether the clipboard took it.
bool PutOnClipboard(const wxString& text);
