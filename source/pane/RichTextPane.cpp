// The panes' control: paragraph look-up by halving, caret placing from the one paragraph that holds
// the caret, and the screen resolution asked at most once a second.
#include "RichTextPane.h"

#include "CharacterWidths.h"
#include "LibraryInternals.h"
#include "PaneParagraph.h"

#include <algorithm>

#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/time.h>

wxBEGIN_EVENT_TABLE(RichTextPane, wxRichTextCtrl)
    EVT_MOUSEWHEEL(RichTextPane::OnMouseWheel)
    EVT_KEY_DOWN(RichTextPane::OnKeyDown)
    EVT_LEFT_DOWN(RichTextPane::OnMouseDown)
    EVT_RIGHT_DOWN(RichTextPane::OnMouseDown)
    EVT_MIDDLE_DOWN(RichTextPane::OnMouseDown)
    EVT_MOTION(RichTextPane::OnMotion)
    EVT_DPI_CHANGED(RichTextPane::OnDpiChanged)
    EVT_IDLE(RichTextPane::OnIdle)
    EVT_SIZE(RichTextPane::OnSize)
    EVT_CONTEXT_MENU(RichTextPane::OnContextMenu)
wxEND_EVENT_TABLE()

void RichTextPane::UseReadOnlyMenu()
{
    auto* menu = new wxMenu;
    menu->Append(wxID_COPY, wxS("Копировать"));
    menu->Append(wxID_SELECTALL, wxS("Выделить всё"));
    SetContextMenu(menu);
}

void RichTextPane::OnContextMenu(wxContextMenuEvent& event)
{
    if (event.GetEventObject() != this || !GetContextMenu())
    {
        event.Skip();
        return;
    }
    // The control's commands answer both items: copy is enabled only with a selection.
    PopupMenu(GetContextMenu());
}

void RichTextPane::OnDpiChanged(wxDPIChangedEvent& event)
{
    CharacterWidths::Forget();
    event.Skip();
}

// A moment after the last edit: long enough for the next key of someone typing to come first.
constexpr int kStaleLinesDelay = 700;

void RichTextPane::StaleLinesLeft()
{
    m_staleLines = true;
    // A timer made without an owner is its own.
    if (m_staleTimer.GetOwner() != this)
    {
        m_staleTimer.SetOwner(this, NewControlId());
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { LayOutStaleLines(); }, m_staleTimer.GetId());
    }
    m_staleTimer.StartOnce(kStaleLinesDelay);
}

void RichTextPane::LayOutStaleLines()
{
    if (!m_staleLines || m_layingOutStaleLines)
        return;
    // Half-written text is laid out when the writing ends.
    if (m_held || IsFrozen())
    {
        m_staleTimer.StartOnce(kStaleLinesDelay);
        return;
    }
    m_staleTimer.Stop();
    m_staleLines = false;
    m_layingOutStaleLines = true;
    bool any = false;
    for (wxRichTextObject* child : GetBuffer().GetChildren())
    {
        const auto* paragraph = dynamic_cast<const PaneParagraph*>(child);
        const long start = paragraph ? paragraph->StaleLinesStart() : -1;
        if (start >= 0)
        {
            GetBuffer().Invalidate(wxRichTextRange(start, start));
            any = true;
        }
    }
    if (any)
    {
        LayoutContent();
        Refresh(false);
    }
    m_layingOutStaleLines = false;
}

bool RichTextPane::ScrollIntoView(long position, int keyCode)
{
    LayOutStaleLines();
    return wxRichTextCtrl::ScrollIntoView(position, keyCode);
}

