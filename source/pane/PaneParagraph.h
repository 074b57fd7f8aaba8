// The paragraphs of a pane: laid out as the rich-text control lays out its own, but quickly, whether
// a pane holds thousands of short lines or hundreds of thousands of characters without a line end.
#pragma once

#include <unordered_map>
#include <vector>

#include <wx/font.h>
#include <wx/richtext/richtextbuffer.h>

// wxRichTextParagraph::Layout measures every text object of the paragraph again on each layout, and
// each edit lays the whole paragraph out anew, so a long paragraph costs a Pango shaping of all its
// text per typed character, plus work proportional to lines times objects. It also converts its
// spacings from tenths of a millimetre through the device's resolution, which wxGTK asks of the X
// server every time: a dozen round trips per paragraph, seconds for a text of many lines.
//
// This paragraph keeps the measurements of its text objects while their text and font stay the same,
// asks for the resolution only when a spacing or box attribute is set, and breaks lines with the
// library's own rule over the kept measurements. Anything that rule is not written for here (objects
// other than plain text, floating objects, bullets, forced line breaks) goes to the library's layout.
class PaneParagraph : public wxRichTextParagraph
{
public:
    PaneParagraph() = default;
    ~PaneParagraph() override;

    bool Layout(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, const wxRect& parentRect,
                int style) override;
    void Invalidate(const wxRichTextRange& invalidRange = wxRICHTEXT_ALL) override;
    bool LayoutToBestSize(wxDC& dc, wxRichTextDrawingContext& context, wxRichTextBuffer* buffer,
                          const wxRichTextAttr& parentAttr, const wxRichTextAttr& attr,
                          const wxRect& availableParentSpace, const wxRect& availableContainerSpace,
                          int style) override;

    // Drawing and caret placing that look only at the lines and objects on the screen: the library's
    // walk every line and object of the paragraph, on each repaint and each blink of the caret.
    bool Draw(wxDC& dc, wxRichTextDrawingContext& context, const wxRichTextRange& range,
              const wxRichTextSelection& selection, const wxRect& rect, int descent, int style) override;
    bool FindPosition(wxDC& dc, wxRichTextDrawingContext& context, long index, wxPoint& pt, int* height,
                      bool forceLineStart) override;
    int HitTest(wxDC& dc, wxRichTextDrawingContext& context, const wxPoint& pt, long& textPosition,
                wxRichTextObject** obj, wxRichTextObject** contextObj, int flags = 0) override;
    bool GetRangeSize(const wxRichTextRange& range, wxSize& size, int& descent, wxDC& dc,
                      wxRichTextDrawingContext& context, int flags, const wxPoint& position = wxPoint(0, 0),
                      const wxSize& parentSize = wxDefaultSize, wxArrayInt* partialExtents = nullptr) const override;

    // How many layouts took the quick way, for tests that must know which way ran.
    int QuickLayouts() const { return m_quickLayouts; }

    // An edit in a long paragraph that wraps by character moves every later line break: a Backspace
    // in the middle of a megabyte's codes re-wrapped 50,000 lines. Told how far down the pane shows
    // (in the buffer's units), the next layout wraps lines only until a little past that and lets the
    // old lines follow, moved to the new text, until the lines are laid out anew later on. Where many
    // old lines would follow, only those down to that limit do, and one line as high as all the rest
    // stands for them: moving a hundred thousand lines on every key cost more than the key itself.
    // The lines cover the text exactly, so positions, the caret and the text stay right, and the pane
    // keeps its height; only where they break may differ from a whole layout, off the screen.
    void LayOutNoFurtherThan(int bottom) { m_eagerBottom = bottom; }
    // Where the lines left unwrapped begin (a position in the buffer), or -1 where there are none.
    long StaleLinesStart() const;

private:
    // Breaks a paragraph's lines anew over the kept measures, in steps (PaneParagraph.cpp).
    class LineBreaker;

    // The length of a measure whose object's text an edit may have changed.
    static constexpr size_t kChanged = static_cast<size_t>(-1);

    struct Measure
    {
        size_t length = 0;
        unsigned stamp = 0;  // the layout that last found the object
        wxFont font;
        int effects = 0;
        double scale = 1.0;
        int relativeX = 0;  // only tabs depend on where the object starts
        bool hasTab = false;
        bool hasSpace = false;
        bool extentsGrow = true;  // no character of negative width
        bool hasBreak = false;
        wxSize size;
        int descent = 0;
        std::vector<int> extents;  // right edge of each character, from the object's start
    };

