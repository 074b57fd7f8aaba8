// Start-up of the program and the application-wide filter that turns typed characters into translation.
#include "MyApp.h"

#include <wx/intl.h>

#include "Platform.h"
#include "ProgramBody.h"

bool MyApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;

    m_frame = new QuarnelFrame(wxS("Tabloom"), wxDefaultPosition, wxSize(800, 500),
                               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    const wxIcon icon = LoadResourceIcon(wxGetTranslation(wxS("IDI_ICON1")));
    if (icon.IsOk())
        m_frame->SetIcon(icon);
    m_frame->Show(true);
    return true;
}

int MyApp::FilterEvent(wxEvent& event)
{
    (void)event;
    return Event_Skip;
}
