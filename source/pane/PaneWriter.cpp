// Pane writes and removals in one batch, keeping every text object of a pane short and every long
// paragraph quick to lay out.
#include "PaneWriter.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

#include <wx/dcclient.h>

#include "LibraryInternals.h"
#include "Pane.h"
#include "PaneParagraph.h"
#include "Platform.h"
#include "RichTextPane.h"

namespace
{
// The invisible mark that tells neighbouring text objects apart. The control merges neighbours whose
// attributes and properties are equal, so two neighbours that must stay apart get different marks;
// properties change neither the look of the text nor what GetStyle reports.
const wxString& MarkName()
{
    static const wxString name(wxS("tabloom-piece"));
    return name;
}

// How much text goes to the control in one piece.
constexpr size_t kWriteBatchLength = 65536;

bool IsLowSurrogate(const wxUniChar& ch)
{
    return ch.GetValue() >= 0xDC00 && ch.GetValue() < 0xE000;
}

int MarkOf(const wxRichTextObject* object)
{
    const wxRichTextProperties& properties = object->GetProperties();
    return properties.HasProperty(MarkName()) ? static_cast<int>(properties.GetPropertyLong(MarkName())) : 0;
}

void SetMark(wxRichTextObject* object, int mark)
{
    if (MarkOf(object) == mark)
        return;
    if (mark == 0)
        object->GetProperties().Remove(MarkName());
    else
        object->GetProperties().SetProperty(MarkName(), static_cast<long>(mark));
}

// Three marks always leave one that differs from both neighbours.
int ChooseMark(int current, int notThis, int norThis)
{
    if (current != notThis && current != norThis)
        return current;
    for (int mark = 0;; ++mark)
        if (mark != notThis && mark != norThis)
            return mark;
}

size_t ObjectLength(const wxRichTextPlainText* object)
{
    return object->GetText().length();
}

bool SameLook(const wxRichTextPlainText* a, const wxRichTextPlainText* b)
{
    return wxTextAttrEq(a->GetAttributes(), b->GetAttributes());
}

// What the control's Defragment decides for two neighbours (LibraryInternals.h, 9).
bool Merge(const wxRichTextPlainText* a, const wxRichTextPlainText* b)
{
    return !a->IsEmpty() && SameLook(a, b) && a->GetProperties() == b->GetProperties();
}

// Cuts every text object longer than the limit into objects of the limit, returning the paragraph's
// text objects in order; `fresh` marks the ones that were cut.
std::vector<wxRichTextPlainText*> CutLongObjects(wxRichTextParagraph* paragraph, std::vector<bool>& fresh)
{
    std::vector<wxRichTextPlainText*> objects;
    fresh.clear();
    wxRichTextObjectList& children = paragraph->GetChildren();
    for (auto node = children.GetFirst(); node; node = node->GetNext())
    {
        auto* object = wxDynamicCast(node->GetData(), wxRichTextPlainText);
        if (!object)
            return {};
        objects.push_back(object);
        fresh.push_back(false);
        if (ObjectLength(object) <= kPaneTextObjectLength)
            continue;

        fresh.back() = true;
        const wxString text = object->GetText();
        // Where strings are UTF-16, a surrogate pair stays in one object, to be measured as one character.
        auto cutAfter = [&](size_t at) {
            const size_t end = std::min(at + kPaneTextObjectLength, text.length());
            return end < text.length() && IsLowSurrogate(text[end]) ? end - 1 : end;
        };
        size_t at = cutAfter(0);
        object->SetText(text.Left(at));
        while (at < text.length())
        {
            const size_t end = cutAfter(at);
            auto* part = new wxRichTextPlainText(text.Mid(at, end - at));
            at = end;
            part->SetAttributes(object->GetAttributes());
            part->SetProperties(object->GetProperties());
            part->SetParent(paragraph);
            node = node->GetNext() ? children.Insert(node->GetNext(), part) : children.Append(part);
            objects.push_back(part);
            fresh.push_back(true);
        }
    }
    return objects;
}

// Gives the objects in [first, last] marks so that each joins its same-looking left neighbour while
// the two together stay within the limit, and otherwise stays apart from it; the objects outside keep
// theirs, except that the one after the range is re-marked if it would grow too long by merging.
void MarkObjects(const std::vector<wxRichTextPlainText*>& objects, size_t first, size_t last)
{
    const wxRichTextPlainText* run = nullptr;
    size_t runLength = 0;
    if (first > 0)
    {
        size_t start = first - 1;
        while (start > 0 && Merge(objects[start - 1], objects[start]))
            --start;
        for (size_t i = start; i < first; ++i)
            runLength += ObjectLength(objects[i]);
        run = objects[first - 1];
        if (run->IsEmpty())
            run = nullptr;
    }

    for (size_t i = first; i <= last; ++i)
    {
        wxRichTextPlainText* object = objects[i];
        // An empty object goes at the next layout; it joins nothing.
        if (object->IsEmpty())
            continue;
        const bool sameLook = run && SameLook(run, object);
        if (sameLook && runLength + ObjectLength(object) <= kPaneTextObjectLength)
        {
            SetMark(object, MarkOf(run));
            runLength += ObjectLength(object);
        }
        else
        {
            const int notThis = sameLook ? MarkOf(run) : -1;
            SetMark(object, ChooseMark(MarkOf(object), notThis, -1));
            runLength = ObjectLength(object);
        }
        run = object;
    }

    size_t next = last + 1;
    while (next < objects.size() && objects[next]->IsEmpty())
        ++next;
    if (!run || next >= objects.size() || !Merge(run, objects[next]))
        return;
    size_t rightLength = ObjectLength(objects[next]);
    for (size_t i = next + 1; i < objects.size() && Merge(objects[i - 1], objects[i]); ++i)
        rightLength += ObjectLength(objects[i]);
    if (runLength + rightLength <= kPaneTextObjectLength)
        return;
    const int after = next + 1 < objects.size() && SameLook(objects[next], objects[next + 1])
                          ? MarkOf(objects[next + 1])
                          : -1;
    SetMark(objects[next], ChooseMark(MarkOf(objects[next]), MarkOf(run), after));
}

// The node of the pane's paragraph that holds `position`: found by halving, or by the control's own
// walk through the paragraphs where the halving does not answer.
wxRichTextObjectList::compatibility_iterator ParagraphHolding(RichTextPane& pane, long position)
{
    if (auto node = pane.ParagraphNodeAt(position))
        return node;
    wxRichTextParagraphLayoutBox* box = pane.GetFocusObject();
    wxRichTextParagraph* paragraph = box->GetParagraphAtPosition(position);
    if (!paragraph)
        return {};
    return box->GetChildren().Find(paragraph);
}

// Puts a paragraph's children into a PaneParagraph that takes its place at `node`.
void AdoptParagraph(wxRichTextObjectList::compatibility_iterator node, wxRichTextParagraph* paragraph)
{
    auto* adopted = new PaneParagraph;
    adopted->SetParent(paragraph->GetParent());
    adopted->SetAttributes(paragraph->GetAttributes());
    adopted->SetProperties(paragraph->GetProperties());
    adopted->SetRange(paragraph->GetRange());
    wxRichTextObjectList& children = paragraph->GetChildren();
    for (wxRichTextObject* child : children)
    {
        child->SetParent(adopted);
        adopted->GetChildren().Append(child);
    }
    children.Clear();
    node->SetData(adopted);
    paragraph->Dereference();
    adopted->Invalidate(wxRICHTEXT_ALL);
}

// Makes the paragraphs around positions [from, to] of the pane PaneParagraphs, and brings the long
// ones back to short text objects.
void KeepObjectsShort(RichTextPane& pane, long from, long to)
{
    auto node = ParagraphHolding(pane, std::max(0L, from - 1));
    if (!node)
        return;
    wxRichTextParagraph* paragraph = nullptr;
    std::vector<std::pair<wxRichTextParagraph*, std::pair<wxRichTextPlainText*, wxRichTextPlainText*>>> cut;
    for (; node; node = node->GetNext())
    {
        paragraph = wxDynamicCast(node->GetData(), wxRichTextParagraph);
        if (!paragraph)
            break;
        const wxRichTextRange range = paragraph->GetRange();
        // The paragraph after the insertion point as well: a write that ends with a line end leaves
        // the insertion point before the paragraph it made.
        if (range.GetStart() > to + 1)
            break;
        // PaneParagraph has no class information of its own, so that the control treats it as any
        // paragraph; only C++ can tell it apart.
        if (!dynamic_cast<PaneParagraph*>(paragraph))
            AdoptParagraph(node, paragraph);
        paragraph = static_cast<wxRichTextParagraph*>(node->GetData());
        // A paragraph no longer than the limit cannot hold a text object past it.
        if (range.GetLength() - 1 <= static_cast<long>(kPaneTextObjectLength))
            continue;

        std::vector<bool> fresh;
        const std::vector<wxRichTextPlainText*> objects = CutLongObjects(paragraph, fresh);
        if (objects.empty())
            continue;
        // The objects that the edit touched and every object just cut, with their neighbours.
        size_t first = objects.size(), last = 0;
        long position = range.GetStart();
        for (size_t i = 0; i < objects.size(); ++i)
        {
            const long length = static_cast<long>(ObjectLength(objects[i]));
            if (fresh[i] || (position + length - 1 >= from - 1 && position <= to))
            {
                first = std::min(first, i);
                last = std::max(last, i);
            }
            position += length;
        }
        if (first < objects.size())
            MarkObjects(objects, first > 0 ? first - 1 : 0, std::min(last + 1, objects.size() - 1));
        // The first and the last object just made or shortened.
        const auto firstFresh = std::find(fresh.begin(), fresh.end(), true);
        if (firstFresh != fresh.end())
        {
            const size_t lastFresh = fresh.size() - 1 - (std::find(fresh.rbegin(), fresh.rend(), true) - fresh.rbegin());
            cut.push_back({paragraph, {objects[firstFresh - fresh.begin()], objects[lastFresh]}});
        }
    }
    if (cut.empty())
        return;
    // Cutting moves no position: only the cut paragraphs' objects need their ranges, and the
    // control's UpdateRanges would number every object of the pane.
    for (const auto& made : cut)
    {
        long end = 0;
        made.first->CalculateRange(made.first->GetRange().GetStart(), end);
    }
    // The objects just made or shortened are measured anew: a new object may sit where one removed
    // since the last layout did, with a text as long.
    for (const auto& made : cut)
        made.first->Invalidate(
            wxRichTextRange(made.second.first->GetRange().GetStart(), made.second.second->GetRange().GetEnd()));
}

// Edits up to this long, without line ends, are laid out and repainted only where they change the
// pane. Freeze and Thaw, which batches need, repaint the whole pane: for a typed key in a long text
// that was most of the key's time.
constexpr size_t kSmallEditLength = 256;

bool IsSmallEdit(RichTextPane& pane, const wxString& text)
{
    return !pane.IsFrozen() && text.length() <= kSmallEditLength && text.find_first_of(wxS("\r\n")) == wxString::npos;
}

// Numbers the positions of the paragraph at `node` and of every paragraph after it anew, as the
// control's UpdateRanges would, leaving the paragraphs before it alone: they did not move.
void NumberFrom(RichTextPane& pane, wxRichTextObjectList::compatibility_iterator node)
{
    long end = 0;
    if (!pane.NumberParagraphsFrom(node, end))
    {
        long start = node->GetData()->GetRange().GetStart();
        end = start - 1;
        for (; node; node = node->GetNext())
        {
            node->GetData()->CalculateRange(start, end);
            start = end + 1;
        }
    }
    wxRichTextParagraphLayoutBox* box = pane.GetFocusObject();
    box->SetOwnRange(wxRichTextRange(0, end));
}

// What an edit's invalidation wipes and a layout of one paragraph needs back (LibraryInternals.h, 8):
// invalidating an object forgets its sizes, and the control's edits invalidate the edited paragraph,
// the ends of its neighbours and the pane as a whole.
struct SizesBefore
{
    struct Sizes
    {
        wxRichTextObject* object = nullptr;
        wxSize size, minSize, maxSize;
    };
    wxRichTextObjectList::compatibility_iterator node;
    Sizes box, previous, paragraph, next;
    // Where the paragraphs the edit changed ended, when that is not the paragraph's own bottom: a
    // removed line end joins the next paragraph to it.
    int bottom = -1;
};

SizesBefore::Sizes SizesOf(wxRichTextObject* object)
{
    if (!object)
        return {};
    return {object, object->GetCachedSize(), object->GetMinSize(), object->GetMaxSize()};
}

void RestoreSizes(const SizesBefore::Sizes& sizes)
{
    if (!sizes.object)
        return;
    sizes.object->SetCachedSize(sizes.size);
    sizes.object->SetMinSize(sizes.minSize);
    sizes.object->SetMaxSize(sizes.maxSize);
}

// The sizes around the paragraph that holds `position`, taken before an edit there; none when the
// pane waits to be laid out anyway.
SizesBefore TakeSizes(RichTextPane& pane, long position)
{
    SizesBefore before;
    if (pane.GetBuffer().IsDirty() || pane.GetFocusObject() != &pane.GetBuffer())
        return before;
    before.node = ParagraphHolding(pane, position);
    if (!before.node)
        return before;
    before.box = SizesOf(&pane.GetBuffer());
    before.paragraph = SizesOf(before.node->GetData());
    if (auto previous = before.node->GetPrevious())
        before.previous = SizesOf(previous->GetData());
    if (auto next = before.node->GetNext())
        before.next = SizesOf(next->GetData());
    return before;
}

// The paragraphs the edit made of the one at `node` it changed (an inserted line end splits it in
// two), and the node of the last of them; false where they are not all the panes' own.
bool ParagraphsOfEdit(wxRichTextObjectList::compatibility_iterator node, int made,
                      std::vector<PaneParagraph*>& paragraphs, wxRichTextObjectList::compatibility_iterator& last)
{
    last = node;
    for (auto at = node; at && static_cast<int>(paragraphs.size()) < made; at = at->GetNext())
    {
        auto* paragraph = dynamic_cast<PaneParagraph*>(at->GetData());
        if (!paragraph)
            return false;
        paragraphs.push_back(paragraph);
        last = at;
    }
    return static_cast<int>(paragraphs.size()) == made;
}

// What wxRichTextCtrl::LayoutContent and wxRichTextParagraphLayoutBox::Layout (wxWidgets 3.2) hand a
// paragraph whose layout an edit invalidated (LibraryInternals.h, 8): the device, the space and the
// box's look, and the box's margins.
struct LayoutPlace
{
    explicit LayoutPlace(RichTextPane& pane)
        : availableSpace(pane.GetUnscaledSize(pane.GetClientSize())), dc(&pane), context(&pane.GetBuffer()),
          attr(pane.GetBuffer().GetAttributes())
    {
        wxRichTextBuffer& buffer = pane.GetBuffer();
        if (availableSpace.width == 0)
            availableSpace.width = 10;
        if (availableSpace.height == 0)
            availableSpace.height = 10;
        pane.PrepareDC(dc);
        dc.SetFont(pane.GetFont());
        dc.SetUserScale(pane.GetScale(), pane.GetScale());
        buffer.AdjustAttributes(attr, context);
        space = buffer.GetAvailableContentArea(dc, context, availableSpace);
        attr.GetTextBoxAttr().GetWidth().SetValue(availableSpace.GetWidth(), wxTEXT_ATTR_UNITS_PIXELS);
        int topMargin = 0, bottomMargin = 0;
        wxRichTextObject::GetTotalMargin(dc, &buffer, attr, leftMargin, rightMargin, topMargin, bottomMargin);
    }

