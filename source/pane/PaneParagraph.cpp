// Line layout of a pane's paragraphs over remembered text measurements.
#include "PaneParagraph.h"

#include "CharacterWidths.h"

#include <algorithm>

#include <wx/dc.h>
#include <wx/time.h>

namespace
{
// What a font measures on a device. Each is a Pango layout of its own, and every paragraph asks at
// least one: with tens of thousands of paragraphs that was a tenth of a load.
struct FontMetrics
{
    int charHeight = 0;
    int charWidth = 0;
    int descentOfX = 0;
};

const FontMetrics& MetricsOf(wxDC& dc, const wxFont& font)
{
    static wxFont lastFont;
    static double lastScale = 0.0;
    static FontMetrics metrics;
    double scale = 1.0, unusedScale = 1.0;
    dc.GetUserScale(&scale, &unusedScale);
    if (scale != lastScale || !CharacterWidths::SameFont(font, lastFont))
    {
        dc.SetFont(font);
        metrics.charHeight = dc.GetCharHeight();
        metrics.charWidth = dc.GetCharWidth();
        wxCoord width = 0, height = 0, descent = 0;
        dc.GetTextExtent(wxS("X"), &width, &height, &descent);
        metrics.descentOfX = static_cast<int>(descent);
        lastFont = font;
        lastScale = scale;
    }
    return metrics;
}

// The buffer's font for a look, as its font table gives it. The table makes a text key of the look
// with wxString::Format on every question, asked once or twice per paragraph: a tenth of a load's
// layout. Its answer depends only on the look and the buffer's font scale, so the last one is kept.
wxFont FontFor(wxRichTextBuffer* buffer, const wxRichTextAttr& attr)
{
    struct Key
    {
        double scale = 0.0;
        int size = 0;
        bool pixels = false;
        wxFontStyle style = wxFONTSTYLE_NORMAL;
        wxFontWeight weight = wxFONTWEIGHT_NORMAL;
        bool underlined = false;
        bool struck = false;
        wxFontEncoding encoding = wxFONTENCODING_DEFAULT;
        wxString face;
    };
    static Key last;
    static wxFont font;
    const bool pixels = attr.HasFontPixelSize() && !attr.HasFontPointSize();
    if (!font.IsOk() || last.scale != buffer->GetFontScale() || last.size != attr.GetFontSize() ||
        last.pixels != pixels || last.style != attr.GetFontStyle() || last.weight != attr.GetFontWeight() ||
        last.underlined != attr.GetFontUnderlined() || last.struck != attr.GetFontStrikethrough() ||
        last.encoding != attr.GetFontEncoding() || last.face != attr.GetFontFaceName())
    {
        font = buffer->GetFontTable().FindFont(attr);
        last = {buffer->GetFontScale(), attr.GetFontSize(), pixels, attr.GetFontStyle(), attr.GetFontWeight(),
                attr.GetFontUnderlined(), attr.GetFontStrikethrough(), attr.GetFontEncoding(), attr.GetFontFaceName()};
    }
    return font;
}

// Below the screen, an edit moves up to this many old lines one by one; more become one line.
constexpr size_t kLinesMovedOneByOne = 256;

// Text effects that change what a text object measures.
constexpr int kMeasuredEffects = wxTEXT_ATTR_EFFECT_CAPITALS | wxTEXT_ATTR_EFFECT_SMALL_CAPITALS |
                                 wxTEXT_ATTR_EFFECT_SUPERSCRIPT | wxTEXT_ATTR_EFFECT_SUBSCRIPT;
}

bool PaneParagraph::Layout(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, const wxRect& parentRect,
                           int style)
{
    m_piecesCurrent = false;
    const int eagerBottom = m_eagerBottom;
    m_eagerBottom = -1;
    if (rect.width <= 0 || !CanLayOutQuickly())
    {
        m_lineRecords.clear();
        m_staleFrom = -1;
        return wxRichTextParagraph::Layout(dc, context, rect, parentRect, style);
    }

    // The library sets the position first: a tab's width depends on where its object starts.
    SetPosition(rect.GetPosition());
    if (!MeasurePieces(dc, context, rect, parentRect))
    {
        m_lineRecords.clear();
        m_staleFrom = -1;
        return wxRichTextParagraph::Layout(dc, context, rect, parentRect, style);
    }

    LayOutQuickly(dc, context, rect, eagerBottom);
    m_piecesStart = GetRange().GetStart();
    m_piecesCurrent = true;
    ++m_quickLayouts;
    return true;
}

PaneParagraph::~PaneParagraph()
{
    for (wxRichTextLine* line : m_spareLines)
        delete line;
}

// The line at `index` for a layout to fill in, as AllocateLine gives it, a spare one before a new one.
wxRichTextLine* PaneParagraph::LineAt(int index)
{
    if (static_cast<size_t>(index) >= m_cachedLines.size() && !m_spareLines.empty())
    {
        wxRichTextLine* line = m_spareLines.back();
        m_spareLines.pop_back();
        line->Init(this);
        m_cachedLines.push_back(line);
        return line;
    }
    return AllocateLine(index);
}

// What ClearUnusedLines does, keeping the lines for later.
void PaneParagraph::KeepLines(size_t count)
{
    if (m_cachedLines.size() <= count)
        return;
    m_spareLines.insert(m_spareLines.end(), m_cachedLines.begin() + count, m_cachedLines.end());
    m_cachedLines.erase(m_cachedLines.begin() + count, m_cachedLines.end());
}

void PaneParagraph::Invalidate(const wxRichTextRange& invalidRange)
{
    // Invalidating nothing is asked of every object of the buffer after each layout; text objects do
    // nothing with it, and the walk through thousands of them cost more than the layout itself.
    if (invalidRange == wxRICHTEXT_NONE && m_piecesCurrent)
        return;
    if (invalidRange != wxRICHTEXT_NONE)
        m_piecesCurrent = false;
    // An edit invalidates the range it changed, so the text of the objects there may be new; the
    // whole paragraph is invalidated for a new width or a new look, which leaves the texts as they
    // were measured.
    if (invalidRange == wxRICHTEXT_ALL)
        m_checkLooks = true;
    else if (invalidRange != wxRICHTEXT_NONE && !m_measures.empty())
    {
        for (wxRichTextObject* child : m_children)
        {
            if (child->GetRange().IsOutside(invalidRange))
                continue;
            // Marked rather than dropped: the last layout's pieces still point at it.
            auto found = m_measures.find(child);
            if (found != m_measures.end())
                found->second.length = kChanged;
        }
    }
    wxRichTextParagraph::Invalidate(invalidRange);
}

