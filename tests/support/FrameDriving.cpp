// Driving the real main window: see FrameDriving.h.
#include "FrameDriving.h"

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/stopwatch.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "MyApp.h"
#include "ProgramBody.h"

MyApp& TheApp()
{
    // What wxGetApp() gives in the file that implements the application; this library is not that file.
    return *static_cast<MyApp*>(wxApp::GetInstance());
}

void DrainEvents(int milliseconds)
{
    wxStopWatch watch;
    do
    {
        wxYield();
        wxMilliSleep(1);
    } while (watch.Time() < milliseconds);
    wxYield();
}

QuarnelFrame* OpenFrame()
{
    auto* frame = new QuarnelFrame(wxS("Tabloom"), wxDefaultPosition, wxSize(800, 500),
                                   wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    TheApp().m_frame = frame;
    frame->Show(true);
    frame->Raise();
    DrainEvents(100);
    return frame;
}

void CloseFrame(QuarnelFrame* frame)
{
    // The application forgets the window by itself once it is destroyed.
    if (frame)
        frame->Destroy();
    DrainEvents(20);
}

void SendMenu(QuarnelFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    frame->ProcessWindowEvent(event);
}

void SendButton(QuarnelFrame* frame, int id)
{
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(frame->FindWindow(id));
    frame->ProcessWindowEvent(event);
}

bool GivePath(wxFileDialog* dialog, const wxString& path)
{
    dialog->SetPath(path);
    // Short waits: the benchmark times the file commands with this wait inside them.
    wxStopWatch watch;
    while (dialog->GetPath() != path && watch.Time() < 3000)
    {
        wxYield();
        wxMilliSleep(2);
    }
    return dialog->GetPath() == path;
}

wxPoint MiddleOf(const wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2);
}

bool PutOnClipboard(const wxString& text)
{
    wxClipboardLocker clipboard;
    if (!clipboard)
        return false;
    return wxTheClipboard->SetData(new wxTextDataObject(text));
}