void RichTextPane::ShowInsertionPointIfHidden()
{
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0 || IsFrozen())
        return;
    if (GetFocusObject() != &GetBuffer())
    {
        ShowPosition(GetInsertionPoint());
        return;
    }
    // What the last write left to lay out; a key's write lays its own paragraph out at once.
    if (GetBuffer().IsDirty())
        LayoutContent();
    const long position = GetCaretPosition();
    int viewX = 0, viewY = 0;
    GetViewStart(&viewX, &viewY);
    if (position < 0)
    {
        if (viewY > 0)
            Scroll(-1, 0);
        return;
    }
    // Where the write just placed the caret, a look at that place does: a long paragraph's lines are
    // many, and finding the position among them again took a millisecond a key at a megabyte.
    if (m_placedCaret.shown && m_placedCaret.position == position && m_placedCaret.last == GetLastPosition() &&
        m_placedCaret.viewY == viewY)
        return;
    wxPoint point;
    int height = 0;
    if (!CaretPlace(position, true, point, height))
        return;
    const wxRect caret = GetScaledRect(wxRect(point, wxSize(1, height)));
    const int viewTop = viewY * unitY;
    const int viewHeight = GetClientSize().y;
    int top = viewTop;
    if (caret.y < viewTop)
        top = caret.y;
    else if (caret.GetBottom() >= viewTop + viewHeight)
        top = caret.GetBottom() + 1 - viewHeight;
    if (top == viewTop)
        return;
    // Scrolled by whole units, the line is shown whole: down to the unit that shows its bottom.
    const int units = top < viewTop ? top / unitY : (top + unitY - 1) / unitY;
    Scroll(-1, std::max(0, units));
    PositionCaret();
}

bool RichTextPane::CaretPlace(long position, bool layOutStaleLines, wxPoint& point, int& height)
{
    auto node = ParagraphNodeAt(position);
    if (!node)
        return false;
    // Lines left for the pause stand for everything below them: where the position is among them,
    // they are laid out before it is found.
    const auto* paragraph = layOutStaleLines ? dynamic_cast<const PaneParagraph*>(node->GetData()) : nullptr;
    const long stale = paragraph ? paragraph->StaleLinesStart() : -1;
    if (stale >= 0 && position + 1 >= stale)
    {
        LayOutStaleLines();
        node = ParagraphNodeAt(position);
        if (!node)
            return false;
    }
    wxClientDC dc(this);
    PrepareDC(dc);
    dc.SetUserScale(GetScale(), GetScale());
    dc.SetFont(GetFont());
    wxRichTextDrawingContext context(&GetBuffer());
    height = 0;
    if (!node->GetData()->FindPosition(dc, context, position, point, &height, GetCaretAtLineStart()))
        return false;
    if (height == 0)
        height = dc.GetCharHeight();
    return true;
}

void RichTextPane::OnKeyDown(wxKeyEvent& event)
{
    // Only the keys that move the insertion point through the lines; typed keys go on being quick
    // whichever window has the focus.
    switch (event.GetKeyCode())
    {
    case WXK_UP: case WXK_DOWN: case WXK_LEFT: case WXK_RIGHT: case WXK_HOME: case WXK_END:
    case WXK_PAGEUP: case WXK_PAGEDOWN: case WXK_NUMPAD_UP: case WXK_NUMPAD_DOWN: case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT: case WXK_NUMPAD_HOME: case WXK_NUMPAD_END: case WXK_NUMPAD_PAGEUP:
    case WXK_NUMPAD_PAGEDOWN:
        LayOutStaleLines();
        break;
    default:
        break;
    }
    event.Skip();
}

void RichTextPane::OnMouseDown(wxMouseEvent& event)
{
    LayOutStaleLines();
    event.Skip();
}