bool PaneParagraph::LayoutToBestSize(wxDC& dc, wxRichTextDrawingContext& context, wxRichTextBuffer* buffer,
                                     const wxRichTextAttr& parentAttr, const wxRichTextAttr& attr,
                                     const wxRect& availableParentSpace, const wxRect& availableContainerSpace,
                                     int style)
{
    if (!attr.GetTextBoxAttr().IsDefault())
        return wxRichTextParagraph::LayoutToBestSize(dc, context, buffer, parentAttr, attr, availableParentSpace,
                                                     availableContainerSpace, style);
    // Without box attributes the space is the parent's as it is. The library would lay a paragraph out
    // a second time at the width of its widest line when that is narrower than the space; its text
    // then fits on one line as before, so the second layout changes nothing and is left out.
    return Layout(dc, context, availableParentSpace, availableContainerSpace, style);
}

long PaneParagraph::StaleLinesStart() const
{
    if (m_staleFrom < 0 || !LinesAreOwn() || static_cast<size_t>(m_staleFrom) >= m_cachedLines.size())
        return -1;
    return GetRange().GetStart() + m_cachedLines[m_staleFrom]->GetRange().GetStart();
}

// The line that stands for the lines left unwrapped, where there is one: always the last line.
const wxRichTextLine* PaneParagraph::Lump() const
{
    return LinesAreOwn() && m_lineRecords.back().lump ? m_cachedLines.back() : nullptr;
}

int PaneParagraph::HitTest(wxDC& dc, wxRichTextDrawingContext& context, const wxPoint& pt, long& textPosition,
                           wxRichTextObject** obj, wxRichTextObject** contextObj, int flags)
{
    // The library would measure every character the lump stands for to find one; any point in it
    // is taken as its start, which is off the screen anyway until the lines are laid out.
    const wxRichTextLine* lump = Lump();
    if (!lump || pt.y < GetPosition().y + lump->GetPosition().y || !IsShown())
        return wxRichTextParagraph::HitTest(dc, context, pt, textPosition, obj, contextObj, flags);
    textPosition = lump->GetAbsoluteRange().GetStart();
    *obj = FindObjectAtPosition(textPosition);
    *contextObj = GetContainer();
    return wxRICHTEXT_HITTEST_BEFORE | wxRICHTEXT_HITTEST_OUTSIDE;
}

// Lines made by this class's layout follow each other down the page, in text order.
bool PaneParagraph::LinesAreOwn() const
{
    return !m_cachedLines.empty() && m_lineRecords.size() == m_cachedLines.size();
}

bool PaneParagraph::Draw(wxDC& dc, wxRichTextDrawingContext& context, const wxRichTextRange& range,
                         const wxRichTextSelection& selection, const wxRect& rect, int descent, int style)
{
    // A bullet is drawn beside the first line, which the library finds in the list of lines.
    if (!LinesAreOwn() || !m_piecesCurrent || (style & wxRICHTEXT_DRAW_IGNORE_CACHE) ||
        GetCombinedAttributes().GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE)
        return wxRichTextParagraph::Draw(dc, context, range, selection, rect, descent, style);
    if (!IsShown())
        return true;

    wxRichTextAttr attr = GetCombinedAttributes();
    AdjustAttributes(attr, context);
    // Finding the box costs wxGTK a round trip to the X server, for a box with nothing to draw.
    if (!attr.GetTextBoxAttr().IsDefault() || attr.HasBackgroundColour())
        DrawBoxAttributes(dc, GetBuffer(), attr, GetRect(), 0);

    // The library draws as this does, but walks every line, and for each line every object from the
    // paragraph's first, measuring each again: with thousands of objects a repaint for the caret's
    // blink took tens of milliseconds. Here the lines and objects in the area to draw are found by
    // halving, objects before it are passed by their remembered widths where they lie whole on the
    // line, and objects beyond it are not looked at.
    const int top = rect.y - GetPosition().y;
    const int bottom = rect.y + rect.height - GetPosition().y;
    auto first = std::lower_bound(m_cachedLines.begin(), m_cachedLines.end(), top, [](const wxRichTextLine* line, int y) {
        return line->GetPosition().y + line->GetSize().y < y;
    });
    auto last = std::upper_bound(first, m_cachedLines.end(), bottom,
                                 [](int y, const wxRichTextLine* line) { return y < line->GetPosition().y; });

    // Glyphs may reach a little past their objects' advance widths.
    const int slack = 32;
    const long shift = GetRange().GetStart() - m_piecesStart;
    // The layout measures a tab from where it stands in the unbroken paragraph, the drawing from where
    // it stands on its line, up to the next tab stop: a line that holds one may be drawn wider than
    // it was laid out, on every platform.
    auto holdsTab = [&](const wxRichTextRange& lineRange) {
        for (size_t i = PieceAt(lineRange.GetStart() - shift, 0);
             i < m_pieces.size() && m_pieces[i].start + shift <= lineRange.GetEnd(); ++i)
        {
            if (m_pieces[i].measure->hasTab)
                return true;
        }
        return false;
    };
    // The width of an object's part on a line, which the library's drawing has the device measure as
    // a text of its own: summed from the font's character widths where they hold, as the layout's are.
    std::vector<int> partExtents;
    auto partWidth = [&](const Piece& piece, const wxRichTextRange& part, const wxPoint& at) {
        if (piece.measure->effects == 0)
        {
            const long from = part.GetStart() - piece.object->GetRange().GetStart();
            int height = 0, partDescent = 0;
            if (CharacterWidths::Extents(dc, piece.measure->font, piece.object->GetText().Mid(from, part.GetLength()),
                                         partExtents, height, partDescent) &&
                !partExtents.empty())
                return partExtents.back();
        }
        wxSize size;
        int partDescent = 0;
        piece.object->GetRangeSize(part, size, partDescent, dc, context, wxRICHTEXT_UNFORMATTED, at);
        return size.x;
    };
    for (auto it = first; it != last; ++it)
    {
        const wxRichTextLine* line = *it;
        // Lines are laid out before they are scrolled into view; a lump is never drawn.
        if (line == Lump())
            continue;
        const wxRichTextRange lineRange = line->GetAbsoluteRange();
        if (lineRange.IsOutside(range))
            continue;
        wxPoint objectPosition = line->GetPosition() + GetPosition();
        if (objectPosition.x + line->GetSize().x + slack < rect.x && !holdsTab(lineRange))
            continue;
        for (size_t i = PieceAt(lineRange.GetStart() - shift, 0); i < m_pieces.size(); ++i)
        {
            const Piece& piece = m_pieces[i];
            wxRichTextObject* object = piece.object;
            const wxRichTextRange objectWhole = object->GetRange();
            if (objectWhole.GetStart() > lineRange.GetEnd() || objectPosition.x > rect.GetRight() + slack)
                break;
            if (objectWhole.GetLength() <= 0 || objectWhole.IsOutside(lineRange))
                continue;
            wxRichTextRange objectRange(objectWhole);
            objectRange.LimitTo(lineRange);
            const bool lastOnLine = objectRange.GetEnd() == lineRange.GetEnd();

            wxSize objectSize;
            if (objectRange == objectWhole && !piece.measure->hasTab)
            {
                objectSize = piece.measure->size;
            }
            else if (lastOnLine && !piece.measure->hasTab)
            {
                // Nothing on the line follows, so the width is wanted only when the object is drawn.
                const int estimate = ExtentAt(objectRange.GetEnd() - shift) -
                                     (objectRange.GetStart() > GetRange().GetStart() ? ExtentAt(objectRange.GetStart() - 1 - shift) : 0);
                if (objectPosition.x + estimate + slack < rect.x)
                    break;
                objectSize.x = partWidth(piece, objectRange, objectPosition);
            }
            else if (!piece.measure->hasTab)
            {
                objectSize.x = partWidth(piece, objectRange, objectPosition);
            }
            else
            {
                int objectDescent = 0;
                object->GetRangeSize(objectRange, objectSize, objectDescent, dc, context, wxRICHTEXT_UNFORMATTED,
                                     objectPosition);
            }
            if (objectPosition.x + objectSize.x + slack >= rect.x)
            {
                // The object's width, the whole line's height.
                const wxRect objectRect(objectPosition, wxSize(objectSize.x, line->GetSize().y));
                object->Draw(dc, context, objectRange, selection, objectRect, line->GetDescent(), style);
            }
            objectPosition.x += objectSize.x;
        }
    }
    return true;
}

