// A command that may run long (a source load, a paste, a save): while it runs nothing typed reaches the
// panes and no idle pass touches them, and once it has run a while a dialog shows how far it is and
// offers Cancel.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include <wx/progdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/stopwatch.h>
#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "WorkSteps.h"

// What a long command works with of the main window, lent by the window for the command's time: the
// command knows nothing else of it.
struct LongCommandFrame
{
    // The progress dialog's parent.
    wxWindow& m_window;
    // Kept from idle work while the command runs. The left pane takes the keyboard once the dialog has
    // gone, unless another window had it when the dialog came.
    wxRichTextCtrl* m_origText;
    wxRichTextCtrl* m_transText;
    // True while the command runs.
    bool& m_busy;
    // Read at each step, so that a change made during the command (the tests make them) counts at once:
    // how many milliseconds go before the dialog shows, how many units of work between two looks at it,
    // and what is called after each update of the shown dialog.
    const long& m_progressDelay;
    const size_t& m_progressStep;
    const std::function<void(wxGenericProgressDialog&)>& m_progressWatch;
};

class LongCommand
{
public:
    LongCommand(const LongCommandFrame& frame, const wxString& title);
    ~LongCommand();
    LongCommand(const LongCommand&) = delete;
    LongCommand& operator=(const LongCommand&) = delete;

    // Starts a part of the command: what the dialog says it does, and the share of the whole command
    // it takes, from and to percent.
    void BeginPart(const wxString& what, int from, int to);

    // How far the current part is. False once the user has cancelled: the command is then to put back
    // what it changed and end.
    bool Step(size_t done, size_t total);

    // The same for the display-free code, over a part of `total` units.
    WorkSteps Steps(size_t total);

    bool Cancelled() const { return m_cancelled; }

private:
    void ShowDialog();

    LongCommandFrame m_frame;
    wxString m_title;
    wxStopWatch m_watch;
    bool m_busyCursor;
    std::unique_ptr<wxGenericProgressDialog> m_dialog;
    wxWeakRef<wxWindow> m_focus;
    wxString m_part;
    int m_from = 0;
    int m_to = 100;
    bool m_cancelled = false;
};