void RichTextPane::OnMotion(wxMouseEvent& event)
{
    std::optional<ListStartingAt> from;
    // The line that stands for the lines left for the pause answers for every point below its top.
#if wxUSE_DRAG_AND_DROP
    const bool dragStarting = GetPreDrag();
#else
    const bool dragStarting = false;
#endif
    if (!event.Dragging() && !event.ButtonIsDown(wxMOUSE_BTN_ANY) && !GetDragging() && !dragStarting &&
        !m_staleLines && GetFocusObject() == &GetBuffer() && !GetBuffer().IsDirty())
        from.emplace(*this, FirstParagraphAnswering(GetUnscaledPoint(GetLogicalPoint(event.GetPosition())).y));
    OnMoveMouse(event);
    from.reset();
    // The control lets a motion it only looked at go on, and its own entry in the event table would
    // then answer it again with the whole list.
    event.Skip(false);
}

void RichTextPane::ScrollWindow(int dx, int dy, const wxRect* rect)
{
    // Lines that come into view are laid out before they are drawn.
    if (dy != 0)
        LayOutStaleLines();
#ifdef __WXMSW__
    (void)dx;
    (void)rect;
#else
    wxRichTextCtrl::ScrollWindow(dx, dy, rect);
#endif
    Refresh(false);
}

void RichTextPane::HoldIdleWork(bool hold)
{
    m_held = hold;
    if (hold || !m_resizedWhileHeld)
        return;
    m_resizedWhileHeld = false;
    wxSizeEvent size(GetSize(), GetId());
    size.SetEventObject(this);
    ProcessWindowEvent(size);
}

void RichTextPane::OnIdle(wxIdleEvent& event)
{
    if (m_held)
        return;
    event.Skip();
    // The control's own delayed layout, without its scroll back (LibraryInternals.h, 10).
    if (GetFullLayoutRequired() && GetViewStart().y != m_viewAtResize &&
        wxGetLocalTimeMillis() > GetFullLayoutTime() + wxRICHTEXT_DEFAULT_LAYOUT_INTERVAL)
    {
        SetFullLayoutRequired(false);
        GetBuffer().Invalidate(wxRICHTEXT_ALL);
        Refresh(false);
    }
}

void RichTextPane::OnSize(wxSizeEvent& event)
{
    // Only a frozen pane can hold text half written; the others take their size as ever, and their
    // painting needs it at once.
    if (m_held && IsFrozen())
    {
        m_resizedWhileHeld = true;
        return;
    }
    m_viewAtResize = GetViewStart().y;
    const int width = GetClientSize().x;
    // Lines left for the pause end at a screen below the pane; a taller pane may need more of them.
    const bool sameLines = width == m_laidOutWidth && !m_staleLines && !GetBuffer().IsDirty();
    if (!sameLines && IsFrozen())
        GetBuffer().Invalidate(wxRICHTEXT_ALL);
    if (sameLines || IsFrozen())
    {
        LibraryInternals::TakeSizeWithoutLayout(*this);
        Refresh(false);
        return;
    }
    event.Skip();
}

void RichTextPane::DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context,
                                  const wxRect& rect, const wxRect& parentRect, int flags)
{
    // The control lays out only the paragraphs an edit touched and moves the others as they are: a
    // layout at a new width, as when a write brings the scroll bar, would leave the paragraphs written
    // before it broken for the old width, their ends under the bar.
    if (&buffer == &GetBuffer() && !(flags & wxRICHTEXT_LAYOUT_SPECIFIED_RECT) && rect.width != m_laidOutWidth)
        buffer.Invalidate(wxRICHTEXT_ALL);
    wxRichTextCtrl::DoLayoutBuffer(buffer, dc, context, rect, parentRect, flags);
    if (&buffer != &GetBuffer())
        return;
    // What shows, laid out at another width, leaves the lines of two widths until the rest follows.
    if (!(flags & wxRICHTEXT_LAYOUT_SPECIFIED_RECT))
        m_laidOutWidth = rect.width;
    else if (rect.width != m_laidOutWidth)
        m_laidOutWidth = -1;
}

