// Every place where the panes lean on wxWidgets' insides: state the library keeps private or
// protected, and code of the library's that the panes do again their own quicker way and must do
// exactly as the library does. Each is written for wxWidgets 3.2 (read in 3.2.2's sources; the tests
// ran against 3.2.2, wxGTK on Linux and wxMSW built with mingw-w64 under Wine) and is checked by the
// tests named beside it (tests/gui/<file>: <test>), which compare the panes with the library's own
// control or paragraphs; where no test can tell, that is said. A new version of the library may
// change any of them without a word, so the build stops on any other version until each place is read
// again in that version's sources and its tests pass there.
//
// Private state
//  1. The first node of a list (wxListBase::m_nodeFirst): RichTextPane::ListStartingAt lets the list
//     of paragraphs start at a later one while the control draws or hit-tests, so that its walk from
//     the list's start passes over no paragraph it would only skip. Reached by FirstNodeOf below; the
//     list is wx's own (wxUSE_STD_CONTAINERS off). The walks and their rule for passing over a
//     paragraph are wxRichTextParagraphLayoutBox::Draw's and wxRichTextCompositeObject::HitTest's,
//     which RichTextPane::FirstParagraphReaching and FirstParagraphAnswering follow.
//     LargeTextTest: ARepaintDrawsWhatTheWholeWalkDraws, APointerMotionFindsWhatTheWholeHitTestFinds
//     (what is drawn and hit from the later start is what the whole walk gives, and the list is whole
//     afterwards; a start that does not move at all passes them too, and costs only the time).
//
// Protected state
//  2. The range a layout box still has to lay out (wxRichTextParagraphLayoutBox::m_invalidRange),
//     which only the box's own Layout clears: LayOutEditedParagraph (PaneWriter.cpp) clears it as the
//     end of that Layout does, having laid the edited paragraphs out itself. Reached by MarkLaidOut.
//     LargeTextTest: LinesBreakAsTheLibraryBreaksThem, ARepaintDrawsWhatTheWholeWalkDraws,
//     AWheelNotchScrollsThreeLinesOfTextAndShowsThemWhole.
//  3. The control's scroll-bar bookkeeping (wxRichTextCtrl::m_setupScrollbarsCountInOnSize and
//     m_setupScrollbarsCount): RichTextPane::OnSize takes a new size without a layout and does the rest
//     of what wxRichTextCtrl::OnSize does, by TakeSizeWithoutLayout: the count, and on wxMSW the
//     buffer the control paints into. No test fails without either: the count keeps a scroll bar
//     from coming and going only for content whose height follows the width (images), which a pane
//     never holds. The new sizes themselves: LargeTextTest: ABigWriteIsLaidOutForTheWidthItsScrollBar-
//     Leaves; PaneViewTest: LinesStayClearOfTheScrollBar.
//  4. A paragraph's lines (wxRichTextParagraph::m_cachedLines) and whether floating objects touch it
//     (m_impactedByFloatingObjects): PaneParagraph fills, keeps, looks up and draws the lines itself,
//     as wxRichTextParagraph::Layout, AllocateLine, ClearUnusedLines and Draw do, and FindPosition
//     hands the library's FindPosition only the lines near the position. A derived class's own.
//     LargeTextTest: LinesBreakAsTheLibraryBreaksThem, ShortEditsShowWhatAWholeRepaintShows,
//     TheCaretGoesWhereTheControlPutsIt.
//
// The library's code, done again
//  5. wxRichTextCtrl::PositionCaret with GetCaretPositionForIndex: RichTextPane::PositionCaret, with
//     the paragraph that holds the caret found by halving, and the caret kept out of the margins as
//     there. LargeTextTest: TheCaretGoesWhereTheControlPutsIt.
//  6. wxRichTextParagraph::Layout's line breaking, with FindWrapPosition and GetRangeSize's height:
//     PaneParagraph::LineBreaker, FindWrap and RangeHeight, over measures the paragraph keeps
//     (MeasurePieces: what the library's measuring pass leaves on each object), and LayoutToBestSize
//     without wxRichTextObject's second layout where that changes nothing.
//     LargeTextTest: LinesBreakAsTheLibraryBreaksThem, ABigWriteIsLaidOutForTheWidthItsScrollBarLeaves.
//     Spacings and indents are converted as the library converts them (PaneParagraph::Pixels), but a
//     pane has none, and no test sets one.
//  7. wxRichTextParagraph::Draw and the unformatted part of its GetRangeSize: PaneParagraph::Draw
//     and GetRangeSize, over the lines and objects on the screen alone.
//     LargeTextTest: LinesBreakAsTheLibraryBreaksThem (drawings and caret places), ShortEditsShowWhat-
//     AWholeRepaintShows.
//  8. The rectangle wxRichTextCtrl::LayoutContent and wxRichTextParagraphLayoutBox::Layout hand a
//     paragraph whose layout an edit invalidated, the sizes the control's edit forgets and its layout
//     sets again, and the scroll bars it then sets up: LayOutEditedParagraph and TakeSizes
//     (PaneWriter.cpp); RichTextPane::NumberParagraphsFrom and MoveParagraphsAfter do CalculateRange's
//     numbering and Move to the paragraphs after the edit.
//     LargeTextTest: ALineEndSplitsItsParagraphAsTheControlsWriteDoes, TakingBackALineEndJoins-
//     ParagraphsAsTheControlsRemovalDoes, ShortEditsNumberEveryLaterParagraphAsTheControlWould,
//     ShortEditsShowWhatAWholeRepaintShows, LinesBreakAsTheLibraryBreaksThem.
//  9. The control's edits without their undo records: wxRichTextCtrl::Remove (RemoveFromPane), the
//     insertion of text into the object before it (InsertIntoObject), and Defragment's rule for
//     joining two text objects (Merge, PaneWriter.cpp; a wrong rule costs objects, not the text).
//     LargeTextTest: EveryPathKeepsTextObjectsShortAndTheTextExact, StylesAcrossObjectsAreTheWritten-
//     Ones, BackspaceTakesBackAcrossALongText, TakingBackALineEndJoinsParagraphsAsTheControlsRemovalDoes.
// 10. wxRichTextCtrl::OnIdle's layout of a long text a moment after a resize: RichTextPane::OnIdle,
//     without the scroll back, once the view has moved since. No test tells it from the library's
//     own, which lays the text out in the same idle pass but scrolls back.
// 11. The height and descent of "X" that wxRichTextPlainText::GetRangeSize gives with its widths:
//     CharacterWidths::Extents and MetricsOf (PaneParagraph.cpp). CharacterWidthsTest: SummedText-
//     WidthsAreTheDevicesOwn; LargeTextTest: LinesBreakAsTheLibraryBreaksThem. What the buffer's font
//     table answers for a look, kept by FontFor for the parts of the look the table's key is made of:
//     LargeTextTest: LinesBreakAsTheLibraryBreaksThem; PaneViewTest: LinesStayClearOfTheScrollBar (a
//     bigger font's text); no test changes the face alone.
#pragma once

#include <wx/list.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/version.h>

#if !wxCHECK_VERSION(3, 2, 0) || wxCHECK_VERSION(3, 3, 0)
#error "The panes reach into wxWidgets 3.2's rich-text control and do parts of its code again: \
read each place listed in source/pane/LibraryInternals.h in this version's sources, \
run the tests named there, and only then widen this check."
#endif
#if wxUSE_STD_CONTAINERS
#error "The panes move the first node of wx's own list of paragraphs (source/pane/LibraryInternals.h, 1): \
a wxWidgets built with wxUSE_STD_CONTAINERS keeps its lists in std::list, where that takes other code."
#endif

namespace LibraryInternals
{
// The list's first node, which its calls move only by making the nodes anew (1).
wxNodeBase*& FirstNodeOf(wxListBase& list);

// Clears what the box has left to lay out, as the end of its own Layout does (2).
void MarkLaidOut(wxRichTextParagraphLayoutBox& box);

// What wxRichTextCtrl::OnSize does besides laying out and repainting: the buffer it paints into made
// for the new size, and the count that tells a scroll bar change of the resize from one of a repaint
// (3).
void TakeSizeWithoutLayout(wxRichTextCtrl& control);
}