bool PaneParagraph::GetRangeSize(const wxRichTextRange& range, wxSize& size, int& descent, wxDC& dc,
                                 wxRichTextDrawingContext& context, int flags, const wxPoint& position,
                                 const wxSize& parentSize, wxArrayInt* partialExtents) const
{
    // The library sums the objects in the range, walking every object of the paragraph to find
    // them; placing the caret asks this on every repaint. Here they are found by halving. Only the
    // unformatted width and height of plain text, the part the caret and the drawing ask for.
    if (!m_piecesCurrent || !(flags & wxRICHTEXT_UNFORMATTED) || (flags & wxRICHTEXT_HEIGHT_ONLY) || partialExtents ||
        !range.IsWithin(GetRange()) || range.GetLength() <= 0)
        return wxRichTextParagraph::GetRangeSize(range, size, descent, dc, context, flags, position, parentSize,
                                                 partialExtents);

    wxSize sz;
    int maxDescent = 0, maxAscent = 0, maxLineHeight = 0;
    const long shift = GetRange().GetStart() - m_piecesStart;
    for (size_t i = PieceAt(range.GetStart() - shift, 0); i < m_pieces.size(); ++i)
    {
        wxRichTextObject* child = m_pieces[i].object;
        if (child->GetRange().GetStart() > range.GetEnd())
            break;
        if (child->GetRange().IsOutside(range))
            continue;
        wxRichTextRange rangeToUse = range;
        rangeToUse.LimitTo(child->GetRange());
        wxSize childSize;
        int childDescent = 0;
        if (!child->GetRangeSize(rangeToUse, childSize, childDescent, dc, context, flags,
                                 wxPoint(position.x + sz.x, position.y), parentSize, nullptr))
            continue;
        if (childDescent == 0)
        {
            maxLineHeight = std::max(maxLineHeight, childSize.y);
        }
        else
        {
            maxDescent = std::max(maxDescent, childDescent);
            maxAscent = std::max(maxAscent, childSize.y - childDescent);
        }
        maxLineHeight = std::max(maxLineHeight, maxAscent + maxDescent);
        sz.y = std::max(sz.y, maxLineHeight);
        sz.x += childSize.x;
        descent = maxDescent;
        if ((flags & wxRICHTEXT_CACHE_SIZE) && rangeToUse == child->GetRange())
        {
            child->SetCachedSize(childSize);
            child->SetDescent(childDescent);
        }
    }
    size = sz;
    return true;
}

bool PaneParagraph::FindPosition(wxDC& dc, wxRichTextDrawingContext& context, long index, wxPoint& pt, int* height,
                                 bool forceLineStart)
{
    if (!LinesAreOwn() || index < GetRange().GetStart() || index >= GetRange().GetEnd())
        return wxRichTextParagraph::FindPosition(dc, context, index, pt, height, forceLineStart);

    // The line that holds the position, and the one after it, which the library looks at when the
    // position ends a line.
    const long relative = index - GetRange().GetStart();
    auto after = std::upper_bound(m_cachedLines.begin(), m_cachedLines.end(), relative,
                                  [](long at, const wxRichTextLine* line) { return at < line->GetRange().GetStart(); });
    if (after == m_cachedLines.begin())
        return wxRichTextParagraph::FindPosition(dc, context, index, pt, height, forceLineStart);
    // Measuring within a lump would measure all it stands for: its start stands for every position.
    if (*(after - 1) == Lump())
    {
        pt = GetPosition() + (*(after - 1))->GetPosition();
        if (height)
            *height = m_cachedLines.front()->GetSize().y;
        return true;
    }
    wxRichTextLineVector near;
    near.push_back(*(after - 1));
    if (after != m_cachedLines.end())
        near.push_back(*after);
    m_cachedLines.swap(near);
    const bool found = wxRichTextParagraph::FindPosition(dc, context, index, pt, height, forceLineStart);
    m_cachedLines.swap(near);
    return found;
}