void RichTextPane::ShowScrollBarAhead()
{
    if (!IsFrozen() || !GetVerticalScrollbarEnabled())
        return;
    const wxSize client = GetClientSize();
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (client.x <= 0 || client.y <= 0 || (unitY > 0 && GetVirtualSize().y > client.y))
        return;
    wxClientDC dc(this);
    int lineHeight = dc.GetCharHeight();
    for (const wxFont& font : {GetFont(), GetDefaultStyle().GetFont(), GetBuffer().GetBasicStyle().GetFont()})
    {
        if (!font.IsOk())
            continue;
        dc.SetFont(font);
        lineHeight = std::min(lineHeight, dc.GetCharHeight());
    }
    const long characters = std::max(0L, GetLastPosition());
    const long lines = std::max(static_cast<long>(GetBuffer().GetChildCount()), characters / client.x);
    if (lineHeight <= 0 || lines <= client.y / lineHeight + 1)
        return;
    const int unit = std::max(1, GetLineHeight());
    const long height = std::min<long>(lines * lineHeight, 1L << 30);
    SetScrollbars(0, unit, 0, static_cast<int>((height + unit - 1) / unit), 0, 0);
}

void RichTextPane::OnMouseWheel(wxMouseEvent& event)
{
    int unitX = 0, unitY = 0;
    GetScrollPixelsPerUnit(&unitX, &unitY);
    if (unitY <= 0 || event.IsPageScroll() || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL ||
        event.GetWheelDelta() <= 0)
    {
        event.Skip();
        return;
    }
    wxFont font = GetDefaultStyle().GetFont();
    if (!font.IsOk())
        font = GetFont();
    wxClientDC dc(this);
    dc.SetFont(font);
    // A line is as high as the text measures, which is what the layout stacks lines by.
    wxCoord width = 0, height = 0;
    dc.GetTextExtent(wxS("X"), &width, &height);
    const int lineHeight = static_cast<int>(height * GetScale());
    const int lines = std::max(1, event.GetLinesPerAction());
    // The scroll units of that many lines of text, never fewer than one.
    const int units = std::max(1, (lines * lineHeight + unitY / 2) / unitY);
    // The toolkit would scroll by its own step when the event goes on (GTK), or by one scroll unit for
    // each line (wx's scroll helper); the scrolling is done here instead.
    m_wheelRotation += event.GetWheelRotation();
    const int notches = m_wheelRotation / event.GetWheelDelta();
    m_wheelRotation -= notches * event.GetWheelDelta();
    if (notches != 0)
    {
        int x = 0, y = 0;
        GetViewStart(&x, &y);
        Scroll(-1, std::max(0, y - notches * units));
    }
}

wxSize RichTextPane::GetDPI() const
{
    return m_dpi.Get([this] { return wxRichTextCtrl::GetDPI(); });
}

void RichTextPane::Clear()
{
    ForgetParagraphs();
    wxRichTextCtrl::Clear();
}

void RichTextPane::DoSetValue(const wxString& value, int flags)
{
    ForgetParagraphs();
    wxRichTextCtrl::DoSetValue(value, flags);
}

RichTextPane::ListStartingAt::ListStartingAt(RichTextPane& pane, wxRichTextObjectList::compatibility_iterator first)
    : m_list(pane.GetBuffer().GetChildren()), m_first(m_list.GetFirst())
{
    if (first && first != m_first)
        LibraryInternals::FirstNodeOf(m_list) = first;
}

RichTextPane::ListStartingAt::~ListStartingAt()
{
    LibraryInternals::FirstNodeOf(m_list) = m_first;
}

wxRichTextObjectList::compatibility_iterator RichTextPane::FirstParagraphReaching(int top)
{
    auto& children = GetBuffer().GetChildren();
    if (m_paragraphs.size() != children.GetCount())
        IndexParagraphs();
    if (m_paragraphs.empty() || m_paragraphs.front() != children.GetFirst() || m_paragraphs.back() != children.GetLast())
        return children.GetFirst();
    // The control passes over a paragraph whose bottom is above the area (LibraryInternals.h, 1).
    auto it = std::partition_point(m_paragraphs.begin(), m_paragraphs.end(),
                                   [top](wxRichTextObjectList::compatibility_iterator node) {
                                       const wxRichTextObject* paragraph = node->GetData();
                                       return wxRect(paragraph->GetPosition(), paragraph->GetCachedSize())
                                                  .GetBottom() < top;
                                   });
    return it == m_paragraphs.end() ? m_paragraphs.back() : *it;
}

