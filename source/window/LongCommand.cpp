// Long commands: the busy state that keeps typed keys and idle work off the panes, and the progress
// dialog with its Cancel, shown only once a command has run for a while.
#include "LongCommand.h"

#include <algorithm>
#include <cstdint>

#include <wx/evtloop.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Pane.h"

namespace
{
void HoldPanes(const LongCommandFrame& frame, bool hold)
{
    for (wxRichTextCtrl* pane : {frame.m_origText, frame.m_transText})
        HoldPaneIdleWork(pane, hold);
}
}

LongCommand::LongCommand(const LongCommandFrame& frame, const wxString& title)
    : m_frame(frame), m_title(title), m_busyCursor(true)
{
    m_frame.m_busy = true;
    HoldPanes(m_frame, true);
    wxBeginBusyCursor();
}

LongCommand::~LongCommand()
{
    if (m_dialog)
    {
        // Keys typed while the dialog was up may still wait in the queue, the last step's among them
        // (on a busy machine, many): taken now, while the command still counts as running, they go
        // nowhere, as every key typed during it; taken after, they would be converted.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
        // The dialog gives the other windows back as it goes, but the keyboard only to a window that had
        // it when the dialog came. Often none had: the command's own file dialog had just gone, and
        // without a window manager nothing gives the main window its focus back. wxGTK then hands a key
        // to no window of ours, and nothing typed converted until a click; the left pane is where
        // typing goes.
        m_dialog.reset();
        wxWindow* focus = m_focus ? m_focus.get() : m_frame.m_origText;
        focus->SetFocus();
    }
    if (m_busyCursor)
        wxEndBusyCursor();
    HoldPanes(m_frame, false);
    m_frame.m_busy = false;
}

void LongCommand::BeginPart(const wxString& what, int from, int to)
{
    m_part = what;
    m_from = from;
    m_to = to;
}

bool LongCommand::Step(size_t done, size_t total)
{
    if (m_cancelled)
        return false;
    if (!m_dialog && m_watch.Time() < m_frame.m_progressDelay)
        return true;
    const int partPercent =
        total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(100, std::uint64_t(done) * 100 / total));
    // The message and the gauge tell how far the whole command is.
    const int percent = m_from + (m_to - m_from) * partPercent / 100;
    const wxString message = m_part + wxString::Format(wxS(" %d%%"), percent);
    // The gauge never reaches its end before the command does: there it would hide the dialog.
    const int value = std::min(99, percent);
    if (!m_dialog)
        ShowDialog();
    // Update lets the events through that draw the dialog and press its Cancel.
    if (!m_dialog->Update(value, message))
        m_cancelled = true;
    if (!m_cancelled && m_frame.m_progressWatch)
    {
        m_frame.m_progressWatch(*m_dialog);
        m_cancelled = m_dialog->WasCancelled();
    }
    return !m_cancelled;
}

WorkSteps LongCommand::Steps(size_t total)
{
    return {m_frame.m_progressStep, [this, total](size_t done) { return Step(done, total); }};
}

void LongCommand::ShowDialog()
{
    m_focus = wxWindow::FindFocus();
    // The dialog says that work goes on; the pointer over it has to be the one that presses Cancel.
    if (m_busyCursor)
    {
        wxEndBusyCursor();
        m_busyCursor = false;
    }
    // The same dialog on every platform, a window of the program's own: the Windows one runs in a
    // thread of its own, out of reach of the event filter and of the tests.
    m_dialog = std::make_unique<wxGenericProgressDialog>(
        m_title, m_part + wxS(" 100%"), 100, &m_frame.m_window, wxPD_APP_MODAL | wxPD_CAN_ABORT | wxPD_AUTO_HIDE);
    if (wxWindow* cancel = m_dialog->FindWindow(wxID_CANCEL))
    {
        cancel->SetLabel(wxS("Отмена"));
        m_dialog->GetSizer()->SetSizeHints(m_dialog.get());
        m_dialog->Centre(wxCENTER_FRAME | wxBOTH);
    }
}
