// A pane's checkpoint for a long command: its text moved aside or its writing counted, and given back.
#include "PaneWriting.h"

#include <algorithm>
#include <exception>

#include "Pane.h"
#include "Platform.h"
#include "RichTextPane.h"

PaneWriting::PaneWriting(wxRichTextCtrl* pane, bool emptyFirst, long at)
    : m_pane(PaneOf(pane)), m_emptied(emptyFirst), m_caret(pane->GetCaretPosition()),
      m_caretAtLineStart(pane->GetCaretAtLineStart()), m_selection(pane->GetSelection()),
      m_defaultStyle(pane->GetDefaultStyle()), m_modified(pane->GetBuffer().IsModified())
{
    pane->GetViewStart(&m_viewX, &m_viewY);
    if (emptyFirst)
    {
        wxRichTextObjectList& children = pane->GetBuffer().GetChildren();
        for (wxRichTextObject* paragraph : children)
            m_paragraphs.push_back(paragraph);
        children.Clear();
        pane->SetValue(wxEmptyString);
    }
    if (at >= 0)
        SetWritePosition(pane, at);
    // Where WriteToPane starts: a selection taking in the final paragraph end leaves the insertion
    // point past the text.
    m_start = std::min(pane->GetInsertionPoint(), pane->GetLastPosition());
}

PaneWriting::~PaneWriting()
{
    // An allocation that failed on the way takes the writing back as Cancel does; nothing may
    // leave a destructor, and a pane that cannot be given back is better than none.
    if (m_open && std::uncaught_exceptions() > 0)
    {
        try
        {
            TakeBack();
        }
        catch (...)
        {
        }
    }
    for (wxRichTextObject* paragraph : m_paragraphs)
        paragraph->Dereference();
}

bool PaneWriting::Write(const wxString& text, const std::function<bool(size_t written)>& carryOn)
{
    const long lengthBefore = m_pane.GetLastPosition();
    bool whole = false;
    try
    {
        whole = WriteToPane(&m_pane, text, [&](size_t written) {
            m_written = written;
            if (carryOn(written))
                return true;
            m_pane.Freeze();
            m_frozen = true;
            return false;
        });
    }
    catch (...)
    {
        // A big write leaves the pane frozen; the pane tells what went in before the failure.
        m_frozen = m_frozen || m_pane.IsFrozen();
        m_written = static_cast<size_t>(std::max(0L, m_pane.GetLastPosition() - lengthBefore));
        throw;
    }
    if (whole)
    {
        m_written = text.length();
        // After a text that ends in a line end the control leaves the insertion point before it,
        // where the next character would go in ahead of the line end.
        SetWritePosition(&m_pane, m_start + static_cast<long>(m_written));
    }
    return whole;
}

void PaneWriting::TakeBack()
{
    m_open = false;
    if (!m_frozen)
        m_pane.Freeze();
    m_frozen = false;
    wxRichTextBuffer& buffer = m_pane.GetBuffer();
    if (m_emptied)
    {
        buffer.DeleteChildren();
        for (wxRichTextObject* paragraph : m_paragraphs)
            buffer.AppendChild(paragraph);
        m_paragraphs.clear();
        buffer.UpdateRanges();
        buffer.InvalidateHierarchy(wxRICHTEXT_ALL);
        m_pane.ForgetParagraphs();
    }
    else if (m_written > 0)
    {
        RemoveFromPane(&m_pane, m_start, m_start + static_cast<long>(m_written));
    }
    buffer.Modify(m_modified);
    m_pane.SetDefaultStyle(m_defaultStyle);
    m_pane.SetCaretPosition(m_caret, m_caretAtLineStart);
    m_pane.SetSelection(m_selection);
    // Emptied for the write, the pane lost its scroll bar, and only a write that got as far as its
    // own thaw brought one ahead; one that memory cut short did not. Thawed without the bar, the
    // text given back would be laid out at the wider width, the bar would then come and the rest be
    // laid out only later: the view scrolled to here would be cut to the shorter text of the first
    // layout.
    m_pane.ShowScrollBarAhead();
    m_pane.Thaw();
    m_pane.Scroll(m_viewX, m_viewY);
    RepaintFrame(&m_pane);
}

void PaneWriting::Done()
{
    m_open = false;
    m_emptied = false;
    m_written = 0;
    for (wxRichTextObject* paragraph : m_paragraphs)
        paragraph->Dereference();
    m_paragraphs.clear();
}