wxRichTextObjectList::compatibility_iterator RichTextPane::FirstParagraphAnswering(int y)
{
    wxRichTextObjectList::compatibility_iterator node = FirstParagraphReaching(y - 1);
    if (node && node->GetPrevious())
        node = node->GetPrevious();
    return node;
}

void RichTextPane::PaintBackground(wxDC& dc)
{
    m_drawingFrom.reset();
    wxRichTextCtrl::PaintBackground(dc);
    if (GetBuffer().IsDirty())
        return;
    // The area as the control works it out for its drawing, which follows.
    const wxPoint updated = GetUpdateRegion().GetBox().GetPosition();
    m_drawingFrom.emplace(*this, FirstParagraphReaching(GetUnscaledPoint(GetLogicalPoint(updated)).y));
}

void RichTextPane::PaintAboveContent(wxDC& dc)
{
    m_drawingFrom.reset();
    wxRichTextCtrl::PaintAboveContent(dc);
}

void RichTextPane::IndexParagraphs()
{
    m_paragraphs.clear();
    wxRichTextObjectList& children = GetBuffer().GetChildren();
    m_paragraphs.reserve(children.GetCount());
    for (auto node = children.GetFirst(); node; node = node->GetNext())
        m_paragraphs.push_back(node);
}

wxRichTextObjectList::compatibility_iterator RichTextPane::ParagraphNodeAt(long position)
{
    // Only the top level is indexed: the panes hold no boxes or tables, and the focus never leaves it.
    if (GetFocusObject() != &GetBuffer())
        return {};
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // A paragraph that came or went changes the count; the writers forget the list whenever
        // paragraphs may have changed places without changing the count.
        if (m_paragraphs.size() != GetBuffer().GetChildren().GetCount() || attempt > 0)
            IndexParagraphs();
        auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), position,
                                   [](long at, wxRichTextObjectList::compatibility_iterator node) {
                                       return at < node->GetData()->GetRange().GetStart();
                                   });
        if (it == m_paragraphs.begin())
            return {};
        auto node = *(it - 1);
        if (node->GetData()->GetRange().Contains(position))
            return node;
        if (position > GetBuffer().GetOwnRange().GetEnd())
            return {};
    }
    return {};
}

namespace
{
// Asks for memory that will be read soon; a hint that changes nothing else.
void Fetch(const void* address)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address, 1);
#else
    (void)address;
#endif
}

// How many paragraphs ahead each step of a walk over the paragraphs asks for the next things it will
// read: a paragraph and each of its text objects take over a kilobyte apiece, scattered through the
// heap, and read one after the other a walk over 16,000 of them waited on memory for milliseconds.
constexpr size_t kAhead = 16;

// Asks for what a walk will read of an object: its class (a virtual call's table), its place, its
// range, and for a paragraph the list of its children.
void FetchObject(const wxRichTextObject* object)
{
    Fetch(object);
    Fetch(reinterpret_cast<const char*>(object) + 64);
    Fetch(&object->GetRange());
}

