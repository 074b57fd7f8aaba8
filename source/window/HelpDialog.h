// The box that shows the help text: as tall as the text needs, never beyond the screen's work area,
// the text scrolling inside it and its OK button always on the screen.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

class HelpDialog : public wxDialog
{
public:
    // `area` is where the box must stay, in screen coordinates; by default the work area of the
    // display that shows `parent`.
    HelpDialog(wxWindow* parent, const wxString& caption, const wxString& text, const wxRect& area = wxRect());

    wxTextCtrl* GetTextControl() const { return m_text; }

private:
    // A multi-line text takes Return for itself; here Return closes the box, as it closes a message box.
    void OnCharHook(wxKeyEvent& event);

    wxTextCtrl* m_text;
};