    wxRect availableSpace;
    wxClientDC dc;
    wxRichTextDrawingContext context;
    wxRichTextAttr attr;
    wxRect space;  // its top where the next paragraph goes
    int leftMargin = 0, rightMargin = 0;
};

// Lays the edited paragraphs out one below the other from the place's top, which follows them down;
// gives the widest of them.
int LayOutParagraphs(RichTextPane& pane, const std::vector<PaneParagraph*>& paragraphs, const wxRichTextRange& edited,
                     LayoutPlace& place)
{
    // Lines are wrapped anew down to a screen below the pane's bottom, which an edit above can pull
    // into view; the rest waits for a pause in the typing.
    const int eagerBottom =
        pane.GetUnscaledPoint(pane.GetFirstVisiblePoint()).y + 2 * pane.GetUnscaledSize(pane.GetClientSize()).y;
    int newWidth = 0;
    for (PaneParagraph* paragraph : paragraphs)
    {
        // The edit's text joins its neighbours, as the control's layout would have it first.
        paragraph->Defragment(place.context, wxRichTextRange(edited.GetStart() - 1, edited.GetEnd() + 1));
        long end = 0;
        paragraph->CalculateRange(paragraph->GetRange().GetStart(), end);
        paragraph->LayOutNoFurtherThan(eagerBottom);
        paragraph->LayoutToBestSize(place.dc, place.context, &pane.GetBuffer(), place.attr, paragraph->GetAttributes(),
                                    place.space, place.availableSpace, wxRICHTEXT_VARIABLE_HEIGHT);
        if (paragraph->StaleLinesStart() >= 0)
            pane.StaleLinesLeft();
        place.space.y = paragraph->GetPosition().y + paragraph->GetCachedSize().y;
        newWidth = std::max(newWidth, paragraph->GetCachedSize().x);
    }
    return newWidth;
}

// What the control's layout leaves after laying the edited paragraphs out: the later paragraphs and
// the box moved by `shift`, nothing left to lay out (the edit invalidated these paragraphs and, at
// their edges, their neighbours' ends, and nothing else), and the scroll bars set up.
void EndLayOutOfEdit(RichTextPane& pane, const std::vector<PaneParagraph*>& paragraphs,
                     wxRichTextObjectList::compatibility_iterator first,
                     wxRichTextObjectList::compatibility_iterator last, int shift)
{
    wxRichTextBuffer& buffer = pane.GetBuffer();
    if (shift != 0)
    {
        pane.MoveParagraphsAfter(last, shift);
        buffer.SetCachedSize(buffer.GetCachedSize() + wxSize(0, shift));
        buffer.SetMaxSize(buffer.GetMaxSize() + wxSize(0, shift));
        buffer.SetMinSize(buffer.GetMinSize() + wxSize(0, shift));
    }
    for (PaneParagraph* paragraph : paragraphs)
        paragraph->Invalidate(wxRICHTEXT_NONE);
    if (auto previous = first->GetPrevious())
        previous->GetData()->Invalidate(wxRICHTEXT_NONE);
    if (auto next = last->GetNext())
        next->GetData()->Invalidate(wxRICHTEXT_NONE);
    // The control's layout of a pane ends by clearing the range it found to lay out; nothing else
    // clears it (invalidating "nothing" widens it instead).
    LibraryInternals::MarkLaidOut(buffer);
    // As the control's own layout does: wxMSW also keeps the view within the text there.
    if (!pane.IsFrozen())
        pane.SetupScrollbars();
}

// Lays out only the paragraph at `node`, which an edit inside it changed (and the `made` - 1 after it
// that a line end split from it), with what the control's own layout of the whole pane would give it,
// and moves the paragraphs after them by what their bottom moved. The control's layout walks all of
// the pane's paragraphs several times over, on every edit.
// False, with nothing done, where the pane needs its own layout: something else waits to be laid out,
// or the edit changes more than this paragraph's lines and the paragraphs' places.
// When it returns true, `changedBottom` holds the bottom of what the edit may have changed on the
// screen: the edited paragraphs' bottom when the later ones stay where they were, or INT_MAX; when it
// returns false, `changedBottom` is left as it was.
bool LayOutEditedParagraph(RichTextPane& pane, const SizesBefore& before, const wxRichTextRange& edited,
                           int made, int& changedBottom)
{
    const auto node = before.node;
    wxRichTextBuffer& buffer = pane.GetBuffer();
    if (pane.GetFocusObject() != &buffer || buffer.GetFloatingObjectCount() > 0 || buffer.GetInvalidRange() != edited)
        return false;
    std::vector<PaneParagraph*> paragraphs;
    wxRichTextObjectList::compatibility_iterator last;
    if (!ParagraphsOfEdit(node, made, paragraphs, last))
        return false;

    LayoutPlace place(pane);
    // The neighbours' text did not change: only their sizes were forgotten, and this paragraph's place
    // is taken from the one before it.
    RestoreSizes(before.previous);
    RestoreSizes(before.next);
    RestoreSizes(before.box);
    if (auto previous = node->GetPrevious())
        place.space.y = previous->GetData()->GetPosition().y + previous->GetData()->GetCachedSize().y;

    const wxSize oldSize = before.paragraph.size;
    const int oldBottom = before.bottom >= 0 ? before.bottom : paragraphs.front()->GetPosition().y + oldSize.y;
    const int contentWidth = before.box.size.x - place.leftMargin - place.rightMargin;
    const int newWidth = LayOutParagraphs(pane, paragraphs, edited, place);
    // The pane is as wide as its widest paragraph: one that grows past it, or was it and shrinks, makes
    // the pane lay itself out.
    if (newWidth > contentWidth || (oldSize.x >= contentWidth && newWidth < oldSize.x))
    {
        buffer.Invalidate(edited);
        return false;
    }

    const int shift = place.space.y - oldBottom;
    changedBottom = shift == 0 ? place.space.y : INT_MAX;
    EndLayOutOfEdit(pane, paragraphs, node, last, shift);
    return true;
}

// Lays the pane out after an edit at `from` made outside the control's own editing, places the caret
// as the control's own edit would, and repaints from the line before the edit's to the bottom of the
// window: lines above cannot change, and the line before only where a word moves back onto it. When
// the edited paragraph keeps its height, the paragraphs below it keep their text and their places, and
// the repaint ends with it: in the middle of a long text that was most of the window, for one line.
// `before` holds the paragraph the edit changed, when it changed only one and nothing else waited to
// be laid out.
void ShowEdit(RichTextPane& pane, long from, long caret, const SizesBefore& before, const wxRichTextRange& edited,
              int made = 1)
{
    pane.SetCaretPosition(caret);
    int changedBottom = INT_MAX;
    if (!before.node || !LayOutEditedParagraph(pane, before, edited, made, changedBottom))
        pane.LayoutContent();

    int top = 0;
    auto near = ParagraphHolding(pane, std::max(0L, from - 1));
    if (const wxRichTextObject* paragraph = near ? near->GetData() : nullptr)
    {
        top = paragraph->GetPosition().y;
        const wxRichTextLineVector& lines = static_cast<const wxRichTextParagraph*>(paragraph)->GetLines();
        const long relative = std::max(0L, from - 1) - paragraph->GetRange().GetStart();
        auto line = std::upper_bound(lines.begin(), lines.end(), relative, [](long at, const wxRichTextLine* l) {
            return at < l->GetRange().GetStart();
        });
        // The line holding the position is the one before `line`; the line before that may change too.
        const long back = line - lines.begin();
        if (back >= 2)
            top += lines[back - 2]->GetPosition().y;
        // In case something is drawn above the line, as the control allows for.
        top -= 4;
    }
    const wxPoint firstVisible = pane.GetUnscaledPoint(pane.GetFirstVisiblePoint());
    const wxSize client = pane.GetUnscaledSize(pane.GetClientSize());
    int bottom = firstVisible.y + client.y;
    // As above the line, in case something is drawn below the paragraph.
    if (changedBottom < INT_MAX - 4)
        bottom = std::min(bottom, changedBottom + 4);
    top = std::max(top, firstVisible.y);
    if (top < bottom)
        pane.RefreshRect(wxRect(pane.GetPhysicalPoint(pane.GetScaledPoint(wxPoint(firstVisible.x, top))),
                                 pane.GetScaledSize(wxSize(client.x, bottom - top))));
    pane.PositionCaret();
}

// Text without line ends written where the character before it has the look that written text gets:
// the control would make the text an object of its own, number every position of the pane anew,
// invalidate every paragraph on the way and join the object to the one before it at the next layout.
// Here it goes straight into that object, and only the positions from its paragraph on are
// numbered (LibraryInternals.h, 9). False, with nothing done, anywhere else.
bool InsertIntoObject(RichTextPane& pane, const SizesBefore& before, long start, const wxString& text)
{
    if (!before.node || !dynamic_cast<PaneParagraph*>(before.node->GetData()))
        return false;
    wxRichTextParagraph* paragraph = static_cast<wxRichTextParagraph*>(before.node->GetData());
    if (start <= paragraph->GetRange().GetStart())
        return false;
    wxRichTextPlainText* object = nullptr;
    for (wxRichTextObject* child : paragraph->GetChildren())
    {
        if (child->GetRange().Contains(start - 1))
        {
            object = wxDynamicCast(child, wxRichTextPlainText);
            break;
        }
    }
    if (!object || !(object->GetAttributes() == pane.GetBuffer().GetDefaultStyle()))
        return false;

    const size_t at = static_cast<size_t>(start - object->GetRange().GetStart());
    wxString joined = object->GetText().Left(at);
    joined += text;
    joined += object->GetText().Mid(at);
    object->SetText(joined);
    NumberFrom(pane, before.node);
    const wxRichTextRange edited(std::max(0L, start - 1), start + static_cast<long>(text.length()) - 1);
    paragraph->Invalidate(edited);
    pane.GetBuffer().DoInvalidate(edited);
    pane.GetBuffer().Modify(true);
    return true;
}

// A short write: what wxRichTextCtrl::WriteText does for text without line ends, with the objects put
// right before the layout.
void WriteSmall(RichTextPane& pane, const wxString& text)
{
    pane.BeginSuppressUndo();
    const long start = pane.GetInsertionPoint();
    // Text without line ends goes into the paragraph that holds the insertion point.
    const SizesBefore before = TakeSizes(pane, start);
    const long end = start + static_cast<long>(text.length());
    // Without the control, the insertion neither lays out nor repaints.
    if (!InsertIntoObject(pane, before, start, text))
        pane.GetFocusObject()->InsertTextWithUndo(&pane.GetBuffer(), start, text, nullptr,
                                                   wxRICHTEXT_INSERT_WITH_PREVIOUS_PARAGRAPH_STYLE);
    KeepObjectsShort(pane, start, end);
    // The insertion invalidates from the character before it to its end.
    ShowEdit(pane, start, end - 1, before, wxRichTextRange(std::max(0L, start - 1), end - 1));
    pane.EndSuppressUndo();
}

// A lone line end, as Enter types: the control splits the paragraph that holds the insertion point,
// and only the two paragraphs it makes are laid out. Written as other text, it went through the
// control's own layout, which walks every paragraph of the pane several times: 70 ms near the start
// of a megabyte.
bool IsLineEnd(RichTextPane& pane, const wxString& text)
{
    return !pane.IsFrozen() && (text == wxS("\n") || text == wxS("\r"));
}

void WriteLineEnd(RichTextPane& pane)
{
    pane.BeginSuppressUndo();
    const long start = pane.GetInsertionPoint();
    const SizesBefore before = TakeSizes(pane, start);
    // What WriteText makes of a lone CR as well.
    pane.GetFocusObject()->InsertTextWithUndo(&pane.GetBuffer(), start, wxS("\n"), nullptr,
                                               wxRICHTEXT_INSERT_WITH_PREVIOUS_PARAGRAPH_STYLE);
    if (before.node)
        pane.ParagraphAddedAfter(before.node);
    else
        pane.ForgetParagraphs();
    KeepObjectsShort(pane, start, start + 1);
    ShowEdit(pane, start, start, before, wxRichTextRange(std::max(0L, start - 1), start), 2);
    pane.EndSuppressUndo();
}

// Where a batch of `batch` characters from `at` ends: see WriteToPane.
size_t BatchEnd(const wxString& text, size_t at, size_t batch)
{
    if (at + batch >= text.length())
        return text.length();
    // The last line end of the batch's second half; a search back to the text's start would read all
    // of a text without line ends for each batch.
    size_t end = at + batch;
    while (end > at + batch / 2 && text[end] != wxS('\n'))
        --end;
    if (text[end] != wxS('\n'))
        end = at + batch;
    auto splits = [&](size_t i) {
        return !(text[i - 1] == wxS('\r') || text[i - 1] == wxS('\n') || IsLowSurrogate(text[i]));
    };
    while (end > at && !splits(end))
        --end;
    return end == at ? text.length() : end;
}
}