// Asks for what a walk will read of paragraph `i + kAhead` (its first text object), `i + 2 * kAhead`
// (that object's node), `i + 3 * kAhead` (the paragraph itself) and `i + 4 * kAhead` (its node), each
// step reading only what the step before asked for.
void FetchAhead(const std::vector<wxRichTextObjectList::compatibility_iterator>& paragraphs, size_t i)
{
    const size_t count = paragraphs.size();
    auto paragraphAt = [&](size_t at) {
        return static_cast<const wxRichTextCompositeObject*>(paragraphs[at]->GetData());
    };
    if (i + 4 * kAhead < count)
        Fetch(paragraphs[i + 4 * kAhead].operator->());
    if (i + 3 * kAhead < count)
    {
        FetchObject(paragraphAt(i + 3 * kAhead));
        Fetch(&paragraphAt(i + 3 * kAhead)->GetChildren());
    }
    if (i + 2 * kAhead < count)
    {
        if (wxRichTextObjectList::compatibility_iterator child = paragraphAt(i + 2 * kAhead)->GetChildren().GetFirst())
            Fetch(child.operator->());
    }
    if (i + kAhead < count)
    {
        if (wxRichTextObjectList::compatibility_iterator child = paragraphAt(i + kAhead)->GetChildren().GetFirst())
            FetchObject(child->GetData());
    }
}
}

bool RichTextPane::NumberParagraphsFrom(wxRichTextObjectList::compatibility_iterator node, long& end)
{
    if (GetFocusObject() != &GetBuffer() || !node)
        return false;
    // The paragraphs from the node on may hold the numbers from before the edit, but they still rise
    // from paragraph to paragraph, and the node's start has not moved.
    size_t at = IndexOf(node);
    if (at == m_paragraphs.size())
    {
        IndexParagraphs();
        at = ListedAt(node);
        if (at == m_paragraphs.size())
            return false;
    }

    // The paragraph holding the edit is numbered as the control would; every later one only moves by
    // what its start moved, with its text objects (the panes' paragraphs hold nothing else).
    long start = node->GetData()->GetRange().GetStart();
    m_paragraphs[at]->GetData()->CalculateRange(start, end);
    if (at + 1 == m_paragraphs.size())
        return true;
    const long shift = end + 1 - m_paragraphs[at + 1]->GetData()->GetRange().GetStart();
    if (shift == 0)
    {
        end = m_paragraphs.back()->GetData()->GetRange().GetEnd();
        return true;
    }

    auto moveRange = [shift](wxRichTextRange& range) { range.SetRange(range.GetStart() + shift, range.GetEnd() + shift); };
    for (size_t i = at + 1; i < m_paragraphs.size(); ++i)
    {
        FetchAhead(m_paragraphs, i);
        auto* paragraph = static_cast<wxRichTextCompositeObject*>(m_paragraphs[i]->GetData());
        moveRange(paragraph->GetRange());
        for (wxRichTextObject* child : paragraph->GetChildren())
            moveRange(child->GetRange());
        end = paragraph->GetRange().GetEnd();
    }
    return true;
}

void RichTextPane::MoveParagraphsAfter(wxRichTextObjectList::compatibility_iterator node, int dy)
{
    const size_t at = m_paragraphs.size() == GetBuffer().GetChildren().GetCount() && GetFocusObject() == &GetBuffer()
                          ? ListedAt(node)
                          : m_paragraphs.size();
    auto moveDown = [dy](wxRichTextObject* paragraph) { paragraph->Move(paragraph->GetPosition() + wxPoint(0, dy)); };
    // Paragraphs the list does not say are walked to from the node.
    if (at == m_paragraphs.size())
    {
        for (auto next = node->GetNext(); next; next = next->GetNext())
            moveDown(next->GetData());
        return;
    }
    for (size_t i = at + 1; i < m_paragraphs.size(); ++i)
    {
        FetchAhead(m_paragraphs, i);
        moveDown(m_paragraphs[i]->GetData());
    }
}

void RichTextPane::ParagraphAddedAfter(wxRichTextObjectList::compatibility_iterator node)
{
    auto added = node->GetNext();
    if (!added || m_paragraphs.size() + 1 != GetBuffer().GetChildren().GetCount())
    {
        ForgetParagraphs();
        return;
    }
    const size_t at = ListedAt(node);
    if (at == m_paragraphs.size())
    {
        ForgetParagraphs();
        return;
    }
    m_paragraphs.insert(m_paragraphs.begin() + static_cast<long>(at) + 1, added);
}