bool PaneParagraph::CanLayOutQuickly() const
{
    if (!GetBuffer() || m_children.IsEmpty())
        return false;
    const wxRichTextParagraphLayoutBox* container = GetContainer();
    if (container && container->GetFloatingObjectCount() > 0)
        return false;
    const wxRichTextAttr attr = GetCombinedAttributes();
    if (attr.GetBulletStyle() != wxTEXT_ATTR_BULLET_STYLE_NONE)
        return false;
    for (const wxRichTextObject* child : m_children)
    {
        const auto* text = wxDynamicCast(child, wxRichTextPlainText);
        if (!text || !text->IsShown() || text->IsFloating())
            return false;
        // An empty object is laid out as the library does only when it is the paragraph's only one.
        if (text->IsEmpty() && m_children.GetCount() > 1)
            return false;
    }
    return true;
}

// wxGTK asks the X server for the resolution on every call, so it is asked at most once a second; a
// window moved to a screen of another resolution is laid out with the new one from then on.
int PaneParagraph::Pixels(wxDC& dc, int tenthsOfMillimetre) const
{
    if (tenthsOfMillimetre == 0)
        return 0;
    static wxLongLong askedAt;
    static int ppi = 0;
    const wxLongLong now = wxGetLocalTimeMillis();
    if (ppi == 0 || now - askedAt > 1000 || now < askedAt)
    {
        ppi = dc.GetPPI().x;
        askedAt = now;
    }
    double scale = 1.0;
    if (GetBuffer())
        scale = GetBuffer()->GetScale() / GetBuffer()->GetDimensionScale();
    return ConvertTenthsMMToPixels(ppi, tenthsOfMillimetre, scale);
}

// The outer size of a box around `content`; without box attributes that is the content's own.
void PaneParagraph::SetBoxSize(wxDC& dc, const wxRichTextAttr& attr, const wxRect& content, wxSize& size) const
{
    if (attr.GetTextBoxAttr().IsDefault())
    {
        size = content.GetSize();
        return;
    }
    wxRect marginRect, borderRect, contentRect(content), paddingRect, outlineRect;
    GetBoxRects(dc, GetBuffer(), attr, marginRect, borderRect, contentRect, paddingRect, outlineRect);
    size = marginRect.GetSize();
}

bool PaneParagraph::MeasurePieces(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect,
                                  const wxRect& parentRect)
{
    double scale = 1.0, unusedScale = 1.0;
    dc.GetUserScale(&scale, &unusedScale);

    ++m_layoutStamp;
    m_extentsGrow = true;
    // The pieces of the last layout, in order: mostly the same objects, so their measures are found
    // by walking along them rather than by a lookup per object.
    std::vector<Piece> last;
    last.swap(m_pieces);
    size_t next = 0;
    m_pieces.reserve(m_children.GetCount());
    const bool checkLooks = m_checkLooks;
    m_checkLooks = false;

    // Neighbouring objects mostly share their attributes, so the font is looked up once per run.
    bool haveAttributes = false;
    wxRichTextAttr lastAttributes;
    wxFont font;
    int effects = 0;

    int width = 0;
    for (wxRichTextObject* child : m_children)
    {
        auto* object = static_cast<wxRichTextPlainText*>(child);
        Measure* kept = nullptr;
        if (next < last.size() && last[next].object == object)
            kept = const_cast<Measure*>(last[next++].measure);
        else if (next + 1 < last.size() && last[next + 1].object == object)
        {
            kept = const_cast<Measure*>(last[next + 1].measure);
            next += 2;
        }

        // An object measured before and not in a range invalidated since has the text and the look it
        // was measured with, unless the whole paragraph's look may have changed.
        if (kept && !checkLooks && kept->length == object->GetText().length() && !object->GetText().empty() &&
            (!kept->hasTab || kept->relativeX == width) && !kept->hasBreak)
        {
            kept->stamp = m_layoutStamp;
            m_extentsGrow = m_extentsGrow && kept->extentsGrow;
            object->SetCachedSize(kept->size);
            object->SetDescent(kept->descent);
            m_pieces.push_back({object, object->GetRange().GetStart(), object->GetRange().GetEnd(), kept, width, false});
            width += kept->extents.empty() ? 0 : kept->extents.back();
            // The next object's look is found afresh.
            haveAttributes = false;
            continue;
        }

        if (!haveAttributes || !(object->GetAttributes() == lastAttributes))
        {
            lastAttributes = object->GetAttributes();
            wxRichTextAttr textAttr(GetCombinedAttributes(lastAttributes));
            object->AdjustAttributes(textAttr, context);
            font = FontFor(GetBuffer(), textAttr);
            effects = textAttr.HasTextEffects() ? (textAttr.GetTextEffects() & kMeasuredEffects) : 0;
            haveAttributes = true;
        }

        const wxString& text = object->GetText();
        Measure& measure = m_measures[object];
        measure.stamp = m_layoutStamp;
        if (text.empty())
        {
            // The library never measures an empty object: it lays it out at whatever size it was left with.
            measure = Measure();
            measure.stamp = m_layoutStamp;
            measure.size = object->GetCachedSize();
            measure.descent = object->GetDescent();
            m_pieces.push_back({object, object->GetRange().GetStart(), object->GetRange().GetEnd(), &measure, width, false});
            continue;
        }
        // An object whose text an edit changed was in the range the edit invalidated, which dropped
        // its measure; the library changes an object's text otherwise only when objects merge or
        // split, which changes its length. So the text is the measured one when the length is the
        // same, and is not compared: with thousands of objects that took most of a keystroke's time.
        const bool known = measure.length == text.length() && CharacterWidths::SameFont(measure.font, font) && measure.effects == effects && measure.scale == scale &&
                           (!measure.hasTab || measure.relativeX == width);
        if (!known)
        {
            wxSize size;
            int descent = 0;
            int height = 0;
            if (effects == 0 && CharacterWidths::Extents(dc, font, text, measure.extents, height, descent))
                size = wxSize(measure.extents.back(), height);
            else
            {
                wxArrayInt extents;
                if (!object->GetRangeSize(object->GetRange(), size, descent, dc, context,
                                          wxRICHTEXT_UNFORMATTED | wxRICHTEXT_CACHE_SIZE,
                                          wxPoint(rect.x + width, rect.y), parentRect.GetSize(), &extents) ||
                    extents.size() != text.length())
                {
                    m_measures.clear();
                    m_pieces.clear();
                    return false;
                }
                measure.extents.assign(extents.begin(), extents.end());
            }
            measure.length = text.length();
            measure.font = font;
            measure.effects = effects;
            measure.scale = scale;
            measure.relativeX = width;
            measure.hasTab = text.find(wxS('\t')) != wxString::npos;
            measure.hasSpace = measure.hasTab || text.find(wxS(' ')) != wxString::npos;
            measure.hasBreak = text.find(wxRichTextLineBreakChar) != wxString::npos;
            measure.size = size;
            measure.descent = descent;
            measure.extentsGrow = std::is_sorted(measure.extents.begin(), measure.extents.end()) &&
                                  (measure.extents.empty() || measure.extents.front() >= 0);
        }
        m_extentsGrow = m_extentsGrow && measure.extentsGrow;
        if (measure.hasBreak)
        {
            m_measures.clear();
            m_pieces.clear();
            return false;
        }

        // What the library's own measuring pass leaves on each object.
        object->SetCachedSize(measure.size);
        object->SetDescent(measure.descent);

        m_pieces.push_back({object, object->GetRange().GetStart(), object->GetRange().GetEnd(), &measure, width, !known});
        width += measure.extents.empty() ? 0 : measure.extents.back();
    }
    // Measures of objects that have gone. A new object may take the address of one that went since
    // the last layout; it is measured as new, because its size is not set or was taken by the edit
    // that made it.
    if (m_measures.size() != m_pieces.size())
    {
        for (auto it = m_measures.begin(); it != m_measures.end();)
            it = it->second.stamp == m_layoutStamp ? std::next(it) : m_measures.erase(it);
    }
    return true;
}

