// The control both panes are: a rich-text control that answers the questions the control asks itself
// on every key and every repaint without walking all of a long text.
#pragma once

#include <optional>
#include <vector>

#include <wx/richtext/richtextctrl.h>
#include <wx/timer.h>

#include "ScreenResolution.h"

class RichTextPane : public wxRichTextCtrl
{
public:
    using wxRichTextCtrl::wxRichTextCtrl;

    // The system is asked for the screen resolution at most once a second (ScreenResolution).
    wxSize GetDPI() const override;

    // The control finds the caret's place by asking every paragraph in turn whether it holds the
    // caret, on every repaint: with tens of thousands of lines that was most of a typed key's time.
    // Here the paragraph is found by halving and asked alone, which gives the same place.
    void PositionCaret(wxRichTextParagraphLayoutBox* container = nullptr) override;

    // The control's own menu offers editing a read-only pane cannot do, and its texts are the library's
    // English ones: the pane's menu copies the selection or selects the whole pane. A right click shows
    // it without moving the insertion point, where typed text goes, as the control's own menu would.
    void UseReadOnlyMenu();
    void OnContextMenu(wxContextMenuEvent& event);

    // A notch of the mouse wheel scrolls three lines of the pane's text, as other text views do; the
    // control scrolls three of its scroll units, a third of a line or less.
    void OnMouseWheel(wxMouseEvent& event);

    // A font keeps its name on a screen of another resolution but not its widths in pixels.
    void OnDpiChanged(wxDPIChangedEvent& event);

    // Scrolling repaints the whole pane. wxMSW moves what was shown and paints only what comes into
    // view, and under Wine (the only Windows the tests have) that left a band of blank pixels across
    // the lines at the seam after every wheel notch; wxGTK repaints the whole pane anyway, and the
    // pane draws only the lines on the screen, so a whole repaint costs little. On wxMSW what was
    // shown is not moved first, as the repaint covers it all: under Wine the copy was some 1.5 ms of
    // a wheel notch's 11–14.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