    struct Piece
    {
        wxRichTextPlainText* object;
        long start, end;
        const Measure* measure;
        int offset;  // width of the paragraph before the object
        bool measured;  // measured by this layout, not remembered
    };

    // What a laid-out paragraph keeps to lay out only what an edit changed next time.
    struct PieceKey
    {
        const wxRichTextObject* object;
        long start;  // from the paragraph's start
        long length;
        int offset;
    };
    struct LineRecord
    {
        long readsTo;  // the last position (from the paragraph's start) whose measure decided the line
        int widest;    // the widest the paragraph was found while the line was built
        int widestSoFar = 0;  // the widest of this line's and every earlier line's
        bool lump = false;    // one line standing for all the lines left unwrapped below it
    };
    struct Spacing
    {
        int width, before, after, leftIndent, leftSubIndent, rightIndent, lineSpacing;
        bool operator==(const Spacing& o) const
        {
            return width == o.width && before == o.before && after == o.after && leftIndent == o.leftIndent &&
                   leftSubIndent == o.leftSubIndent && rightIndent == o.rightIndent && lineSpacing == o.lineSpacing;
        }
    };

    bool CanLayOutQuickly() const;
    bool LinesAreOwn() const;
    const wxRichTextLine* Lump() const;
    int Pixels(wxDC& dc, int tenthsOfMillimetre) const;
    void SetBoxSize(wxDC& dc, const wxRichTextAttr& attr, const wxRect& content, wxSize& size) const;
    // The look a run of objects is measured with: neighbouring objects mostly share their attributes,
    // so the font is looked up once per run.
    struct Look
    {
        bool known = false;
        wxRichTextAttr attributes;
        wxFont font;
        int effects = 0;
    };
    bool MeasurePieces(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, const wxRect& parentRect);
    static Measure* KeptMeasure(const std::vector<Piece>& last, size_t& next, const wxRichTextObject* object);
    bool UseKeptMeasure(wxRichTextPlainText* object, Measure* kept, int& width);
    void FindLook(wxRichTextPlainText* object, wxRichTextDrawingContext& context, Look& look) const;
    bool MeasureObject(wxDC& dc, wxRichTextDrawingContext& context, wxRichTextPlainText* object, const Look& look,
                       double scale, int relativeX, const wxRect& rect, const wxRect& parentRect, Measure& measure);
    void ForgetGoneMeasures();
    void LayOutQuickly(wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect, int eagerBottom);

    bool LineHoldsTab(const wxRichTextRange& lineRange, long shift) const;
    int PartWidth(wxDC& dc, wxRichTextDrawingContext& context, const Piece& piece, const wxRichTextRange& part,
                  const wxPoint& at, std::vector<int>& extents) const;
    void DrawLine(wxDC& dc, wxRichTextDrawingContext& context, const wxRichTextLine& line, long shift,
                  const wxRichTextRange& range, const wxRichTextSelection& selection, const wxRect& rect, int style,
                  std::vector<int>& partExtents);

    size_t PieceAt(long position, size_t from) const;
    int ExtentAt(long position) const;
    int RangeWidth(long from, long to) const;
    void RangeHeight(long from, long to, int& height, int& descent) const;
    long FindWrap(long from, long to, int availableWidth) const;
    wxRichTextLine* LineAt(int index);
    void KeepLines(size_t count);

    std::unordered_map<const wxRichTextObject*, Measure> m_measures;
    std::vector<Piece> m_pieces;
    std::vector<PieceKey> m_lastPieces;
    std::vector<LineRecord> m_lineRecords;  // one per line, when the lines are this class's own
    Spacing m_lastSpacing{};
    int m_lastWidth = -1;
    int m_quickLayouts = 0;
    unsigned m_layoutStamp = 0;
    // The pieces describe the objects as they are, from the last layout, which was this class's own;
    // their positions are relative to m_piecesStart, where the paragraph then started.
    bool m_piecesCurrent = false;
    bool m_extentsGrow = true;  // in every piece
    bool m_checkLooks = false;  // the whole paragraph was invalidated: fonts may have changed
    long m_piecesStart = 0;
    mutable size_t m_pieceHint = 0;  // the piece last found
    int m_eagerBottom = -1;      // the next layout's limit, in the buffer's units; -1 for none
    long m_staleFrom = -1;       // the first line not laid out anew since an edit; -1 for none
    int m_lastMaxWidth = 0;      // the widest line the last layout found
    // Lines the paragraph no longer uses, kept for the next layout that needs as many: freeing and
    // making a hundred thousand of them on each edit cost more than the edit.
    std::vector<wxRichTextLine*> m_spareLines;
};
