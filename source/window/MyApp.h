// The application object: start-up and the application-wide filter that translates typed characters.
#pragma once

#include <string>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ProgramBody.h"

// The library's own texts (its stock button labels, the texts of the dialogs it draws itself) in
// Russian, from the library's Russian catalogue where the system has it. Only the texts: the C locale,
// which the program's narrow text relies on, and the number formats stay as they were.
void UseRussianLibraryTexts();

class MyApp : public wxApp
{
public:
    MyApp();
    ~MyApp() override {}

    bool OnInit() override;
    int FilterEvent(wxEvent& event) override;

    // Cleared by the window's own destruction: a character event still queued when the window goes
    // must find nothing to write into.
    wxWeakRef<QuarnelFrame> m_frame;

    // Writes the keys typed ahead into the panes now. Anything that looks at or changes the panes, the
    // history, the insertion point, the table or the prefix does this first.
    void WriteTypedKeys();

private:
    bool MayPassTypedKeys(const wxEvent& event) const;
    void OnTypingPause(wxTimerEvent& event);
    bool RunMenuShortcut(wxEvent& event);
    void NoteKeyDown(const wxKeyEvent& key);
    void ReturnFocusAfterClick(const wxCommandEvent& event);

    // The window that the last key press went to when that key was one that presses a button (Space,
    // Return): a button or check box that reports a click is pressed from the keyboard only if it is this.
    wxWeakRef<wxWindow> m_keyedControl;

    // The keys of a burst (an auto-typer, a text expander, a key held at a high repeat rate) are
    // written into the panes together once the burst pauses, or before any other event. A key costs a
    // few milliseconds in the panes with a long text, and written one by one, keys coming a
    // millisecond apart kept the window busy for seconds after the burst had ended.
    std::string m_typedAhead;
    wxTimer m_typingPause;
    // The system's time of the last typed key, in milliseconds.
    long m_lastKeyTime = 0;
};
