// The help box: a read-only text sized to its lines within the work area, with one OK button.
#include "HelpDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/sizer.h>

namespace
{
// Wide enough for a sentence a line, narrow enough for the eye to find the next line.
constexpr int kTextWidth = 560;
constexpr int kTextMaxHeight = 640;
constexpr int kBorder = 10;

// How many lines `text` takes broken at spaces within `width` pixels, as a text control wraps it.
int WrappedLines(wxDC& dc, const wxString& text, int width)
{
    int lines = 0;
    for (const wxString& paragraph : wxSplit(text, wxS('\n'), wxS('\0')))
    {
        ++lines;
        wxString line;
        for (const wxString& word : wxSplit(paragraph, wxS(' '), wxS('\0')))
        {
            const wxString longer = line.empty() ? word : line + wxS(' ') + word;
            if (!line.empty() && dc.GetTextExtent(longer).x > width)
            {
                ++lines;
                line = word;
            }
            else
            {
                line = longer;
            }
        }
    }
    return lines;
}
}

HelpDialog::HelpDialog(wxWindow* parent, const wxString& caption, const wxString& text, const wxRect& area)
    : wxDialog(parent, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_text = new wxTextCtrl(this, wxID_ANY, text, wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxTE_WORDWRAP);
    m_text->SetInsertionPoint(0);

    wxRect bounds = area;
    if (bounds.IsEmpty())
    {
        const int display = wxDisplay::GetFromWindow(parent ? parent : this);
        bounds = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    }

    // The text's own height at the chosen width, and a little more for the control's insides.
    wxClientDC dc(m_text);
    dc.SetFont(m_text->GetFont());
    const int width = FromDIP(kTextWidth);
    const int lineHeight = dc.GetCharHeight();
    const int textHeight = std::min(FromDIP(kTextMaxHeight), (WrappedLines(dc, text, width) + 1) * lineHeight);
    m_text->SetInitialSize(wxSize(width + FromDIP(2 * kBorder) + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_text),
                                  textHeight + FromDIP(kBorder)));

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(this, wxID_OK);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_text, 1, wxEXPAND | wxALL, FromDIP(kBorder));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(kBorder));
    SetSizer(column);
    Fit();

    // A top-level window's size takes in the frame the window manager puts around it.
    const wxSize most(std::max(1, bounds.width), std::max(1, bounds.height));
    wxSize size = GetSize();
    size.x = std::min(size.x, most.x);
    size.y = std::min(size.y, most.y);
    SetMaxSize(most);
    SetSize(size);
    Layout();
    CentreOnParent();
    // Centred on a window that stands near an edge, it could still stand off the work area.
    wxRect placed = GetRect();
    placed.x = std::max(bounds.x, std::min(placed.x, bounds.GetRight() + 1 - placed.width));
    placed.y = std::max(bounds.y, std::min(placed.y, bounds.GetBottom() + 1 - placed.height));
    Move(placed.GetPosition());

    SetEscapeId(wxID_OK);
    ok->SetFocus();
    Bind(wxEVT_CHAR_HOOK, &HelpDialog::OnCharHook, this);
}

void HelpDialog::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
    {
        EndModal(wxID_OK);
        return;
    }
    event.Skip();
}