bool WriteToPane(wxRichTextCtrl* control, const wxString& text, const std::function<bool(size_t written)>& carryOn)
{
    RichTextPane& pane = PaneOf(control);
    if (text.empty())
        return true;
    // The control keeps a selection on its positions while a write moves the text under it, so the
    // highlight would take in text it never covered.
    if (pane.HasSelection())
        pane.SelectNone();
    // A selection that takes in the final paragraph end, as select all makes, leaves the insertion
    // point past the text, where a write would start a paragraph that nobody typed.
    if (pane.GetInsertionPoint() > pane.GetLastPosition())
        pane.SetCaretPosition(pane.GetLastPosition() - 1);
    if (IsSmallEdit(pane, text))
    {
        WriteSmall(pane, text);
        return true;
    }
    if (IsLineEnd(pane, text))
    {
        WriteLineEnd(pane);
        return true;
    }
    // The panes are never undone, and an undo record of a big load would double its memory.
    pane.BeginSuppressUndo();
    pane.Freeze();
    const long start = pane.GetInsertionPoint();
    // The control builds a write as paragraphs of its own and then copies them into the pane, three
    // times the memory of what it finally holds; written in batches, a big text costs that only per
    // batch. Each batch goes on at the insertion point that the one before left, which is where a
    // single write would have put its text only when the batch does not end with a line end: after
    // one, the control leaves the insertion point before the paragraph it made. So batches end just
    // before a line end, and never inside a CR LF pair or a surrogate pair.
    //
    // Each batch also costs the control a few walks over all of the pane's paragraphs, so a batch is
    // at least a sixteenth of what the pane will hold: the walks then add up to a few times the text,
    // not to its square over the batch length, and a big write into an empty pane does not begin with
    // many small batches.
    const size_t paneLength = static_cast<size_t>(std::max(0L, pane.GetLastPosition()));
    size_t at = 0;
    try
    {
        while (at < text.length())
        {
            const size_t end = BatchEnd(text, at, std::max(kWriteBatchLength, (paneLength + text.length()) / 16));
            pane.WriteText(text.substr(at, end - at));
            at = end;
            if (carryOn && at < text.length() && !carryOn(at))
                break;
        }
    }
    catch (...)
    {
        // Memory ran out on the way: the pane stays frozen, unlaid out, for the caller to take the
        // writing back, as a stopped write leaves it.
        pane.ForgetParagraphs();
        pane.EndSuppressUndo();
        throw;
    }
    pane.ForgetParagraphs();
    KeepObjectsShort(pane, start, pane.GetInsertionPoint());
    pane.ShowScrollBarAhead();
    // Thawing lays the pane out once and repaints it.
    pane.Thaw();
    RepaintFrame(&pane);
    pane.EndSuppressUndo();
    return at == text.length();
}