size_t PaneParagraph::PieceAt(long position, size_t from) const
{
    // Line breaking asks a dozen times a line, mostly about the piece it asked about last or the next
    // one: re-wrapping a paragraph of 50,000 lines spent most of its time halving.
    const size_t count = m_pieces.size();
    for (size_t guess = m_pieceHint; guess < count && guess >= from && guess <= m_pieceHint + 1; ++guess)
    {
        if (m_pieces[guess].start <= position && (guess + 1 == count || m_pieces[guess + 1].start > position))
        {
            m_pieceHint = guess;
            return guess;
        }
    }
    auto it = std::upper_bound(m_pieces.begin() + from, m_pieces.end(), position,
                               [](long pos, const Piece& piece) { return pos < piece.start; });
    const size_t found = it == m_pieces.begin() ? 0 : static_cast<size_t>(it - m_pieces.begin()) - 1;
    m_pieceHint = found;
    return found;
}

int PaneParagraph::ExtentAt(long position) const
{
    const Piece& piece = m_pieces[PieceAt(position, 0)];
    return piece.offset + piece.measure->extents[position - piece.start];
}

int PaneParagraph::RangeWidth(long from, long to) const
{
    const int left = from > GetRange().GetStart() ? ExtentAt(from - 1) : 0;
    return ExtentAt(to) - left;
}

// The line height and descent that wxRichTextParagraph::GetRangeSize gives with wxRICHTEXT_HEIGHT_ONLY.
void PaneParagraph::RangeHeight(long from, long to, int& height, int& descent) const
{
    int maxDescent = 0, maxAscent = 0, maxLineHeight = 0;
    height = 0;
    for (size_t i = PieceAt(from, 0); i < m_pieces.size() && m_pieces[i].start <= to; ++i)
    {
        const Piece& piece = m_pieces[i];
        if (from > piece.end)
            continue;
        const int childDescent = piece.measure->descent;
        const int childHeight = piece.measure->size.y;
        if (childDescent == 0)
        {
            maxLineHeight = std::max(maxLineHeight, childHeight);
        }
        else
        {
            maxDescent = std::max(maxDescent, childDescent);
            maxAscent = std::max(maxAscent, childHeight - childDescent);
        }
        maxLineHeight = std::max(maxLineHeight, maxAscent + maxDescent);
        height = std::max(height, maxLineHeight);
        descent = maxDescent;
    }
}

// wxRichTextParagraph::FindWrapPosition over the remembered extents: the last position that still fits,
// moved back to the last space or tab before it when there is one.
long PaneParagraph::FindWrap(long from, long to, int availableWidth) const
{
    // Where the right edges only grow along the paragraph, the first character past the width is found
    // by halving; the library walks to it one character at a time.
    const int widthBefore = from > GetRange().GetStart() ? ExtentAt(from - 1) : 0;
    long breakPosition = to;
    if (!m_extentsGrow)
    {
        // A character of negative width (kerning can make one) leaves only the library's own walk.
        size_t index = PieceAt(from, 0);
        for (long i = from; i <= to; ++i)
        {
            while (m_pieces[index].end < i)
                ++index;
            const Piece& piece = m_pieces[index];
            if (piece.offset + piece.measure->extents[i - piece.start] - widthBefore > availableWidth)
            {
                breakPosition = i - 1;
                break;
            }
        }
    }
    else if (ExtentAt(to) - widthBefore > availableWidth)
    {
        long fits = from - 1, past = to;
        while (past - fits > 1)
        {
            const long mid = fits + (past - fits) / 2;
            if (ExtentAt(mid) - widthBefore > availableWidth)
                past = mid;
            else
                fits = mid;
        }
        breakPosition = past - 1;
    }
    // Back to the last space or tab, passing over whole objects that hold none.
    size_t index = PieceAt(std::max(breakPosition, from), 0);
    for (long i = breakPosition; i >= from;)
    {
        while (m_pieces[index].start > i)
            --index;
        const Piece& piece = m_pieces[index];
        if (!piece.measure->hasSpace)
        {
            i = piece.start - 1;
            continue;
        }
        const wxChar ch = piece.object->GetText()[i - piece.start];
        if (ch == wxS(' ') || ch == wxS('\t'))
            return i;
        --i;
    }
    return breakPosition;
}

