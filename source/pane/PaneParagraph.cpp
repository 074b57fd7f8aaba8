// Line layout of a pane's paragraphs over remembered text measurements.
#include "PaneParagraph.h"

#include "CharacterWidths.h"
#include "LibraryInternals.h"
#include "ScreenResolution.h"

#include <algorithm>

#include <wx/dc.h>

namespace
{
// What a font measures on a device, as the library's layout asks it (LibraryInternals.h, 11). Each is
// a Pango layout of its own, and every paragraph asks at least one: with tens of thousands of
// paragraphs that was a tenth of a load.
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

// The buffer's font for a look, as its font table gives it (LibraryInternals.h, 11). The table makes a
// text key of the look with wxString::Format on every question, asked once or twice per paragraph: a
// tenth of a load's layout. Its answer depends only on the look and the buffer's font scale, so the
// last one is kept.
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

// The line at `index` for a layout to fill in, as AllocateLine gives it, a spare one before a new one
// (LibraryInternals.h, 4).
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

    // The library draws as this does (LibraryInternals.h, 7), but walks every line, and for each line
    // every object from the paragraph's first, measuring each again: with thousands of objects a
    // repaint for the caret's blink took tens of milliseconds. Here the lines in the area to draw are
    // found by halving, and on each line the objects too (DrawLine).
    const int top = rect.y - GetPosition().y;
    const int bottom = rect.y + rect.height - GetPosition().y;
    auto first = std::lower_bound(m_cachedLines.begin(), m_cachedLines.end(), top, [](const wxRichTextLine* line, int y) {
        return line->GetPosition().y + line->GetSize().y < y;
    });
    auto last = std::upper_bound(first, m_cachedLines.end(), bottom,
                                 [](int y, const wxRichTextLine* line) { return y < line->GetPosition().y; });

    const long shift = GetRange().GetStart() - m_piecesStart;
    std::vector<int> partExtents;
    for (auto it = first; it != last; ++it)
    {
        // Lines are laid out before they are scrolled into view; a lump is never drawn.
        if (*it != Lump())
            DrawLine(dc, context, **it, shift, range, selection, rect, style, partExtents);
    }
    return true;
}

namespace
{
// Glyphs may reach a little past their objects' advance widths.
constexpr int kGlyphSlack = 32;
}

// The layout measures a tab from where it stands in the unbroken paragraph, the drawing from where it
// stands on its line, up to the next tab stop: a line that holds one may be drawn wider than it was
// laid out, on every platform.
bool PaneParagraph::LineHoldsTab(const wxRichTextRange& lineRange, long shift) const
{
    for (size_t i = PieceAt(lineRange.GetStart() - shift, 0);
         i < m_pieces.size() && m_pieces[i].start + shift <= lineRange.GetEnd(); ++i)
    {
        if (m_pieces[i].measure->hasTab)
            return true;
    }
    return false;
}

// The width of an object's part on a line, which the library's drawing has the device measure as a
// text of its own: summed from the font's character widths where they hold, as the layout's are.
int PaneParagraph::PartWidth(wxDC& dc, wxRichTextDrawingContext& context, const Piece& piece,
                             const wxRichTextRange& part, const wxPoint& at, std::vector<int>& extents) const
{
    if (piece.measure->effects == 0)
    {
        const long from = part.GetStart() - piece.object->GetRange().GetStart();
        int height = 0, partDescent = 0;
        if (CharacterWidths::Extents(dc, piece.measure->font, piece.object->GetText().Mid(from, part.GetLength()),
                                     extents, height, partDescent) &&
            !extents.empty())
            return extents.back();
    }
    wxSize size;
    int partDescent = 0;
    piece.object->GetRangeSize(part, size, partDescent, dc, context, wxRICHTEXT_UNFORMATTED, at);
    return size.x;
}

// Draws the objects of one line that reach into `rect`: objects before it are passed by their
// remembered widths where they lie whole on the line, and objects beyond it are not looked at.
void PaneParagraph::DrawLine(wxDC& dc, wxRichTextDrawingContext& context, const wxRichTextLine& line, long shift,
                             const wxRichTextRange& range, const wxRichTextSelection& selection, const wxRect& rect,
                             int style, std::vector<int>& partExtents)
{
    const wxRichTextRange lineRange = line.GetAbsoluteRange();
    if (lineRange.IsOutside(range))
        return;
    wxPoint objectPosition = line.GetPosition() + GetPosition();
    if (objectPosition.x + line.GetSize().x + kGlyphSlack < rect.x && !LineHoldsTab(lineRange, shift))
        return;
    for (size_t i = PieceAt(lineRange.GetStart() - shift, 0); i < m_pieces.size(); ++i)
    {
        const Piece& piece = m_pieces[i];
        wxRichTextObject* object = piece.object;
        const wxRichTextRange objectWhole = object->GetRange();
        if (objectWhole.GetStart() > lineRange.GetEnd() || objectPosition.x > rect.GetRight() + kGlyphSlack)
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
            if (objectPosition.x + estimate + kGlyphSlack < rect.x)
                break;
            objectSize.x = PartWidth(dc, context, piece, objectRange, objectPosition, partExtents);
        }
        else if (!piece.measure->hasTab)
        {
            objectSize.x = PartWidth(dc, context, piece, objectRange, objectPosition, partExtents);
        }
        else
        {
            int objectDescent = 0;
            object->GetRangeSize(objectRange, objectSize, objectDescent, dc, context, wxRICHTEXT_UNFORMATTED,
                                 objectPosition);
        }
        if (objectPosition.x + objectSize.x + kGlyphSlack >= rect.x)
        {
            // The object's width, the whole line's height.
            const wxRect objectRect(objectPosition, wxSize(objectSize.x, line.GetSize().y));
            object->Draw(dc, context, objectRange, selection, objectRect, line.GetDescent(), style);
        }
        objectPosition.x += objectSize.x;
    }
}

