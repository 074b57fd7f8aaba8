// The making of a pane, and the one place where a control is taken for a pane.
#include "Pane.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include <wx/accel.h>

#include "RichTextPane.h"

wxRichTextCtrl* CreatePane(wxWindow* parent, const wxFont& font)
{
    auto* pane = new RichTextPane(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                  wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    pane->SetEditable(false);
    pane->SetFont(font);
    // The library gives a pane the keys of an editor, Ctrl-A among them, and a window's own keys come
    // before the menu's: with the focus in a pane, Ctrl-A would select that pane instead of running
    // "Выделить всё". The pane keeps the others (copy; cut, paste, undo and redo do nothing read-only).
    const wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'C', wxID_COPY}, {wxACCEL_CTRL, 'X', wxID_CUT},
                                       {wxACCEL_CTRL, 'V', wxID_PASTE}, {wxACCEL_CTRL, 'Z', wxID_UNDO},
                                       {wxACCEL_CTRL, 'Y', wxID_REDO}};
    pane->SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
    pane->UseReadOnlyMenu();
    return pane;
}

RichTextPane& PaneOf(wxRichTextCtrl* control)
{
    auto* pane = dynamic_cast<RichTextPane*>(control);
    if (!pane)
    {
        // Only a pane has the quick ways of this part, and nothing here writes a plain control the
        // library's slow way: a fault of the caller's is told where it is made.
        wxFAIL_MSG(wxS("a control that is not a pane was handed to the panes"));
        std::fputs("Tabloom: a control that is not a pane was handed to the panes\n", stderr);
        std::abort();
    }
    return *pane;
}

void HoldPaneIdleWork(wxRichTextCtrl* pane, bool hold)
{
    PaneOf(pane).HoldIdleWork(hold);
}
