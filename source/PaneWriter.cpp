// Pane writes in one batch.
#include "PaneWriter.h"

#include "Platform.h"

void WriteToPane(wxRichTextCtrl* pane, const wxString& text)
{
    if (text.empty())
        return;
    // The panes are never undone, and an undo record of a big load would double its memory.
    pane->BeginSuppressUndo();
    pane->Freeze();
    pane->WriteText(text);
    pane->Thaw();
    RepaintFrame(pane);
    pane->EndSuppressUndo();
}