bool PaneParagraph::GetRangeSize(const wxRichTextRange& range, wxSize& size, int& descent, wxDC& dc,
                                 wxRichTextDrawingContext& context, int flags, const wxPoint& position,
                                 const wxSize& parentSize, wxArrayInt* partialExtents) const
{
    // The library sums the objects in the range, walking every object of the paragraph to find
    // them; placing the caret asks this on every repaint. Here they are found by halving. Only the
    // unformatted width and height of plain text, the part the caret and the drawing ask for
    // (LibraryInternals.h, 7).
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
    // The library's FindPosition is handed only the lines near the position (LibraryInternals.h, 4).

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

// The library converts a spacing through the device's resolution, which is asked at most once a second
// here (ScreenResolution) for all paragraphs.
int PaneParagraph::Pixels(wxDC& dc, int tenthsOfMillimetre) const
{
    if (tenthsOfMillimetre == 0)
        return 0;
    static ScreenResolution resolution;
    const int ppi = resolution.Get([&dc] { return dc.GetPPI(); }).x;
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

    Look look;
    int width = 0;
    for (wxRichTextObject* child : m_children)
    {
        auto* object = static_cast<wxRichTextPlainText*>(child);
        Measure* kept = KeptMeasure(last, next, object);
        // Unless the whole paragraph's look may have changed.
        if (!checkLooks && UseKeptMeasure(object, kept, width))
        {
            // The next object's look is found afresh.
            look.known = false;
            continue;
        }

        FindLook(object, context, look);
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
        const bool known = measure.length == text.length() && CharacterWidths::SameFont(measure.font, look.font) &&
                           measure.effects == look.effects && measure.scale == scale &&
                           (!measure.hasTab || measure.relativeX == width);
        if (!known && !MeasureObject(dc, context, object, look, scale, width, rect, parentRect, measure))
        {
            m_measures.clear();
            m_pieces.clear();
            return false;
        }
        m_extentsGrow = m_extentsGrow && measure.extentsGrow;
        // A forced line break is the library's to lay out.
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
    ForgetGoneMeasures();
    return true;
}

// The measure the last layout found for `object`, looked for where the walk along the last layout's
// pieces has come to (`next`), or one piece further on, where an object went: null for a new object.
PaneParagraph::Measure* PaneParagraph::KeptMeasure(const std::vector<Piece>& last, size_t& next,
                                                   const wxRichTextObject* object)
{
    if (next < last.size() && last[next].object == object)
        return const_cast<Measure*>(last[next++].measure);
    if (next + 1 < last.size() && last[next + 1].object == object)
    {
        Measure* kept = const_cast<Measure*>(last[next + 1].measure);
        next += 2;
        return kept;
    }
    return nullptr;
}

// An object measured before and not in a range invalidated since has the text and the look it was
// measured with: its measure goes on, and the paragraph's width with it. False where it must be
// measured again.
bool PaneParagraph::UseKeptMeasure(wxRichTextPlainText* object, Measure* kept, int& width)
{
    if (!kept || kept->length != object->GetText().length() || object->GetText().empty() ||
        (kept->hasTab && kept->relativeX != width) || kept->hasBreak)
        return false;
    kept->stamp = m_layoutStamp;
    m_extentsGrow = m_extentsGrow && kept->extentsGrow;
    object->SetCachedSize(kept->size);
    object->SetDescent(kept->descent);
    m_pieces.push_back({object, object->GetRange().GetStart(), object->GetRange().GetEnd(), kept, width, false});
    width += kept->extents.empty() ? 0 : kept->extents.back();
    return true;
}

void PaneParagraph::FindLook(wxRichTextPlainText* object, wxRichTextDrawingContext& context, Look& look) const
{
    if (look.known && object->GetAttributes() == look.attributes)
        return;
    look.attributes = object->GetAttributes();
    wxRichTextAttr textAttr(GetCombinedAttributes(look.attributes));
    object->AdjustAttributes(textAttr, context);
    look.font = FontFor(GetBuffer(), textAttr);
    look.effects = textAttr.HasTextEffects() ? (textAttr.GetTextEffects() & kMeasuredEffects) : 0;
    look.known = true;
}

// Measures an object that is new or changed, summing its characters' widths where they hold and
// asking the library otherwise; false where the library could not measure it.
bool PaneParagraph::MeasureObject(wxDC& dc, wxRichTextDrawingContext& context, wxRichTextPlainText* object,
                                  const Look& look, double scale, int relativeX, const wxRect& rect,
                                  const wxRect& parentRect, Measure& measure)
{
    const wxString& text = object->GetText();
    wxSize size;
    int descent = 0;
    int height = 0;
    if (look.effects == 0 && CharacterWidths::Extents(dc, look.font, text, measure.extents, height, descent))
        size = wxSize(measure.extents.back(), height);
    else
    {
        wxArrayInt extents;
        if (!object->GetRangeSize(object->GetRange(), size, descent, dc, context,
                                  wxRICHTEXT_UNFORMATTED | wxRICHTEXT_CACHE_SIZE,
                                  wxPoint(rect.x + relativeX, rect.y), parentRect.GetSize(), &extents) ||
            extents.size() != text.length())
            return false;
        measure.extents.assign(extents.begin(), extents.end());
    }
    measure.length = text.length();
    measure.font = look.font;
    measure.effects = look.effects;
    measure.scale = scale;
    measure.relativeX = relativeX;
    measure.hasTab = text.find(wxS('\t')) != wxString::npos;
    measure.hasSpace = measure.hasTab || text.find(wxS(' ')) != wxString::npos;
    measure.hasBreak = text.find(wxRichTextLineBreakChar) != wxString::npos;
    measure.size = size;
    measure.descent = descent;
    measure.extentsGrow = std::is_sorted(measure.extents.begin(), measure.extents.end()) &&
                          (measure.extents.empty() || measure.extents.front() >= 0);
    return true;
}

// Measures of objects that have gone. A new object may take the address of one that went since the
// last layout; it is measured as new, because its size is not set or was taken by the edit that made
// it.
void PaneParagraph::ForgetGoneMeasures()
{
    if (m_measures.size() == m_pieces.size())
        return;
    for (auto it = m_measures.begin(); it != m_measures.end();)
        it = it->second.stamp == m_layoutStamp ? std::next(it) : m_measures.erase(it);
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
// no forced line breaks, plain text only), step for step, so that lines come out as the library's
// (LibraryInternals.h, 6). After an edit the breaking starts again at the first line the edit can have
// changed; once a new line starts where an old line started, in the same text, the old lines follow,
// moved, and below the limit of a layout that has one, one line stands for all the rest.
class PaneParagraph::LineBreaker
{
public:
    LineBreaker(PaneParagraph& paragraph, wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect,
                int eagerBottom);
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    void LayOut();

private:
    // An old line that the change may have moved. New lines take the old ones' places one by one, so
    // each old line is copied aside just before a new one overwrites it; the lines further down are
    // read where they are, and a paragraph of a hundred thousand lines is not copied for an edit that
    // changes a few.
    struct OldLine
    {
        wxRichTextRange range;
        wxPoint position;
        wxSize size;
        int descent;
        LineRecord record;
        bool stale;  // left unwrapped by an earlier layout
    };

    void FindTheChange();
    void FindWhereToRestart();
    bool TakePiece();
    bool BreakLine(const Piece& piece, const wxRect& availableRect);
    bool FollowOldLines(long nextStart);
    size_t MoveOldLines(size_t old, int dy, long nextStart, bool cut, bool becomesStale);
    void StandInForTheRest(size_t old, int dy);
    void EndLastLine();
    void KeepForTheNextLayout();
    void FinishSizes();

    bool SameObject(const Piece& piece, const PieceKey& key, long shift, int widthShift) const;
    wxRect AvailableRect() const;
    OldLine ReadOld(size_t i) const;
    OldLine OldAt(size_t j) const;
    void KeepOldThrough(size_t index);
    wxRichTextLine* NewLine(int at);
    void PutRecord(size_t at, LineRecord record);
    const FontMetrics& ParagraphMetrics();

    PaneParagraph& m_paragraph;
    wxDC& m_dc;
    const wxRect& m_rect;
    const int m_eagerBottom;

    // The paragraph's look and measures.
    wxRichTextAttr m_attr;
    int m_spaceBeforePara = 0, m_spaceAfterPara = 0;
    int m_leftIndent = 0, m_leftSubIndent = 0, m_rightIndent = 0;
    wxFont m_paragraphFont;
    int m_lineSpacing = 0;
    int m_startPositionFirstLine = 0, m_startPositionSubsequentLines = 0;
    long m_paraStart = 0, m_paraEnd = 0;
    Spacing m_spacing{};
    bool m_canReuse = false;
    // Asked for at every line when the text's objects report no descent.
    const FontMetrics* m_metrics = nullptr;

    // Where the text changed since the last layout: the first piece that differs, and from where on
    // the text is the old one moved.
    size_t m_firstChanged = 0;
    long m_oldLength = 0;
    long m_lengthShift = 0;
    int m_newWidth = 0;
    long m_unchangedFrom = 0;

    // The old lines from line m_restart on.
    std::vector<OldLine>& m_oldLines;
    size_t m_restart = 0;
    size_t m_oldCount = 0;
    // Lines left unwrapped by an earlier layout stay so where this one keeps them; a layout without a
    // limit wraps them all.
    long m_staleBefore = -1;
    long m_staleFrom = -1;

    // The line being built.
    long m_lastEndPos = 0;
    long m_lastCompletedEndPos = 0;
    int m_currentWidth = 0;
    wxPoint m_currentPosition;
    int m_lineHeight = 0;
    int m_maxAscent = 0;
    int m_maxDescent = 0;
    int m_lineCount = 0;
    size_t m_index = 0;  // the next piece
    long m_lineReadsTo = -1;
    int m_lineWidest = 0;
};

namespace
{
// One list of old lines for every layout, which the GUI thread runs one at a time: a fresh one for
// each edit of a long paragraph cost page faults for megabytes.
template <typename Line>
std::vector<Line>& OldLinesList()
{
    static std::vector<Line> lines;
    return lines;
}
}

void PaneParagraph::LayOutQuickly(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, int eagerBottom)
{
    LineBreaker(*this, dc, context, rect, eagerBottom).LayOut();
}

PaneParagraph::LineBreaker::LineBreaker(PaneParagraph& paragraph, wxDC& dc, wxRichTextDrawingContext& context,
                                        const wxRect& rect, int eagerBottom)
    : m_paragraph(paragraph), m_dc(dc), m_rect(rect), m_eagerBottom(eagerBottom), m_oldLines(OldLinesList<OldLine>())
{
    PaneParagraph& p = m_paragraph;
    if (wxRichTextBuffer::GetFloatingLayoutMode() && p.GetContainer() && p.GetContainer()->GetFloatCollector() &&
        p.m_impactedByFloatingObjects == -1)
    {
        // Without floating objects the collector's lowest edge is 0.
        p.m_impactedByFloatingObjects = rect.GetTop() <= 0 ? 1 : 0;
    }

    m_attr = p.GetCombinedAttributes();
    p.AdjustAttributes(m_attr, context);

    m_spaceBeforePara = p.Pixels(dc, m_attr.GetParagraphSpacingBefore());
    m_spaceAfterPara = p.Pixels(dc, m_attr.GetParagraphSpacingAfter());
    m_leftIndent = p.Pixels(dc, m_attr.GetLeftIndent());
    m_leftSubIndent = p.Pixels(dc, m_attr.GetLeftSubIndent());
    m_rightIndent = p.Pixels(dc, m_attr.GetRightIndent());

    // The library measures the paragraph's font with the device's current font, which the layout of
    // a paragraph with a line spacing leaves as the paragraph's font; the measures are the same.
    m_paragraphFont = FontFor(p.GetBuffer(), m_attr);
    // Single spacing (10) adds nothing, whatever the font's height.
    if (m_attr.HasLineSpacing() && m_attr.GetLineSpacing() > 0 && m_attr.GetLineSpacing() != 10 && m_attr.HasFont() &&
        m_paragraphFont.IsOk())
    {
        m_lineSpacing = static_cast<int>(double(MetricsOf(dc, m_paragraphFont).charHeight) *
                                         (double(m_attr.GetLineSpacing()) / 10.0 - 1.0));
    }

    m_startPositionFirstLine = m_leftIndent;
    m_startPositionSubsequentLines = m_leftIndent + m_leftSubIndent;
    m_paraStart = p.GetRange().GetStart();
    m_paraEnd = p.GetRange().GetEnd();
    m_spacing = Spacing{rect.width,   m_spaceBeforePara, m_spaceAfterPara, m_leftIndent,
                        m_leftSubIndent, m_rightIndent,    m_lineSpacing};
    m_canReuse = m_spacing == p.m_lastSpacing && p.m_lastWidth >= 0 && !p.m_lineRecords.empty() &&
                 p.m_lineRecords.size() == p.m_cachedLines.size();
}

// Where to restart, then one line after another until the pieces are used up or the old lines follow,
// then the sizes; the constructor took the paragraph's look and spacings, as the library's Layout takes
// them first.
void PaneParagraph::LineBreaker::LayOut()
{
    FindTheChange();
    m_lastEndPos = m_paraStart - 1;
    m_lastCompletedEndPos = m_lastEndPos;
    m_currentPosition = wxPoint(0, m_spaceBeforePara);
    m_oldLines.clear();
    m_staleBefore = m_canReuse ? m_paragraph.m_staleFrom : -1;
    FindWhereToRestart();

    bool converged = false;
    while (!converged && m_index < m_paragraph.m_pieces.size())
        converged = TakePiece();
    if (!converged)
        EndLastLine();
    KeepForTheNextLayout();
    FinishSizes();
}

bool PaneParagraph::LineBreaker::SameObject(const Piece& piece, const PieceKey& key, long shift, int widthShift) const
{
    return !piece.measured && piece.object == key.object && piece.start - m_paraStart == key.start + shift &&
           piece.end - piece.start + 1 == key.length && piece.offset == key.offset + widthShift;
}

// Where the text changed since the last layout: the first object that differs, and from the end, the
// objects that are the same ones, with the same text, only moved.
void PaneParagraph::LineBreaker::FindTheChange()
{
    const std::vector<Piece>& pieces = m_paragraph.m_pieces;
    const std::vector<PieceKey>& lastPieces = m_paragraph.m_lastPieces;
    while (m_canReuse && m_firstChanged < pieces.size() && m_firstChanged < lastPieces.size() &&
           SameObject(pieces[m_firstChanged], lastPieces[m_firstChanged], 0, 0))
        ++m_firstChanged;
    m_oldLength = lastPieces.empty() ? 0 : lastPieces.back().start + lastPieces.back().length;
    m_lengthShift = (m_paraEnd - m_paraStart) - m_oldLength;
    const Piece& lastPiece = pieces.back();
    m_newWidth = lastPiece.offset + (lastPiece.measure->extents.empty() ? 0 : lastPiece.measure->extents.back());
    m_unchangedFrom = m_paraEnd - m_paraStart + 1;
    if (m_canReuse && !lastPieces.empty())
    {
        size_t newIndex = pieces.size(), oldIndex = lastPieces.size();
        const int widthShift = m_newWidth - m_paragraph.m_lastWidth;
        while (newIndex > m_firstChanged && oldIndex > m_firstChanged &&
               SameObject(pieces[newIndex - 1], lastPieces[oldIndex - 1], m_lengthShift, widthShift))
        {
            --newIndex;
            --oldIndex;
        }
        if (newIndex < pieces.size())
            m_unchangedFrom = pieces[newIndex].start - m_paraStart;
    }
}

// The first line that the change can have moved: the lines before it stay as they are, and the
// breaking goes on from its start, with the old lines from there on kept for following.
void PaneParagraph::LineBreaker::FindWhereToRestart()
{
    PaneParagraph& p = m_paragraph;
    if (m_canReuse)
    {
        const long changedAt = m_firstChanged < p.m_pieces.size() ? p.m_pieces[m_firstChanged].start - m_paraStart
                                                                  : std::min(m_paraEnd - m_paraStart, m_oldLength);
        while (m_restart < p.m_lineRecords.size() && p.m_lineRecords[m_restart].readsTo < changedAt)
            ++m_restart;
        if (m_staleBefore >= 0 && m_eagerBottom < 0)
            m_restart = std::min(m_restart, static_cast<size_t>(m_staleBefore));
        // From the first line on too: the old lines may still be met again further down.
        if (m_restart < p.m_lineRecords.size())
        {
            if (m_staleBefore >= 0 && static_cast<size_t>(m_staleBefore) < m_restart)
                m_staleFrom = m_staleBefore;
            m_oldCount = p.m_cachedLines.size() - m_restart;
            const wxRichTextLine* resume = p.m_cachedLines[m_restart];
            m_currentPosition.y = resume->GetPosition().y;
            m_lineCount = static_cast<int>(m_restart);
            m_lastEndPos = m_paraStart + resume->GetRange().GetStart() - 1;
            m_lastCompletedEndPos = m_lastEndPos;
            m_index = p.PieceAt(m_lastEndPos + 1, 0);
        }
        else
        {
            m_restart = 0;
        }
    }
    if (m_oldCount == 0)
        p.m_lineRecords.clear();
}

wxRect PaneParagraph::LineBreaker::AvailableRect() const
{
    const int startOffset = m_lineCount == 0 ? m_startPositionFirstLine : m_startPositionSubsequentLines;
    return wxRect(m_rect.x + startOffset, m_rect.y + m_currentPosition.y, m_rect.width - startOffset - m_rightIndent,
                  m_rect.height);
}

// Puts the next piece on the line, or breaks the line inside or before it. True once the old lines
// follow: the layout is then done.
bool PaneParagraph::LineBreaker::TakePiece()
{
    PaneParagraph& p = m_paragraph;
    const Piece& piece = p.m_pieces[m_index];
    const long lastPosToUse = piece.end;
    m_lineReadsTo = std::max(m_lineReadsTo, piece.end - m_paraStart);

    wxSize childSize;
    int childDescent = 0;
    const int startOffset = m_lineCount == 0 ? m_startPositionFirstLine : m_startPositionSubsequentLines;
    const wxRect availableRect = AvailableRect();

    if (m_lastEndPos == piece.start - 1)
    {
        childSize = piece.measure->size;
        childDescent = piece.measure->descent;
    }
    else
    {
        p.RangeHeight(m_lastEndPos + 1, lastPosToUse, childSize.y, childDescent);
        childSize.x = p.RangeWidth(m_lastEndPos + 1, lastPosToUse);
    }

    int lineAscent = 0, lineDescent = 0;
    if (childDescent == 0)
    {
        m_lineHeight = std::max(m_lineHeight, childSize.y);
        lineDescent = m_maxDescent;
        lineAscent = m_maxAscent;
    }
    else
    {
        lineDescent = std::max(childDescent, m_maxDescent);
        lineAscent = std::max(childSize.y - childDescent, m_maxAscent);
    }
    m_lineHeight = std::max(m_lineHeight, lineDescent + lineAscent);
    m_currentPosition.x = availableRect.x - m_rect.x;

    piece.object->Move(p.GetPosition() + wxPoint(m_currentWidth + startOffset, m_currentPosition.y));

    if (childSize.x + m_currentWidth > availableRect.width)
        return BreakLine(piece, availableRect);

    m_currentWidth += childSize.x;
    if (childDescent == 0)
    {
        m_lineHeight = std::max(m_lineHeight, childSize.y);
    }
    else
    {
        m_maxDescent = std::max(childDescent, m_maxDescent);
        m_maxAscent = std::max(childSize.y - childDescent, m_maxAscent);
    }
    m_lineHeight = std::max(m_lineHeight, m_maxDescent + m_maxAscent);
    m_lineWidest = std::max(m_lineWidest, m_currentWidth + m_currentPosition.x);
    m_lastEndPos = piece.end;
    ++m_index;
    return false;
}

// Ends the line where the piece does not fit: at the last space or tab that does, or where the width
// runs out. True once the old lines follow from the next line on.
bool PaneParagraph::LineBreaker::BreakLine(const Piece& piece, const wxRect& availableRect)
{
    PaneParagraph& p = m_paragraph;
    long wrapPosition = m_lastCompletedEndPos + 1 <= piece.end
                            ? p.FindWrap(m_lastCompletedEndPos + 1, piece.end, availableRect.width)
                            : piece.end;
    if (wrapPosition <= m_lastCompletedEndPos)
        wrapPosition = std::max(m_lastCompletedEndPos + 1, piece.end);
    if (wrapPosition >= m_paraEnd)
        wrapPosition = std::max(0L, m_paraEnd - 1);

    const long actualStart = m_lastCompletedEndPos + 1;
    wxSize actualSize;
    int childDescent = 0;
    p.RangeHeight(actualStart, wrapPosition, actualSize.y, childDescent);
    actualSize.x = p.RangeWidth(actualStart, wrapPosition);

    m_currentWidth = actualSize.x;
    m_maxDescent = childDescent;
    m_lineHeight = actualSize.y;
    if (m_lineHeight == 0)
        m_lineHeight = ParagraphMetrics().charHeight;
    if (m_maxDescent == 0)
        m_maxDescent = ParagraphMetrics().descentOfX;

    wxRichTextLine* line = NewLine(m_lineCount);
    line->SetRange(wxRichTextRange(actualStart - m_paraStart, wrapPosition - m_paraStart));
    line->SetPosition(m_currentPosition);
    line->SetSize(wxSize(m_currentWidth, m_lineHeight));
    line->SetDescent(m_maxDescent);

    m_currentPosition.y += m_lineHeight;
    m_currentPosition.y += m_lineSpacing;
    m_maxDescent = 0;
    m_maxAscent = 0;
    m_lineWidest = std::max(m_lineWidest, m_currentWidth + m_currentPosition.x);
    PutRecord(static_cast<size_t>(m_lineCount), {m_lineReadsTo, m_lineWidest});
    m_lineReadsTo = -1;
    m_lineWidest = 0;
    m_currentWidth = 0;
    ++m_lineCount;

    m_lastEndPos = wrapPosition;
    m_lastCompletedEndPos = m_lastEndPos;
    m_lineHeight = 0;

    if (wrapPosition < m_paraEnd - 1)
        m_index = p.PieceAt(wrapPosition + 1, 0);
    else
        ++m_index;

    p.ApplyParagraphStyle(line, m_attr, availableRect, m_dc);

    const long nextStart = wrapPosition + 1 - m_paraStart;
    return m_oldCount > 0 && nextStart >= m_unchangedFrom && FollowOldLines(nextStart);
}

// Past the change, a line that starts where an old line started, in the same text, is followed by the
// old lines, moved; and past the limit, the old line the next one starts in is cut to start there, and
// it and the rest follow, moved. True where the old lines follow.
bool PaneParagraph::LineBreaker::FollowOldLines(long nextStart)
{
    size_t old = 0;
    for (size_t count = m_oldCount; count > 0;)
    {
        const size_t half = count / 2;
        if (OldAt(old + half).range.GetStart() < nextStart - m_lengthShift)
        {
            old += half + 1;
            count -= half + 1;
        }
        else
        {
            count = half;
        }
    }
    const bool meets = old < m_oldCount && OldAt(old).range.GetStart() == nextStart - m_lengthShift;
    const bool cut = !meets && m_eagerBottom >= 0 && m_rect.y + m_currentPosition.y > m_eagerBottom && old > 0;
    if (!((meets && !OldAt(old).stale) || cut))
        return false;
    if (cut)
        --old;
    const bool becomesStale = cut || (m_staleBefore >= 0 && OldAt(old).stale);
    const int dy = m_currentPosition.y - OldAt(old).position.y;
    old = MoveOldLines(old, dy, nextStart, cut, becomesStale);
    if (old < m_oldCount)
        StandInForTheRest(old, dy);
    return true;
}

// Moves the old lines from `old` on by `dy`, the first of them to start at `nextStart`; where many
// would be moved below the limit, only those down to it are. Gives the first old line not moved.
size_t PaneParagraph::LineBreaker::MoveOldLines(size_t old, int dy, long nextStart, bool cut, bool becomesStale)
{
    const bool lumpRest = m_eagerBottom >= 0 && m_oldCount - old > kLinesMovedOneByOne;
    for (bool first = true; old < m_oldCount; ++old, first = false)
    {
        const OldLine o = OldAt(old);
        if (lumpRest && !first && m_rect.y + o.position.y + dy > m_eagerBottom)
            break;
        if ((o.stale || (first && becomesStale)) && m_staleFrom < 0)
            m_staleFrom = m_lineCount;
        const long start = first ? nextStart : o.range.GetStart() + m_lengthShift;
        const long end = o.range.GetEnd() + m_lengthShift;
        wxRichTextLine* moved = NewLine(m_lineCount);
        moved->SetRange(wxRichTextRange(start, end));
        moved->SetPosition(o.position + wxPoint(0, dy));
        wxSize size = o.size;
        if (first && cut && o.record.lump)
        {
            // Lines now wrapped from the lump's start took its top: it keeps its bottom, so that the
            // pane keeps its height, and its width.
            size.y = std::max(1, o.size.y - dy);
        }
        else if (first && cut)
        {
            size.x = m_paragraph.RangeWidth(m_paraStart + start, m_paraStart + end);
        }
        moved->SetSize(size);
        moved->SetDescent(o.descent);
        LineRecord record = o.record;
        record.readsTo += m_lengthShift;
        PutRecord(static_cast<size_t>(m_lineCount++), record);
        m_currentPosition.y = o.position.y + dy + size.y + m_lineSpacing;
    }
    return old;
}

// One line, as high as the old lines from `old` on and as wide as the widest line was, stands for
// them all until they are laid out anew.
void PaneParagraph::LineBreaker::StandInForTheRest(size_t old, int dy)
{
    const OldLine firstLeft = OldAt(old);
    const OldLine lastLeft = OldAt(m_oldCount - 1);
    if (m_staleFrom < 0)
        m_staleFrom = m_lineCount;
    wxRichTextLine* lump = NewLine(m_lineCount);
    lump->SetRange(wxRichTextRange(firstLeft.range.GetStart() + m_lengthShift, lastLeft.range.GetEnd() + m_lengthShift));
    lump->SetPosition(firstLeft.position + wxPoint(0, dy));
    lump->SetSize(wxSize(m_paragraph.m_lastMaxWidth, lastLeft.position.y + lastLeft.size.y - firstLeft.position.y));
    lump->SetDescent(firstLeft.descent);
    LineRecord record{m_paraEnd - m_paraStart, m_paragraph.m_lastMaxWidth};
    record.lump = true;
    PutRecord(static_cast<size_t>(m_lineCount++), record);
    m_currentPosition.y = lastLeft.position.y + dy + lastLeft.size.y + m_lineSpacing;
}

// The rest of the text, where the pieces ran out before the paragraph's end, makes the last line; a
// last line the pieces ended is marked as reaching the paragraph's end.
void PaneParagraph::LineBreaker::EndLastLine()
{
    PaneParagraph& p = m_paragraph;
    if (m_lastCompletedEndPos < m_paraEnd - 1 || m_lineCount == 0)
    {
        const wxRect availableRect = AvailableRect();
        m_currentPosition.x = availableRect.x - m_rect.x;

        wxRichTextLine* line = NewLine(m_lineCount);
        line->SetRange(wxRichTextRange(m_lastCompletedEndPos + 1 - m_paraStart, m_paraEnd - 1 - m_paraStart));
        line->SetPosition(m_currentPosition);
        if (m_lineHeight == 0)
            m_lineHeight = ParagraphMetrics().charHeight;
        if (m_maxDescent == 0)
            m_maxDescent = ParagraphMetrics().descentOfX;
        line->SetSize(wxSize(m_currentWidth, m_lineHeight));
        line->SetDescent(m_maxDescent);
        m_currentPosition.y += m_lineHeight;
        m_currentPosition.y += m_lineSpacing;
        PutRecord(static_cast<size_t>(m_lineCount++), {m_paraEnd - m_paraStart, m_lineWidest});

        p.ApplyParagraphStyle(line, m_attr, availableRect, m_dc);
    }
    else if (m_lineCount > 0)
    {
        // The last line ends the paragraph: what follows it is the paragraph's end.
        p.m_lineRecords[static_cast<size_t>(m_lineCount) - 1].readsTo = m_paraEnd - m_paraStart;
    }
}

// What the next layout needs to lay out only what its edit changed.
void PaneParagraph::LineBreaker::KeepForTheNextLayout()
{
    PaneParagraph& p = m_paragraph;
    p.KeepLines(static_cast<size_t>(m_lineCount));
    p.m_lineRecords.resize(static_cast<size_t>(m_lineCount));
    p.m_staleFrom = m_staleFrom;
    p.m_lastMaxWidth = p.m_lineRecords.empty() ? 0 : p.m_lineRecords.back().widestSoFar;

    p.m_lastSpacing = m_spacing;
    p.m_lastWidth = m_newWidth;
    p.m_lastPieces.clear();
    p.m_lastPieces.reserve(p.m_pieces.size());
    for (const Piece& piece : p.m_pieces)
        p.m_lastPieces.push_back({piece.object, piece.start - m_paraStart, piece.end - piece.start + 1, piece.offset});
}

// The paragraph's size, the size it would take unwrapped and the least it could take, as the
// library's layout sets them.
void PaneParagraph::LineBreaker::FinishSizes()
{
    PaneParagraph& p = m_paragraph;
    const int maxWidth = p.m_lastMaxWidth;
    wxSize size;
    p.SetBoxSize(m_dc, m_attr, wxRect(wxPoint(0, 0), wxSize(maxWidth, m_currentPosition.y + m_spaceAfterPara)), size);
    p.SetCachedSize(size);

    // The widest the paragraph could be: all of it on one line.
    const Piece& last = p.m_pieces.back();
    const int unwrappedWidth = last.offset + (last.measure->extents.empty() ? 0 : last.measure->extents.back());
    p.SetBoxSize(m_dc, m_attr,
                 wxRect(wxPoint(0, 0),
                        wxSize(unwrappedWidth + std::max(m_leftIndent, m_leftIndent + m_leftSubIndent) + m_rightIndent,
                               m_currentPosition.y + m_spaceAfterPara)),
                 size);
    // The library compares the height with the box's top, which is 0 here as well.
    p.SetMaxSize(wxSize(std::max(p.GetCachedSize().x, size.x), std::max(p.GetCachedSize().y, 0)));

    // Text objects give no minimum of their own: one character of the paragraph's font is the least.
    const int charWidth = ParagraphMetrics().charWidth;
    p.SetBoxSize(m_dc, m_attr,
                 wxRect(wxPoint(0, 0), wxSize(std::max(charWidth, 0), m_currentPosition.y + m_spaceAfterPara)), size);
    p.SetMinSize(size);
}

PaneParagraph::LineBreaker::OldLine PaneParagraph::LineBreaker::ReadOld(size_t i) const
{
    const wxRichTextLine* line = m_paragraph.m_cachedLines[i];
    return {line->GetRange(),   line->GetPosition(), line->GetSize(), line->GetDescent(), m_paragraph.m_lineRecords[i],
            m_staleBefore >= 0 && static_cast<long>(i) >= m_staleBefore};
}

PaneParagraph::LineBreaker::OldLine PaneParagraph::LineBreaker::OldAt(size_t j) const
{
    return j < m_oldLines.size() ? m_oldLines[j] : ReadOld(m_restart + j);
}

// Before line `index` is written: the old ones up to it are copied aside.
void PaneParagraph::LineBreaker::KeepOldThrough(size_t index)
{
    while (m_oldLines.size() < m_oldCount && m_restart + m_oldLines.size() <= index)
        m_oldLines.push_back(ReadOld(m_restart + m_oldLines.size()));
}

// A line to write at `at` (the next line), after the old line there is kept.
wxRichTextLine* PaneParagraph::LineBreaker::NewLine(int at)
{
    KeepOldThrough(static_cast<size_t>(at));
    return m_paragraph.LineAt(at);
}

void PaneParagraph::LineBreaker::PutRecord(size_t at, LineRecord record)
{
    KeepOldThrough(at);
    std::vector<LineRecord>& records = m_paragraph.m_lineRecords;
    record.widestSoFar = std::max(record.widest, at > 0 ? records[at - 1].widestSoFar : 0);
    if (at < records.size())
        records[at] = record;
    else
        records.push_back(record);
}

const FontMetrics& PaneParagraph::LineBreaker::ParagraphMetrics()
{
    if (!m_metrics)
        m_metrics = &MetricsOf(m_dc, m_paragraphFont);
    return *m_metrics;
}