namespace
{
// What taking back the line end at `position` does to its paragraph, when a paragraph follows.
enum class LineEndTaken
{
    Other,
    JoinsNext,       // the paragraph holds text: the next one joins it
    RemovesEmpty,    // the paragraph is empty and goes; one comes before it
};

// The paragraph at `node` holds `position`.
LineEndTaken TakingLineEnd(wxRichTextObjectList::compatibility_iterator node, long position)
{
    if (!node->GetNext() || node->GetData()->GetRange().GetEnd() != position)
        return LineEndTaken::Other;
    if (node->GetData()->GetRange().GetStart() < position)
        return LineEndTaken::JoinsNext;
    return node->GetPrevious() ? LineEndTaken::RemovesEmpty : LineEndTaken::Other;
}

// What removing positions from to to-1 of the paragraph `before` holds does to its line end. Where
// the removal changes more than that paragraph's text and takes back no line end, `before` lets go
// of the paragraph.
LineEndTaken LineEndTakenByRemoval(SizesBefore& before, long from, long to)
{
    LineEndTaken taken = LineEndTaken::Other;
    if (!before.node)
        return taken;
    // A paragraph left without text keeps an empty object of its look, which only the control's own
    // removal makes.
    const wxRichTextRange paragraph = before.node->GetData()->GetRange();
    if (to - 1 >= paragraph.GetEnd() || (from == paragraph.GetStart() && to == paragraph.GetEnd()))
    {
        if (to == from + 1)
            taken = TakingLineEnd(before.node, from);
        if (taken == LineEndTaken::Other)
            before.node = wxRichTextObjectList::compatibility_iterator();
    }
    return taken;
}
}