// The line-breaking loop of wxRichTextParagraph::Layout (partial text extents, no floating objects,
// no forced line breaks, plain text only), step for step, so that lines come out as the library's.
void PaneParagraph::LayOutQuickly(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, int eagerBottom)
{
    wxRichTextBuffer* buffer = GetBuffer();

    if (wxRichTextBuffer::GetFloatingLayoutMode() && GetContainer() && GetContainer()->GetFloatCollector() &&
        m_impactedByFloatingObjects == -1)
    {
        // Without floating objects the collector's lowest edge is 0.
        m_impactedByFloatingObjects = rect.GetTop() <= 0 ? 1 : 0;
    }

    wxRichTextAttr attr = GetCombinedAttributes();
    AdjustAttributes(attr, context);

    const int spaceBeforePara = Pixels(dc, attr.GetParagraphSpacingBefore());
    const int spaceAfterPara = Pixels(dc, attr.GetParagraphSpacingAfter());
    const int leftIndent = Pixels(dc, attr.GetLeftIndent());
    const int leftSubIndent = Pixels(dc, attr.GetLeftSubIndent());
    const int rightIndent = Pixels(dc, attr.GetRightIndent());

    // The library measures the paragraph's font with the device's current font, which the layout of
    // a paragraph with a line spacing leaves as the paragraph's font; the measures are the same.
    const wxFont paragraphFont(FontFor(buffer, attr));
    int lineSpacing = 0;
    // Single spacing (10) adds nothing, whatever the font's height.
    if (attr.HasLineSpacing() && attr.GetLineSpacing() > 0 && attr.GetLineSpacing() != 10 && attr.HasFont() &&
        paragraphFont.IsOk())
    {
        lineSpacing = static_cast<int>(double(MetricsOf(dc, paragraphFont).charHeight) *
                                       (double(attr.GetLineSpacing()) / 10.0 - 1.0));
    }

    const int startPositionFirstLine = leftIndent;
    const int startPositionSubsequentLines = leftIndent + leftSubIndent;
    const long paraStart = GetRange().GetStart();
    const long paraEnd = GetRange().GetEnd();

    // Where the text changed since the last layout: the first object that differs, and from the end,
    // the objects that are the same ones, with the same text, only moved.
    const Spacing spacing{rect.width, spaceBeforePara, spaceAfterPara, leftIndent, leftSubIndent, rightIndent,
                          lineSpacing};
    const bool canReuse = spacing == m_lastSpacing && m_lastWidth >= 0 && !m_lineRecords.empty() &&
                          m_lineRecords.size() == m_cachedLines.size();
    auto sameObject = [&](const Piece& piece, const PieceKey& key, long shift, int widthShift) {
        return !piece.measured && piece.object == key.object && piece.start - paraStart == key.start + shift &&
               piece.end - piece.start + 1 == key.length && piece.offset == key.offset + widthShift;
    };
    size_t firstChanged = 0;
    while (canReuse && firstChanged < m_pieces.size() && firstChanged < m_lastPieces.size() &&
           sameObject(m_pieces[firstChanged], m_lastPieces[firstChanged], 0, 0))
        ++firstChanged;
    const long oldLength = m_lastPieces.empty() ? 0 : m_lastPieces.back().start + m_lastPieces.back().length;
    const long lengthShift = (paraEnd - paraStart) - oldLength;
    const Piece& lastPiece = m_pieces.back();
    const int newWidth = lastPiece.offset + (lastPiece.measure->extents.empty() ? 0 : lastPiece.measure->extents.back());
    long unchangedFrom = paraEnd - paraStart + 1;  // from here on, the text is the old one moved
    int widthShift = 0;
    if (canReuse && !m_lastPieces.empty())
    {
        size_t newIndex = m_pieces.size(), oldIndex = m_lastPieces.size();
        widthShift = newWidth - m_lastWidth;
        while (newIndex > firstChanged && oldIndex > firstChanged &&
               sameObject(m_pieces[newIndex - 1], m_lastPieces[oldIndex - 1], lengthShift, widthShift))
        {
            --newIndex;
            --oldIndex;
        }
        if (newIndex < m_pieces.size())
            unchangedFrom = m_pieces[newIndex].start - paraStart;
    }

    long lastEndPos = paraStart - 1;
    long lastCompletedEndPos = lastEndPos;
    int currentWidth = 0;
    wxPoint currentPosition(0, spaceBeforePara);
    int lineHeight = 0;
    int maxAscent = 0;
    int maxDescent = 0;
    int lineCount = 0;
    int lineAscent = 0;
    int lineDescent = 0;
    size_t index = 0;

    // The old lines that the change may have moved, from line `restart` on. New lines take their
    // places one by one, so each old line is copied aside just before a new one overwrites it; the
    // lines further down are read where they are, and a paragraph of a hundred thousand lines is not
    // copied for an edit that changes a few.
    struct OldLine
    {
        wxRichTextRange range;
        wxPoint position;
        wxSize size;
        int descent;
        LineRecord record;
        bool stale;  // left unwrapped by an earlier layout
    };
    // One list for every layout, which the GUI thread runs one at a time: a fresh one for each edit
    // of a long paragraph cost page faults for megabytes.
    static std::vector<OldLine> oldLines;
    oldLines.clear();
    size_t restart = 0;
    size_t oldCount = 0;
    // Lines left unwrapped by an earlier layout stay so where this one keeps them; a layout without a
    // limit wraps them all.
    const long staleBefore = canReuse ? m_staleFrom : -1;
    long staleFrom = -1;
    auto readOld = [&](size_t i) -> OldLine {
        const wxRichTextLine* line = m_cachedLines[i];
        return {line->GetRange(), line->GetPosition(), line->GetSize(), line->GetDescent(), m_lineRecords[i],
                staleBefore >= 0 && static_cast<long>(i) >= staleBefore};
    };
    auto oldAt = [&](size_t j) { return j < oldLines.size() ? oldLines[j] : readOld(restart + j); };
    // Before line `index` is written: the old ones up to it are copied aside.
    auto keepOldThrough = [&](size_t index) {
        while (oldLines.size() < oldCount && restart + oldLines.size() <= index)
            oldLines.push_back(readOld(restart + oldLines.size()));
    };
    if (canReuse)
    {
        const long changedAt = firstChanged < m_pieces.size() ? m_pieces[firstChanged].start - paraStart
                                                              : std::min(paraEnd - paraStart, oldLength);
        while (restart < m_lineRecords.size() && m_lineRecords[restart].readsTo < changedAt)
            ++restart;
        if (staleBefore >= 0 && eagerBottom < 0)
            restart = std::min(restart, static_cast<size_t>(staleBefore));
        // From the first line on too: the old lines may still be met again further down.
        if (restart < m_lineRecords.size())
        {
            if (staleBefore >= 0 && static_cast<size_t>(staleBefore) < restart)
                staleFrom = staleBefore;
            oldCount = m_cachedLines.size() - restart;
            const wxRichTextLine* resume = m_cachedLines[restart];
            currentPosition.y = resume->GetPosition().y;
            lineCount = static_cast<int>(restart);
            lastEndPos = paraStart + resume->GetRange().GetStart() - 1;
            lastCompletedEndPos = lastEndPos;
            index = PieceAt(lastEndPos + 1, 0);
        }
        else
        {
            restart = 0;
        }
    }
    if (oldCount == 0)
        m_lineRecords.clear();
    // A line and its record, written at `index` (the next line), after the old line there is kept.
    auto newLine = [&](int at) {
        keepOldThrough(static_cast<size_t>(at));
        return LineAt(at);
    };
    auto putRecord = [&](size_t at, LineRecord record) {
        keepOldThrough(at);
        record.widestSoFar = std::max(record.widest, at > 0 ? m_lineRecords[at - 1].widestSoFar : 0);
        if (at < m_lineRecords.size())
            m_lineRecords[at] = record;
        else
            m_lineRecords.push_back(record);
    };

    // Asked for at every line when the text's objects report no descent.
    const FontMetrics* metrics = nullptr;
    auto paragraphMetrics = [&]() -> const FontMetrics& {
        if (!metrics)
            metrics = &MetricsOf(dc, paragraphFont);
        return *metrics;
    };
    auto charHeightOfParagraph = [&]() { return paragraphMetrics().charHeight; };
    auto descentOfX = [&]() { return paragraphMetrics().descentOfX; };

    long lineReadsTo = -1;
    int lineWidest = 0;
    bool converged = false;
    wxRect availableRect;
    while (index < m_pieces.size())
    {
        const Piece& piece = m_pieces[index];
        const long lastPosToUse = piece.end;
        lineReadsTo = std::max(lineReadsTo, piece.end - paraStart);

        wxSize childSize;
        int childDescent = 0;
        const int startOffset = lineCount == 0 ? startPositionFirstLine : startPositionSubsequentLines;
        availableRect = wxRect(rect.x + startOffset, rect.y + currentPosition.y, rect.width - startOffset - rightIndent,
                               rect.height);

        if (lastEndPos == piece.start - 1)
        {
            childSize = piece.measure->size;
            childDescent = piece.measure->descent;
        }
        else
        {
            RangeHeight(lastEndPos + 1, lastPosToUse, childSize.y, childDescent);
            childSize.x = RangeWidth(lastEndPos + 1, lastPosToUse);
        }

        if (childDescent == 0)
        {
            lineHeight = std::max(lineHeight, childSize.y);
            lineDescent = maxDescent;
            lineAscent = maxAscent;
        }
        else
        {
            lineDescent = std::max(childDescent, maxDescent);
            lineAscent = std::max(childSize.y - childDescent, maxAscent);
        }
        lineHeight = std::max(lineHeight, lineDescent + lineAscent);
        currentPosition.x = availableRect.x - rect.x;

        piece.object->Move(GetPosition() + wxPoint(currentWidth + startOffset, currentPosition.y));

        if (childSize.x + currentWidth > availableRect.width)
        {
            long wrapPosition = lastCompletedEndPos + 1 <= piece.end
                                    ? FindWrap(lastCompletedEndPos + 1, piece.end, availableRect.width)
                                    : piece.end;
            if (wrapPosition <= lastCompletedEndPos)
                wrapPosition = std::max(lastCompletedEndPos + 1, piece.end);
            if (wrapPosition >= paraEnd)
                wrapPosition = std::max(0L, paraEnd - 1);

            const long actualStart = lastCompletedEndPos + 1;
            wxSize actualSize;
            childDescent = 0;
            RangeHeight(actualStart, wrapPosition, actualSize.y, childDescent);
            actualSize.x = RangeWidth(actualStart, wrapPosition);

            currentWidth = actualSize.x;
            maxDescent = childDescent;
            lineHeight = actualSize.y;
            if (lineHeight == 0)
                lineHeight = charHeightOfParagraph();
            if (maxDescent == 0)
                maxDescent = descentOfX();

            wxRichTextLine* line = newLine(lineCount);
            line->SetRange(wxRichTextRange(actualStart - paraStart, wrapPosition - paraStart));
            line->SetPosition(currentPosition);
            line->SetSize(wxSize(currentWidth, lineHeight));
            line->SetDescent(maxDescent);

            currentPosition.y += lineHeight;
            currentPosition.y += lineSpacing;
            maxDescent = 0;
            maxAscent = 0;
            lineWidest = std::max(lineWidest, currentWidth + currentPosition.x);
            putRecord(static_cast<size_t>(lineCount), {lineReadsTo, lineWidest});
            lineReadsTo = -1;
            lineWidest = 0;
            currentWidth = 0;
            ++lineCount;

            lastEndPos = wrapPosition;
            lastCompletedEndPos = lastEndPos;
            lineHeight = 0;

            if (wrapPosition < paraEnd - 1)
                index = PieceAt(wrapPosition + 1, 0);
            else
                ++index;

            ApplyParagraphStyle(line, attr, availableRect, dc);

            // Past the change, a line that starts where an old line started, in the same text, is
            // followed by the old lines, moved; and past the limit, the old line the next one starts
            // in is cut to start there, and it and the rest follow, moved.
            const long nextStart = wrapPosition + 1 - paraStart;
            if (oldCount > 0 && nextStart >= unchangedFrom)
            {
                size_t old = 0;
                for (size_t count = oldCount; count > 0;)
                {
                    const size_t half = count / 2;
                    if (oldAt(old + half).range.GetStart() < nextStart - lengthShift)
                    {
                        old += half + 1;
                        count -= half + 1;
                    }
                    else
                    {
                        count = half;
                    }
                }
                const bool meets = old < oldCount && oldAt(old).range.GetStart() == nextStart - lengthShift;
                const bool cut = !meets && eagerBottom >= 0 && rect.y + currentPosition.y > eagerBottom && old > 0;
                if ((meets && !oldAt(old).stale) || cut)
                {
                    if (cut)
                        --old;
                    const bool becomesStale = cut || (staleBefore >= 0 && oldAt(old).stale);
                    const int dy = currentPosition.y - oldAt(old).position.y;
                    // Many lines below the limit become one.
                    const bool lumpRest = eagerBottom >= 0 && oldCount - old > kLinesMovedOneByOne;
                    for (bool first = true; old < oldCount; ++old, first = false)
                    {
                        const OldLine o = oldAt(old);
                        if (lumpRest && !first && rect.y + o.position.y + dy > eagerBottom)
                            break;
                        if ((o.stale || (first && becomesStale)) && staleFrom < 0)
                            staleFrom = lineCount;
                        const long start = first ? nextStart : o.range.GetStart() + lengthShift;
                        const long end = o.range.GetEnd() + lengthShift;
                        wxRichTextLine* moved = newLine(lineCount);
                        moved->SetRange(wxRichTextRange(start, end));
                        moved->SetPosition(o.position + wxPoint(0, dy));
                        wxSize size = o.size;
                        if (first && cut && o.record.lump)
                        {
                            // Lines now wrapped from the lump's start took its top: it keeps its
                            // bottom, so that the pane keeps its height, and its width.
                            size.y = std::max(1, o.size.y - dy);
                        }
                        else if (first && cut)
                        {
                            size.x = RangeWidth(paraStart + start, paraStart + end);
                        }
                        moved->SetSize(size);
                        moved->SetDescent(o.descent);
                        LineRecord record = o.record;
                        record.readsTo += lengthShift;
                        putRecord(static_cast<size_t>(lineCount++), record);
                        currentPosition.y = o.position.y + dy + size.y + lineSpacing;
                    }
                    if (old < oldCount)
                    {
                        const OldLine firstLeft = oldAt(old);
                        const OldLine lastLeft = oldAt(oldCount - 1);
                        if (staleFrom < 0)
                            staleFrom = lineCount;
                        wxRichTextLine* lump = newLine(lineCount);
                        lump->SetRange(wxRichTextRange(firstLeft.range.GetStart() + lengthShift,
                                                       lastLeft.range.GetEnd() + lengthShift));
                        lump->SetPosition(firstLeft.position + wxPoint(0, dy));
                        // As high as the lines it stands for, and as wide as the widest line was.
                        lump->SetSize(wxSize(m_lastMaxWidth, lastLeft.position.y + lastLeft.size.y - firstLeft.position.y));
                        lump->SetDescent(firstLeft.descent);
                        LineRecord record{paraEnd - paraStart, m_lastMaxWidth};
                        record.lump = true;
                        putRecord(static_cast<size_t>(lineCount++), record);
                        currentPosition.y = lastLeft.position.y + dy + lastLeft.size.y + lineSpacing;
                    }
                    converged = true;
                    break;
                }
            }
        }
        else
        {
            currentWidth += childSize.x;
            if (childDescent == 0)
            {
                lineHeight = std::max(lineHeight, childSize.y);
            }
            else
            {
                maxDescent = std::max(childDescent, maxDescent);
                maxAscent = std::max(childSize.y - childDescent, maxAscent);
            }
            lineHeight = std::max(lineHeight, maxDescent + maxAscent);
            lineWidest = std::max(lineWidest, currentWidth + currentPosition.x);
            lastEndPos = piece.end;
            ++index;
        }
    }

    if (!converged && (lastCompletedEndPos < paraEnd - 1 || lineCount == 0))
    {
        const int startOffset = lineCount == 0 ? startPositionFirstLine : startPositionSubsequentLines;
        availableRect = wxRect(rect.x + startOffset, rect.y + currentPosition.y, rect.width - startOffset - rightIndent,
                               rect.height);
        currentPosition.x = availableRect.x - rect.x;

        wxRichTextLine* line = newLine(lineCount);
        line->SetRange(wxRichTextRange(lastCompletedEndPos + 1 - paraStart, paraEnd - 1 - paraStart));
        line->SetPosition(currentPosition);
        if (lineHeight == 0)
            lineHeight = charHeightOfParagraph();
        if (maxDescent == 0)
            maxDescent = descentOfX();
        line->SetSize(wxSize(currentWidth, lineHeight));
        line->SetDescent(maxDescent);
        currentPosition.y += lineHeight;
        currentPosition.y += lineSpacing;
        putRecord(static_cast<size_t>(lineCount++), {paraEnd - paraStart, lineWidest});

        ApplyParagraphStyle(line, attr, availableRect, dc);
    }
    else if (!converged && lineCount > 0)
    {
        // The last line ends the paragraph: what follows it is the paragraph's end.
        m_lineRecords[static_cast<size_t>(lineCount) - 1].readsTo = paraEnd - paraStart;
    }

    KeepLines(static_cast<size_t>(lineCount));
    m_lineRecords.resize(static_cast<size_t>(lineCount));
    m_staleFrom = staleFrom;
    const int maxWidth = m_lineRecords.empty() ? 0 : m_lineRecords.back().widestSoFar;
    m_lastMaxWidth = maxWidth;

    m_lastSpacing = spacing;
    m_lastWidth = newWidth;
    m_lastPieces.clear();
    m_lastPieces.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces)
        m_lastPieces.push_back({piece.object, piece.start - paraStart, piece.end - piece.start + 1, piece.offset});

    wxSize size;
    SetBoxSize(dc, attr, wxRect(wxPoint(0, 0), wxSize(maxWidth, currentPosition.y + spaceAfterPara)), size);
    SetCachedSize(size);

    // The widest the paragraph could be: all of it on one line.
    const Piece& last = m_pieces.back();
    const int unwrappedWidth = last.offset + (last.measure->extents.empty() ? 0 : last.measure->extents.back());
    SetBoxSize(dc, attr,
               wxRect(wxPoint(0, 0),
                      wxSize(unwrappedWidth + std::max(leftIndent, leftIndent + leftSubIndent) + rightIndent,
                             currentPosition.y + spaceAfterPara)),
               size);
    // The library compares the height with the box's top, which is 0 here as well.
    SetMaxSize(wxSize(std::max(GetCachedSize().x, size.x), std::max(GetCachedSize().y, 0)));

    // Text objects give no minimum of their own: one character of the paragraph's font is the least.
    const int charWidth = paragraphMetrics().charWidth;
    SetBoxSize(dc, attr, wxRect(wxPoint(0, 0), wxSize(std::max(charWidth, 0), currentPosition.y + spaceAfterPara)),
               size);
    SetMinSize(size);
}