    // Held while a long command writes into the pane (HoldPaneIdleWork in Pane.h says why), the pane
    // leaves its idle work, and a frozen one its new size until it is released.
    void HoldIdleWork(bool hold);
    // A resize lays a long text out only where it shows, and the rest at an idle time some 50 ms later,
    // when the control scrolls back to the place the resize found. A wheel notch or a scroll in
    // between would be undone; so where the view has moved since the resize, the rest is laid out
    // here without going back.
    void OnIdle(wxIdleEvent& event);
    // Lines wrap by the pane's width alone, so a new size of the same width leaves every line where it
    // was; the control would still lay out what shows at once and all of it again a moment later, which
    // at a megabyte is a quarter of a second per pane. A frozen pane is laid out whole when it thaws.
    void OnSize(wxSizeEvent& event);
    void DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context, const wxRect& rect,
                        const wxRect& parentRect, int flags) override;

    // To be called on a frozen pane just written into, before it thaws. A text that is sure to be
    // taller than the pane brings the vertical scroll bar with it, and the bar narrows the pane: laid
    // out first at the width without the bar, the whole text would be laid out again at once. Here the
    // bar comes before the layout. "Sure" counts each paragraph one line and each character one pixel
    // wide; a text of which that cannot be said goes on as before.
    void ShowScrollBarAhead();

    // An edit in a long paragraph leaves the lines below the screen unwrapped (see PaneParagraph);
    // they are laid out anew once the typing has paused for a moment, and at once when anything else
    // would show them or move to them: a scroll, a moving key or a click on the pane, a scroll to a position.
    void StaleLinesLeft();
    void LayOutStaleLines();
    bool ScrollIntoView(long position, int keyCode) override;
    // Scrolls the insertion point into view, and only where it is out of view: by the fewest lines,
    // from the one paragraph that holds it, so that a typed key costs no walk over the text.
    void ShowInsertionPointIfHidden();
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    // The control answers every motion of the pointer with a hit test that asks each paragraph, and
    // each of its lines, from the first down, and a look-up of the style at the hit that walks the
    // paragraphs again: 12 ms a motion with the end of a megabyte on the screen. While no button is
    // down and no drag starts, both walk a list that starts at the first paragraph that can answer
    // (a paragraph answers for any point not below all of its lines).
    void OnMotion(wxMouseEvent& event);

    void Clear() override;
    void DoSetValue(const wxString& value, int flags = 0) override;

    // The control draws a repaint by walking the paragraphs from the first, passing over those above
    // the area it paints: with the end of a long text on the screen that is every paragraph, each read
    // from memory, on every key and every wheel notch (a third of a typed key's time at a megabyte).
    // The control draws the text between its background and what goes above the text; for that
    // drawing the list of paragraphs starts at the first paragraph that reaches the painted area.
    void PaintBackground(wxDC& dc) override;
    void PaintAboveContent(wxDC& dc) override;

    // The first paragraph whose bottom reaches `top` (a place in the text, unscaled), found by halving
    // over the paragraphs' places, which rise from paragraph to paragraph; the first paragraph where
    // the list of paragraphs does not say.
    wxRichTextObjectList::compatibility_iterator FirstParagraphReaching(int top);
    // Where a hit test for a point at `y`, and the look-up of the style at its answer, may start: the
    // paragraph before the first whose hit test may answer (every one before that has all of its lines
    // more than a pixel above the point; a point below all the text is answered with the position
    // before the last paragraph). Not while lines are left for the pause.
    wxRichTextObjectList::compatibility_iterator FirstParagraphAnswering(int y);

    // While one lives, the list of paragraphs starts at `first`, one of the pane's paragraphs: a walk
    // from the list's start, as the control's drawing makes, begins there. Nothing else may look at the
    // list meanwhile. A null `first`, or the list's own first paragraph, leaves the list as it is.
    // Reaches into the list's private state (LibraryInternals.h, 1).
    class ListStartingAt
    {
    public:
        ListStartingAt(RichTextPane& pane, wxRichTextObjectList::compatibility_iterator first);
        ~ListStartingAt();
        ListStartingAt(const ListStartingAt&) = delete;
        ListStartingAt& operator=(const ListStartingAt&) = delete;

    private:
        wxRichTextObjectList& m_list;
        wxRichTextObjectList::compatibility_iterator m_first;
    };

    // The pane's paragraph that holds `position` (a paragraph holds its final line end), found by
    // halving over the paragraphs' ranges; null where they do not say. The ranges must be up to date.
    wxRichTextObjectList::compatibility_iterator ParagraphNodeAt(long position);

    // Numbers the positions of the paragraph at `node` and of every paragraph after it anew, as the
    // control's CalculateRange does on each, and gives the last position numbered; false, with
    // nothing done, where the paragraph is not the pane's or the ranges before it do not say where it is.
    bool NumberParagraphsFrom(wxRichTextObjectList::compatibility_iterator node, long& end);

    // Moves the paragraphs after `node` down by `dy`, with everything in them, as the control's Move
    // does on each, reading them from memory ahead of their turn.
    void MoveParagraphsAfter(wxRichTextObjectList::compatibility_iterator node, int dy);

    // To be called when a paragraph was just put in after the one at `node`: the list of paragraphs
    // takes it in without being made anew.
    void ParagraphAddedAfter(wxRichTextObjectList::compatibility_iterator node);

    // Where the paragraph at `node` stands in the list of paragraphs, or the list's length where the
    // list does not say; and, told that, the list lets go of the paragraph that was after it.
    size_t IndexOf(wxRichTextObjectList::compatibility_iterator node);
    void ParagraphRemovedAfter(size_t index);

    // To be called whenever paragraphs may have come or gone other than through the control's own
    // clearing: the list of paragraphs is then made anew at the next question.
    void ForgetParagraphs() { m_paragraphs.clear(); }

private:
    void IndexParagraphs();
    // Where the caret stands at `position`, in unscrolled, unscaled coordinates, as the control's
    // GetCaretPositionForIndex tells it (a height of 0 there is the font's), asked of the one
    // paragraph that holds the position; false where none does. With `layOutStaleLines`, lines left
    // for the pause that hold the position are laid out first.
    bool CaretPlace(long position, bool layOutStaleLines, wxPoint& point, int& height);
    // Where the paragraph at `node` stands in the list as it is, found by halving over the starts, or
    // the list's length where it is not there.
    size_t ListedAt(wxRichTextObjectList::compatibility_iterator node) const;

    mutable ScreenResolution m_dpi;
    std::vector<wxRichTextObjectList::compatibility_iterator> m_paragraphs;
    std::optional<ListStartingAt> m_drawingFrom;  // from the background to above the text
    int m_wheelRotation = 0;  // what the wheel turned short of a whole notch
    bool m_held = false;
    bool m_resizedWhileHeld = false;
    wxTimer m_staleTimer;  // owned and bound when first needed
    bool m_staleLines = false;
    bool m_layingOutStaleLines = false;
    int m_viewAtResize = 0;  // the first line shown, in scroll units, when the pane last took a size
    int m_laidOutWidth = -1;  // the width the whole text was last laid out for
    // Where PositionCaret last put the caret: for which position, text length and view, and whether
    // all of it showed.
    struct PlacedCaret
    {
        long position = -2;
        long last = -1;
        int viewY = -1;
        bool shown = false;
    } m_placedCaret;

    wxDECLARE_EVENT_TABLE();
};
