// The checkpoint of a pane that a long command writes into: a cancelled command, or one that ran out
// of memory, takes the pane back to it. Reached through Pane.h.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <wx/richtext/richtextctrl.h>

class RichTextPane;

// What a long command wrote into a pane, and what the pane showed before, so that a cancelled command
// can take the writing back. A pane that the command empties first keeps its paragraphs here, moved out
// whole rather than copied: a megabyte of text takes many times that in paragraphs.
class PaneWriting
{
public:
    // The text goes in at `at`, or at the insertion point when `at` is negative.
    PaneWriting(wxRichTextCtrl* pane, bool emptyFirst, long at = -1);
    ~PaneWriting();
    PaneWriting(const PaneWriting&) = delete;
    PaneWriting& operator=(const PaneWriting&) = delete;

    long Start() const { return m_start; }

    // Writes `text` at the insertion point; false when `carryOn` stopped it, leaving the pane frozen
    // for TakeBack so that the text half written is never laid out.
    bool Write(const wxString& text, const std::function<bool(size_t written)>& carryOn);

    // Gives the pane back its text, look and view of before, frozen meanwhile (a stopped Write left it
    // so); it is thawed, laid out and shown here.
    void TakeBack();

    // Everything was written: the pane's earlier paragraphs are let go at once.
    void Done();

private:
    RichTextPane& m_pane;
    bool m_emptied;
    long m_caret;
    bool m_caretAtLineStart;
    wxRichTextSelection m_selection;
    wxRichTextAttr m_defaultStyle;
    bool m_modified;
    int m_viewX = 0;
    int m_viewY = 0;
    std::vector<wxRichTextObject*> m_paragraphs;
    long m_start = 0;
    size_t m_written = 0;
    bool m_frozen = false;  // by a stopped Write, until TakeBack
    bool m_open = true;     // until TakeBack or Done
};
