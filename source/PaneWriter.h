// The one way text enters a pane: every write, typed, pasted or loaded, goes through here.
#pragma once

#include <wx/richtext/richtextctrl.h>

// Inserts `text` at the pane's insertion point and leaves the insertion point after it, exactly as
// wxRichTextCtrl::WriteText does, but as one batch: the pane is frozen and keeps no undo record.
void WriteToPane(wxRichTextCtrl* pane, const wxString& text);