size_t RichTextPane::IndexOf(wxRichTextObjectList::compatibility_iterator node)
{
    if (GetFocusObject() != &GetBuffer() || !node)
        return m_paragraphs.size();
    if (m_paragraphs.size() != GetBuffer().GetChildren().GetCount())
        IndexParagraphs();
    return ListedAt(node);
}

size_t RichTextPane::ListedAt(wxRichTextObjectList::compatibility_iterator node) const
{
    const long first = node->GetData()->GetRange().GetStart();
    auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), first,
                               [](long position, wxRichTextObjectList::compatibility_iterator n) {
                                   return position < n->GetData()->GetRange().GetStart();
                               });
    return it != m_paragraphs.begin() && *(it - 1) == node ? static_cast<size_t>(it - m_paragraphs.begin()) - 1
                                                           : m_paragraphs.size();
}

void RichTextPane::ParagraphRemovedAfter(size_t index)
{
    if (index + 1 >= m_paragraphs.size() || m_paragraphs.size() != GetBuffer().GetChildren().GetCount() + 1)
    {
        ForgetParagraphs();
        return;
    }
    m_paragraphs.erase(m_paragraphs.begin() + static_cast<long>(index) + 1);
}

void RichTextPane::PositionCaret(wxRichTextParagraphLayoutBox* container)
{
    if (!GetCaret() || (container && container != &GetBuffer()) || GetFocusObject() != &GetBuffer() ||
        GetBuffer().IsDirty())
    {
        wxRichTextCtrl::PositionCaret(container);
        return;
    }

    // What wxRichTextCtrl::PositionCaret and GetCaretPositionForIndex do (LibraryInternals.h, 5), with
    // the paragraph found by halving: paragraphs' ranges do not overlap, so the one that holds the
    // position is the only one whose FindPosition answers, and a position no paragraph holds has no
    // place.
    const long position = GetCaretPosition();
    wxPoint point;
    int height = 0;
    if (!CaretPlace(position, false, point, height))
        return;
    wxRect caretRect(point, wxSize(wxRICHTEXT_DEFAULT_CARET_WIDTH, height));
#if !wxRICHTEXT_USE_OWN_CARET
    caretRect = GetScaledRect(caretRect);
#endif

    const int topMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetTopMargin());
    const int bottomMargin = static_cast<int>(0.5 + GetScale() * GetBuffer().GetBottomMargin());
    wxSize size = caretRect.GetSize();
    wxPoint pt = GetPhysicalPoint(caretRect.GetPosition());
    m_placedCaret = PlacedCaret{position, GetLastPosition(), GetViewStart().y,
                                pt.y >= 0 && pt.y + size.y <= GetClientSize().y};
    wxCaret* caret = GetCaret();
    if (caret->GetPosition() == pt && caret->GetSize() == size)
        return;
    caret->Hide();
    if (caret->GetSize() != size)
        caret->SetSize(size);
    // The caret is kept out of the margins, as the control keeps it.
    const int clientHeight = GetClientSize().y;
    if (pt.y + size.y <= topMargin || pt.y >= clientHeight - bottomMargin)
    {
        pt = wxPoint(-200, -200);
    }
    else if (pt.y < topMargin && pt.y + size.y > topMargin)
    {
        size.y -= topMargin - pt.y;
        if (size.y > 0)
        {
            pt.y = topMargin;
            caret->SetSize(size);
        }
    }
    else if (pt.y < clientHeight - bottomMargin && pt.y + size.y > clientHeight - bottomMargin)
    {
        size.y = clientHeight - bottomMargin - pt.y;
        caret->SetSize(size);
    }
    caret->Move(pt);
    caret->Show();
}