void RemoveFromPane(wxRichTextCtrl* control, long from, long to)
{
    RichTextPane& pane = PaneOf(control);
    if (to <= from)
        return;
    // A long removal goes frozen, laid out and repainted once when it is all done.
    const bool small = !pane.IsFrozen() && to - from <= static_cast<long>(kSmallEditLength);
    if (!small)
        pane.Freeze();
    pane.SelectNone();
    // What wxRichTextCtrl::Remove does (LibraryInternals.h, 9), but without its undo record: that is a
    // copy of the whole paragraph the range lies in, which for a long text cost more than the rest of
    // a Backspace.
    wxRichTextParagraphLayoutBox* box = pane.GetFocusObject();
    // A short removal inside one paragraph, its line end kept, changes only that paragraph: it is
    // made there, and the positions after it are numbered anew, rather than walking every paragraph.
    SizesBefore before = small ? TakeSizes(pane, from) : SizesBefore();
    // A line end taken back joins the next paragraph to its own, or takes its own paragraph away when
    // that is empty: the control's removal does either, and then only the paragraph that holds the
    // edit (the joined one, or the one before the empty one) is laid out and the later ones moved.
    // The control's own layout after it walks every paragraph of the pane (75 ms near the start of a
    // megabyte).
    const LineEndTaken taken = LineEndTakenByRemoval(before, from, to);
    const wxRichTextRange edited(std::max(0L, from - 1), from);
    if (taken == LineEndTaken::RemovesEmpty)
        before = TakeSizes(pane, from - 1);
    if (taken != LineEndTaken::Other && before.node && before.node->GetNext())
    {
        // The paragraph after the one that stays goes; the one after that keeps its sizes.
        wxRichTextObject* gone = before.node->GetNext()->GetData();
        before.bottom = gone->GetPosition().y + gone->GetCachedSize().y;
        before.next = SizesBefore::Sizes();
        const size_t at = pane.IndexOf(before.node);
        box->DeleteRange(wxRichTextRange(from, from));
        pane.ParagraphRemovedAfter(at);
        NumberFrom(pane, before.node);
        before.node->GetData()->Invalidate(edited);
        pane.GetBuffer().DoInvalidate(edited);
    }
    else if (before.node)
    {
        before.node->GetData()->DeleteRange(wxRichTextRange(from, to - 1));
        NumberFrom(pane, before.node);
        before.node->GetData()->Invalidate(wxRichTextRange(from, from));
        pane.GetBuffer().DoInvalidate(edited);
    }
    else
    {
        box->DeleteRange(wxRichTextRange(from, to - 1));
        box->UpdateRanges();
        box->InvalidateHierarchy(wxRichTextRange(from, from));
        pane.ForgetParagraphs();
    }
    long caret = from - 1;
    if (caret >= box->GetOwnRange().GetEnd())
        --caret;
    pane.GetBuffer().Modify(true);
    KeepObjectsShort(pane, from, from);
    if (small)
    {
        ShowEdit(pane, from, caret, before, edited);
        return;
    }
    pane.SetCaretPosition(caret);
    pane.Thaw();
    RepaintFrame(&pane);
}

void ShowInsertionPoints(std::initializer_list<wxRichTextCtrl*> panes)
{
    for (wxRichTextCtrl* pane : panes)
        PaneOf(pane).ShowInsertionPointIfHidden();
}

void SetWritePosition(wxRichTextCtrl* control, long position)
{
    RichTextPane& pane = PaneOf(control);
    if (pane.GetInsertionPoint() != position)
        pane.SetCaretPosition(position - 1);
}
