// Long texts in the panes: every text object stays short by any path, the text, its styles and
// selections are exactly what single writes give, and lines break as the control itself breaks them.
#include "GuiTest.h"
#include "TestText.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/uiaction.h>

#include "Pane.h"
#include "PaneParagraph.h"
#include "PaneWriter.h"
#include "RichTextPane.h"

namespace
{
wxString Repeat(const wxString& unit, size_t count)
{
    wxString text;
    text.reserve(unit.length() * count);
    for (size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

struct ObjectCensus
{
    size_t objects = 0;
    size_t longest = 0;
    size_t paragraphs = 0;
    size_t ownParagraphs = 0;
};

ObjectCensus CountObjects(wxRichTextCtrl* pane)
{
    ObjectCensus census;
    for (wxRichTextObject* p : pane->GetBuffer().GetChildren())
    {
        auto* paragraph = wxDynamicCast(p, wxRichTextParagraph);
        if (!paragraph)
            continue;
        ++census.paragraphs;
        if (dynamic_cast<PaneParagraph*>(paragraph))
            ++census.ownParagraphs;
        for (wxRichTextObject* child : paragraph->GetChildren())
        {
            ++census.objects;
            if (auto* text = wxDynamicCast(child, wxRichTextPlainText))
                census.longest = std::max(census.longest, text->GetText().length());
        }
    }
    return census;
}

// Lays a control out at the width it keeps. wxMSW shows or hides a scroll bar inside the layout that
// asks for it and sends the size event at once; the control then drops the layout it has just made or,
// past 20,000 characters, lays out only what is in view and leaves the rest to its idle handler, 50 ms
// later, which also scrolls back to where the window was at the resize. wxGTK sends the event later,
// through the event loop. A layout read before the control has settled is one of the wrong width.
void LayOutSettled(wxRichTextCtrl* pane)
{
    // Lines an edit left for a pause in the typing are laid out as the pause would.
    if (auto* own = dynamic_cast<RichTextPane*>(pane))
        own->LayOutStaleLines();
    for (int round = 0; round < 3; ++round)
    {
        const wxSize client = pane->GetClientSize();
        pane->ForceDelayedLayout();
        pane->LayoutContent();
        if (pane->GetClientSize() == client && !pane->GetFullLayoutRequired() && !pane->GetBuffer().IsDirty())
            return;
    }
    ADD_FAILURE() << "the control's layout did not settle";
}

// What a pane holds once it has been laid out and painted, when the control merges what it can.
ObjectCensus SettledCensus(wxRichTextCtrl* pane)
{
    pane->LayoutContent();
    pane->Refresh();
    pane->Update();
    DrainEvents(20);
    return CountObjects(pane);
}

class LargeTextTest : public FrameTest
{
protected:
    void ExpectShortObjects(wxRichTextCtrl* pane, const wxString& expected)
    {
        const ObjectCensus census = SettledCensus(pane);
        EXPECT_EQ(pane->GetValue().length(), expected.length());
        EXPECT_TRUE(pane->GetValue() == expected) << "the pane's text differs from what was written";
        EXPECT_LE(census.longest, kPaneTextObjectLength);
        // Short writes join their neighbours instead of piling up as objects of their own.
        EXPECT_LE(census.objects, census.paragraphs + 3 * (expected.length() / kPaneTextObjectLength) + 3);
    }
};
}

TEST_F(LargeTextTest, EveryPathKeepsTextObjectsShortAndTheTextExact)
{
    const wxString hex = Repeat(wxS("0x41"), 30000);
    const wxString lines = Repeat(Repeat(wxS("abc def "), 700) + wxS("\n"), 4);
    const struct
    {
        const char* name;
        std::function<wxString(wxRichTextCtrl*)> fill;  // returns the text the pane must hold
    } cases[] = {
        {"one long write",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, hex);
             return hex;
         }},
        {"long lines with line ends",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, lines);
             return lines;
         }},
        // Big enough to reach the control in several batches, which must join up as one write.
        {"many lines, several of them empty",
         [&](wxRichTextCtrl* pane) {
             const wxString text = Repeat(wxS("line of text\n\n\r\nlast\r") + Repeat(wxS("x"), 3000) + wxS("\n"), 60);
             // What the control makes of it in one write of its own.
             pane->WriteText(text);
             const wxString expected = pane->GetValue();
             pane->Clear();
             WriteToPane(pane, text);
             return expected;
         }},
        {"typed one chunk at a time",
         [&](wxRichTextCtrl* pane) {
             for (int i = 0; i < 1500; ++i)
                 WriteToPane(pane, wxS("0x41"));
             return Repeat(wxS("0x41"), 1500);
         }},
        {"typed into the middle of a long object",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, hex);
             pane->SetInsertionPoint(1001);
             for (int i = 0; i < 700; ++i)
                 WriteToPane(pane, wxS("xyz"));
             return hex.Left(1001) + Repeat(wxS("xyz"), 700) + hex.Mid(1001);
         }},
        {"written between two objects",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, hex);
             pane->SetInsertionPoint(static_cast<long>(kPaneTextObjectLength));
             WriteToPane(pane, Repeat(wxS("q"), 5000));
             return hex.Left(kPaneTextObjectLength) + Repeat(wxS("q"), 5000) + hex.Mid(kPaneTextObjectLength);
         }},
        {"removed from the end, a chunk at a time",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, hex);
             for (int i = 0; i < 1200; ++i)
                 RemoveFromPane(pane, pane->GetLastPosition() - 4, pane->GetLastPosition());
             return hex.Left(hex.length() - 4800);
         }},
        // Emptying a short object between two long ones must not leave them merged past the limit.
        {"removed between objects",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, hex);
             pane->SetInsertionPoint(static_cast<long>(kPaneTextObjectLength));
             WriteToPane(pane, wxS("zz"));
             const long at = static_cast<long>(kPaneTextObjectLength);
             RemoveFromPane(pane, at, at + 1);
             RemoveFromPane(pane, at, at + 1);
             RemoveFromPane(pane, at - 2, at + 2);
             return hex.Left(at - 2) + hex.Mid(at + 2);
         }},
        {"line ends removed, joining long lines",
         [&](wxRichTextCtrl* pane) {
             WriteToPane(pane, lines);
             const long firstEnd = static_cast<long>(lines.find(wxS('\n')));
             RemoveFromPane(pane, firstEnd, firstEnd + 1);
             wxString expected = lines;
             expected.erase(firstEnd, 1);
             return expected;
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
        {
            pane->Clear();
            const wxString expected = c.fill(pane);
            ExpectShortObjects(pane, expected);
            EXPECT_EQ(CountObjects(pane).ownParagraphs, CountObjects(pane).paragraphs);
        }
    }
}

// The marks that keep objects apart are properties, which neither the look of the text, GetStyle,
// the pane's default style nor the font a user chooses ever show.
TEST_F(LargeTextTest, StylesAcrossObjectsAreTheWrittenOnes)
{
    wxRichTextCtrl* pane = m_frame->m_transText;
    wxRichTextAttr first;
    first.SetTextColour(*wxBLUE);
    first.SetFontSize(12);
    m_frame->m_transStyle = first;
    pane->SetDefaultStyle(first);
    const wxString hex = Repeat(wxS("0x41"), 5000);
    WriteToPane(pane, hex);
    for (int i = 0; i < 600; ++i)
        WriteToPane(pane, wxS("0x42"));
    SettledCensus(pane);

    wxRichTextAttr atStart;
    ASSERT_TRUE(pane->GetStyle(0, atStart));
    EXPECT_EQ(atStart.GetTextColour(), *wxBLUE);
    EXPECT_EQ(atStart.GetFontSize(), 12);
    EXPECT_TRUE(atStart.GetCharacterStyleName().empty());
    for (long position = 0; position < pane->GetLastPosition(); position += 97)
    {
        wxRichTextAttr attr;
        ASSERT_TRUE(pane->GetStyle(position, attr)) << position;
        EXPECT_TRUE(attr == atStart) << "position " << position;
    }

    // The idle pass keeps giving the pane the user's style, and text written afterwards shows it.
    wxIdleEvent idle;
    m_frame->ProcessWindowEvent(idle);
    EXPECT_TRUE(pane->GetDefaultStyleEx() == m_frame->m_transStyle);

    const wxFont chosen = wxFont(wxFontInfo(20).Family(wxFONTFAMILY_SWISS).Bold());
    wxTEST_DIALOG(SendButton(ID_TRANS_FONT), wxExpectModal<wxFontDialog>(chosen, *wxRED));
    EXPECT_TRUE(pane->GetDefaultStyleEx() == m_frame->m_transStyle);
    const long later = pane->GetLastPosition();
    for (int i = 0; i < 700; ++i)
        WriteToPane(pane, wxS("0x43"));
    ExpectShortObjects(pane, hex + Repeat(wxS("0x42"), 600) + Repeat(wxS("0x43"), 700));
    for (long position : {later, later + 1000, pane->GetLastPosition() - 1})
    {
        wxRichTextAttr attr;
        ASSERT_TRUE(pane->GetStyle(position, attr)) << position;
        EXPECT_EQ(attr.GetFontSize(), 20) << position;
        EXPECT_EQ(attr.GetFontWeight(), wxFONTWEIGHT_BOLD) << position;
        EXPECT_EQ(attr.GetTextColour(), *wxRED) << position;
        EXPECT_TRUE(attr.GetCharacterStyleName().empty()) << position;
    }
    wxRichTextAttr before;
    ASSERT_TRUE(pane->GetStyle(later - 1, before));
    EXPECT_TRUE(before == atStart);
}

TEST_F(LargeTextTest, SelectionsAndMirroringCrossObjectBoundaries)
{
    const size_t count = 3 * kPaneTextObjectLength + 11;
    wxString left;
    for (size_t i = 0; i < count; ++i)
        left += wxUniChar('a' + static_cast<int>(i % 26));
    WriteToPane(m_frame->m_origText, left);
    wxString right;
    for (size_t i = 0; i < count; ++i)
    {
        const wxString chunk = wxString::Format(wxS("0x%X"), static_cast<unsigned>('a' + i % 26));
        m_frame->m_history.push_back(chunk);
        right += chunk;
    }
    WriteToPane(m_frame->m_transText, right);
    SettledCensus(m_frame->m_origText);
    SettledCensus(m_frame->m_transText);

    const long boundary = static_cast<long>(kPaneTextObjectLength);
    const struct
    {
        long from, to;
    } selections[] = {{boundary - 3, boundary + 3}, {5, 2 * boundary + 7}, {0, static_cast<long>(count)}};
    for (const auto& s : selections)
    {
        SCOPED_TRACE(testing::Message() << s.from << ".." << s.to);
        m_frame->m_origText->SetSelection(s.from, s.to);
        EXPECT_EQ(m_frame->m_origText->GetSelectionRange(), wxRichTextRange(s.from, s.to));
        EXPECT_EQ(U8(m_frame->m_origText->GetStringSelection()), U8(left.Mid(s.from, s.to - s.from)));

        wxIdleEvent idle;
        m_frame->ProcessWindowEvent(idle);
        const long start = static_cast<long>(4 * s.from);
        const long end = static_cast<long>(4 * s.to);
        EXPECT_EQ(m_frame->m_transText->GetSelectionRange(), wxRichTextRange(start, end));
        EXPECT_EQ(U8(m_frame->m_transText->GetStringSelection()), U8(right.Mid(start, end - start)));
    }
}

TEST_F(LargeTextTest, BackspaceTakesBackAcrossALongText)
{
    const size_t count = 2 * kPaneTextObjectLength + 50;
    WriteToPane(m_frame->m_origText, Repeat(wxS("a"), count));
    WriteToPane(m_frame->m_transText, Repeat(wxS("0x61"), count));
    m_frame->m_history.assign(count, wxS("0x61"));
    m_frame->m_origText->SetFocus();
    wxUIActionSimulator sim;
    sim.MouseMove(MiddleOf(m_frame->m_origText));
    DrainEvents(50);

    // One Backspace at the end, one right after an object's end.
    m_frame->m_origText->SetInsertionPointEnd();
    sim.Char(WXK_BACK);
    DrainEvents(100);
    m_frame->m_origText->SetInsertionPoint(static_cast<long>(kPaneTextObjectLength) + 1);
    sim.Char(WXK_BACK);
    DrainEvents(100);

    EXPECT_EQ(m_frame->m_history.size(), count - 2);
    ExpectShortObjects(m_frame->m_origText, Repeat(wxS("a"), count - 2));
    ExpectShortObjects(m_frame->m_transText, Repeat(wxS("0x61"), count - 2));
}

// The panes' paragraphs break lines as the control's own paragraphs do: the same text, as the same
// objects, laid out by the library in a second control of the same size must give the same lines.


TEST_F(LargeTextTest, LinesBreakAsTheLibraryBreaksThem)
{
    const wxFont roman(18, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    wxRichTextAttr big;
    big.SetFontSize(30);
    const struct
    {
        const char* name;
        std::function<void(wxRichTextCtrl*)> fill;
    } cases[] = {
        {"hex without spaces", [](wxRichTextCtrl* p) { WriteToPane(p, Repeat(wxS("0x41"), 9000)); }},
        {"words", [](wxRichTextCtrl* p) { WriteToPane(p, Repeat(wxS("lorem ipsum dolor sit amet "), 900)); }},
        {"tabs and a long word",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("a\tbb\tccc "), 700) + Repeat(wxS("w"), 3000) + Repeat(wxS(" x"), 900));
         }},
        // A tab's width depends on where it starts: a tab at a line's start, tabs in a row, tabs past
        // the last of the twenty default tab stops (10 mm apart), lines broken at a tab.
        {"lines with tabs",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("\tone\t\ttwo three\tfour\n") + Repeat(wxS("\t"), 30) + wxS("x\n") +
                                       Repeat(wxS("word\t"), 40) + wxS("\n"),
                                   20));
         }},
        // Laid out narrower first: the lines are made anew from the kept measures.
        {"tabs laid out at another width first",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("\tone\t\ttwo three\tfour "), 300));
             p->SetSize(wxSize(250, 400));
             LayOutSettled(p);
             p->SetSize(wxSize(390, 400));
         }},
        // An edit before a tab moves it: its object must be measured again.
        {"tabs moved by edits",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("0x41\t0x42 "), 600));
             p->LayoutContent();
             for (long at : {3L, 2000L, 5000L})
             {
                 p->SetInsertionPoint(at);
                 WriteToPane(p, wxS("0xFF"));
                 p->LayoutContent();
                 RemoveFromPane(p, at, at + 3);
                 p->LayoutContent();
             }
             p->SetInsertionPointEnd();
             for (int i = 0; i < 200; ++i)
                 WriteToPane(p, i % 5 ? wxS("0x4") : wxS("\t"));
         }},
        {"Cyrillic lines", [](wxRichTextCtrl* p) { WriteToPane(p, Repeat(wxS("съешь же ещё этих булок\n"), 300)); }},
        {"two sizes",
         [&](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("0x41 "), 1000));
             p->SetDefaultStyle(big);
             WriteToPane(p, Repeat(wxS("0x42"), 1500));
             p->SetDefaultStyle(wxRichTextAttr());
             WriteToPane(p, Repeat(wxS("0x43 "), 1000));
         }},
        {"typed", [](wxRichTextCtrl* p) {
             for (int i = 0; i < 900; ++i)
                 WriteToPane(p, i % 7 ? wxS("0x4") : wxS(" x"));
         }},
        {"short and empty lines", [](wxRichTextCtrl* p) { WriteToPane(p, wxS("a\n\nbc d\n\n")); }},
        // Edits after a first layout, which lay out only what they change.
        {"edited in the middle and at the end",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("0x41 0x42 0x4"), 1500));
             p->LayoutContent();
             for (long at : {9000L, 100L, 15000L, 9001L})
             {
                 p->SetInsertionPoint(at);
                 WriteToPane(p, wxS("0xFFFFFFE0"));
                 p->LayoutContent();
                 RemoveFromPane(p, at + 20, at + 23);
                 p->LayoutContent();
             }
             p->SetInsertionPointEnd();
             for (int i = 0; i < 300; ++i)
             {
                 WriteToPane(p, i % 3 ? wxS("0x4") : wxS(" "));
                 if (i % 50 == 0)
                     RemoveFromPane(p, p->GetLastPosition() - 2, p->GetLastPosition());
             }
         }},
        {"lines edited", [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("one two three\n"), 200));
             p->LayoutContent();
             p->SetInsertionPoint(50);
             WriteToPane(p, Repeat(wxS("x"), 3000));
             p->LayoutContent();
             RemoveFromPane(p, 40, 60);
         }},
        // Enter splits a paragraph: short ones, a long wrapped one, at a start and at the very end.
        {"line ends typed", [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("one two three\n"), 60) + Repeat(wxS("0x41 0x42 "), 300) + wxS("\nend"));
             p->LayoutContent();
             // The size the toolkit gives the new pane lays it all out again: the edits come after.
             DrainEvents(100);
             for (long at : {20L, 14L, 1500L, 1000L, 1L, p->GetLastPosition()})
             {
                 p->SetInsertionPoint(at);
                 WriteToPane(p, at % 2 ? wxS("\n") : wxS("\r"));
                 WriteToPane(p, wxS("x"));
             }
         }},
        // A line end taken back joins two paragraphs: short ones, and a short one to a long one.
        {"line ends taken back", [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("one two three\n"), 60) + Repeat(wxS("0x41 0x42 "), 300) + wxS("\nend"));
             p->LayoutContent();
             DrainEvents(100);
             for (long at : {27L, 13L, 825L, 100L})
                 RemoveFromPane(p, at, at + 1);
         }},
        // Edits near the top of a long paragraph leave the lines far below the screen for later; a
        // pause in the edits lays them out, and the next edits start from them either way.
        {"edited near the top, the rest laid out later",
         [](wxRichTextCtrl* p) {
             WriteToPane(p, Repeat(wxS("0x410xFFFFFFEF0x6C0x20"), 1500));
             p->LayoutContent();
             p->Scroll(0, 0);
             // The new pane's size comes from the toolkit a moment after it was made, and a new size
             // lays all of a paragraph out.
             DrainEvents(100);
             auto* paragraph = dynamic_cast<PaneParagraph*>(p->GetBuffer().GetChildren().GetFirst()->GetData());
             ASSERT_TRUE(paragraph);
             // The lines left below still cover the text, one after the other, and keep the pane as
             // high as it was.
             auto expectLinesCoverTheText = [paragraph]() {
                 long next = 0;
                 for (const wxRichTextLine* line : paragraph->GetLines())
                 {
                     EXPECT_EQ(line->GetRange().GetStart(), next);
                     next = line->GetRange().GetEnd() + 1;
                 }
                 EXPECT_EQ(next, paragraph->GetRange().GetLength() - 1);
             };
             const int height = paragraph->GetCachedSize().y;
             RemoveFromPane(p, 300, 304);
             EXPECT_GT(paragraph->StaleLinesStart(), 304);
             expectLinesCoverTheText();
             EXPECT_NEAR(paragraph->GetCachedSize().y, height, p->GetCharHeight());
             p->SetInsertionPoint(200);
             WriteToPane(p, wxS("0xFFFFFFE0"));
             RemoveFromPane(p, 20000, 20004);
             EXPECT_GT(paragraph->StaleLinesStart(), 304);
             expectLinesCoverTheText();
             EXPECT_NEAR(paragraph->GetCachedSize().y, height, 3 * p->GetCharHeight());
             // A moment later they still wait; once the typing has paused they are laid out.
             DrainEvents(200);
             EXPECT_GT(paragraph->StaleLinesStart(), 304);
             DrainEvents(1500);
             EXPECT_EQ(paragraph->StaleLinesStart(), -1);
             // A typed key leaves them; a key that moves the insertion point lays them out first.
             RemoveFromPane(p, 100, 104);
             EXPECT_GT(paragraph->StaleLinesStart(), 104);
             for (int code : {int('A'), int(WXK_LEFT)})
             {
                 wxKeyEvent key(wxEVT_KEY_DOWN);
                 key.m_keyCode = code;
                 key.SetEventObject(p);
                 p->GetEventHandler()->ProcessEvent(key);
                 if (code == 'A')
                 {
                     EXPECT_GT(paragraph->StaleLinesStart(), 104);
                 }
             }
             EXPECT_EQ(paragraph->StaleLinesStart(), -1);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxRichTextCtrl* ours = new RichTextPane(m_frame->m_panesPanel, wxID_ANY, wxEmptyString, wxPoint(0, 0),
                                                wxSize(390, 400), wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
        auto* library = new wxRichTextCtrl(m_frame->m_panesPanel, wxID_ANY, wxEmptyString, wxPoint(0, 0),
                                           wxSize(390, 400), wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
        // Both at one width all along: a scroll bar that comes and goes with the text would change it,
        // on wxGTK at moments of the toolkit's choosing.
        for (wxRichTextCtrl* pane : {ours, library})
        {
            pane->SetFont(roman);
            pane->SetEditable(false);
            pane->EnableVerticalScrollbar(false);
        }
        c.fill(ours);
        LayOutSettled(ours);
        DrainEvents(20);

        // The same objects, in the library's own paragraphs.
        wxRichTextBuffer& copy = library->GetBuffer();
        copy.DeleteChildren();
        for (wxRichTextObject* p : ours->GetBuffer().GetChildren())
            copy.AppendChild(static_cast<wxRichTextParagraph*>(p)->wxRichTextParagraph::Clone());
        copy.UpdateRanges();
        copy.Invalidate(wxRICHTEXT_ALL);
        LayOutSettled(library);
        LayOutSettled(ours);
        ASSERT_EQ(ours->GetClientSize(), library->GetClientSize());

        const wxRichTextObjectList& mine = ours->GetBuffer().GetChildren();
        const wxRichTextObjectList& theirs = copy.GetChildren();
        ASSERT_EQ(mine.GetCount(), theirs.GetCount());
        int quick = 0;
        auto m = mine.begin();
        for (auto t = theirs.begin(); t != theirs.end(); ++t, ++m)
        {
            auto* a = static_cast<wxRichTextParagraph*>(*m);
            auto* b = static_cast<wxRichTextParagraph*>(*t);
            if (auto* own = dynamic_cast<PaneParagraph*>(a))
                quick += own->QuickLayouts() > 0;
            EXPECT_EQ(dynamic_cast<PaneParagraph*>(b), nullptr);
            EXPECT_EQ(a->GetRange(), b->GetRange());
            EXPECT_EQ(a->GetCachedSize(), b->GetCachedSize());
            EXPECT_EQ(a->GetPosition(), b->GetPosition());
            EXPECT_EQ(a->GetMaxSize(), b->GetMaxSize());
            EXPECT_EQ(a->GetMinSize(), b->GetMinSize());
            ASSERT_EQ(a->GetLines().size(), b->GetLines().size()) << "paragraph at " << a->GetRange().GetStart();
            for (size_t i = 0; i < a->GetLines().size(); ++i)
            {
                const wxRichTextLine* x = a->GetLines()[i];
                const wxRichTextLine* y = b->GetLines()[i];
                SCOPED_TRACE(testing::Message() << "line " << i);
                EXPECT_EQ(x->GetRange(), y->GetRange());
                EXPECT_EQ(x->GetPosition(), y->GetPosition());
                EXPECT_EQ(x->GetSize(), y->GetSize());
                EXPECT_EQ(x->GetDescent(), y->GetDescent());
            }
        }
        EXPECT_EQ(quick, static_cast<int>(mine.GetCount())) << "some paragraphs were laid out by the library";

        // Carets at and after tabs, near the start and past the middle, where there are any; a
        // selection from the first tab on.
        const long last = ours->GetLastPosition();
        std::vector<long> positions = {-1L, 0L, 1L, last / 3, last / 2, last - 1, last};
        const wxString value = ours->GetValue();
        long selectedFrom = last / 3;
        for (size_t from : {size_t(0), value.length() / 2})
        {
            const size_t tab = value.find(wxS('\t'), from);
            if (tab == wxString::npos)
                continue;
            positions.insert(positions.end(), {static_cast<long>(tab), static_cast<long>(tab) + 1});
            if (from == 0)
                selectedFrom = static_cast<long>(tab);
        }
        const wxRichTextRange selected(selectedFrom, last / 2);

        // Drawn and with the caret placed as the library's own paragraphs are: the whole window, and
        // the parts of it that a blinking caret and a fading scroll bar ask to be drawn again, with
        // and without a selection.
        const int height = ours->GetBuffer().GetCachedSize().y;
        const wxRect areas[] = {{0, 0, 390, 300}, {150, 40, 2, 22}, {384, 0, 6, 300}, {0, 100, 390, 25}};
        for (int y : {0, height / 2, std::max(0, height - 300)})
        for (bool withSelection : {false, true})
        for (const wxRect& area : areas)
        {
            SCOPED_TRACE(testing::Message() << "drawn from y " << y << ", area x " << area.x << " width " << area.width
                                            << (withSelection ? ", with a selection" : ""));
            wxImage drawn[2];
            int which = 0;
            for (wxRichTextCtrl* pane : {ours, library})
            {
                wxBitmap bitmap(390, 300);
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                dc.SetDeviceOrigin(0, -y);
                dc.SetClippingRegion(area.x, area.y + y, area.width, area.height);
                wxRichTextDrawingContext context(&pane->GetBuffer());
                const wxRichTextSelection selection =
                    withSelection ? wxRichTextSelection(selected, &pane->GetBuffer()) : wxRichTextSelection();
                pane->GetBuffer().Draw(dc, context, pane->GetBuffer().GetOwnRange(), selection,
                                       wxRect(area.x, area.y + y, area.width, area.height), 0, 0);
                dc.DestroyClippingRegion();
                dc.SelectObject(wxNullBitmap);
                drawn[which++] = bitmap.ConvertToImage();
            }
            ASSERT_TRUE(drawn[0].IsOk() && drawn[1].IsOk());
            const unsigned char* data = drawn[0].GetData();
            if (area.width == 390 && area.height == 300)
            {
                EXPECT_TRUE(std::any_of(data, data + 390 * 300 * 3, [](unsigned char c) { return c < 128; }))
                    << "nothing was drawn";
            }
            EXPECT_EQ(0, memcmp(drawn[0].GetData(), drawn[1].GetData(), 390 * 300 * 3)) << "the drawings differ";
        }
        wxClientDC dcOurs(ours), dcLibrary(library);
        wxRichTextDrawingContext contextOurs(&ours->GetBuffer()), contextLibrary(&copy);
        for (long index : positions)
        {
            for (bool lineStart : {false, true})
            {
                wxPoint a, b;
                int ha = 0, hb = 0;
                const bool fa = ours->GetBuffer().FindPosition(dcOurs, contextOurs, index, a, &ha, lineStart);
                const bool fb = copy.FindPosition(dcLibrary, contextLibrary, index, b, &hb, lineStart);
                EXPECT_EQ(fa, fb) << index;
                EXPECT_EQ(a, b) << index;
                EXPECT_EQ(ha, hb) << index;
            }
        }
        EXPECT_TRUE(ours->GetValue() == library->GetValue());
        ours->Destroy();
        library->Destroy();
    }
}

namespace
{
// What the pane shows on the screen.
wxImage Shown(wxRichTextCtrl* pane)
{
    pane->Update();
    DrainEvents(20);
    return ScreenImage(pane->GetScreenRect());
}

bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3) == 0;
}
}

// Short edits repaint only part of a pane; what the pane then shows must be what painting all of it
// shows, wherever the edit is and whatever it moves: in a short line, at the end and in the middle of
// a long paragraph where every line after the edit moves, where a word moves back a line, and where
// tabs move.
TEST_F(LargeTextTest, ShortEditsShowWhatAWholeRepaintShows)
{
    const struct
    {
        const char* name;
        wxString text;
    } cases[] = {
        {"short lines", Repeat(wxS("lorem ipsum\n"), 300)},
        {"hex without spaces", Repeat(wxS("0x41"), 9000)},
        {"words", Repeat(wxS("lorem ipsum dolor sit amet consectetur "), 600)},
        // Every tab after an edit moves, and may change its width.
        {"tabs", Repeat(wxS("0x41\t0x42 \t"), 1500)},
    };
    wxRichTextCtrl* pane = m_frame->m_transText;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        pane->Clear();
        WriteToPane(pane, c.text);
        const long last = pane->GetLastPosition();
        for (long at : {last, last / 2 + 1, 30L})
        {
            SCOPED_TRACE(testing::Message() << "at " << at);
            pane->SetInsertionPoint(at);
            // The edit's line in the middle of the window, where all of its effects show.
            LayOutSettled(pane);
            const wxRichTextLine* line = pane->GetFocusObject()->GetLineAtPosition(std::max(0L, at - 1));
            ASSERT_TRUE(line);
            int unitX = 1, unitY = 1;
            pane->GetScrollPixelsPerUnit(&unitX, &unitY);
            const int middle = line->GetAbsolutePosition().y - pane->GetClientSize().y / 2;
            pane->Scroll(0, std::max(0, middle) / std::max(1, unitY));
            pane->GetCaret()->Hide();
            const wxImage before = Shown(pane);
            ASSERT_LT(pane->GetFirstVisiblePoint().y, line->GetAbsolutePosition().y);
            ASSERT_GT(pane->GetFirstVisiblePoint().y + pane->GetClientSize().y,
                      line->GetAbsolutePosition().y + line->GetSize().y);
            // The last one wraps a short line, and the paragraphs below it move.
            const wxString edits[] = {wxS("0x42"), wxS("x y"), wxS("WWWWWWWWWWWW"),
                                      wxS(" lorem ipsum dolor sit amet consectetur adipiscing")};
            long length = 0;
            for (const wxString& typed : edits)
            {
                WriteToPane(pane, typed);
                length += static_cast<long>(typed.length());
                // The edited paragraph sits right below the one before it, where a whole layout puts it.
                wxRichTextParagraphLayoutBox* box = pane->GetFocusObject();
                auto node = box->GetChildren().Find(box->GetParagraphAtPosition(at));
                ASSERT_TRUE(node);
                if (const auto previous = node->GetPrevious())
                {
                    EXPECT_EQ(node->GetData()->GetPosition().y,
                              previous->GetData()->GetPosition().y + previous->GetData()->GetCachedSize().y);
                }
                const wxImage shown = Shown(pane);
                // The first edit lands on the line shown (the later ones may wrap below the window at the
                // text's end); unchanged, the screen is not being read as it is.
                if (length == static_cast<long>(typed.length()))
                {
                    EXPECT_FALSE(SameImage(before, shown)) << "typing \"" << typed << "\" showed nothing";
                }
                pane->Refresh();
                EXPECT_TRUE(SameImage(shown, Shown(pane))) << "typing \"" << typed << "\" left the screen different";
            }
            for (long count : {1L, 11L, length - 12})
            {
                RemoveFromPane(pane, at, at + count);
                const wxImage shown = Shown(pane);
                pane->Refresh();
                EXPECT_TRUE(SameImage(shown, Shown(pane))) << "removing " << count << " left the screen different";
            }
            EXPECT_TRUE(pane->GetValue() == c.text);
        }
    }
}

// A notch of the mouse wheel scrolls three lines of each pane's text, whatever its font, and a notch
// back returns to where it was.
TEST_F(LargeTextTest, AWheelNotchScrollsThreeLinesOfTextAndShowsThemWhole)
{
    for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
    {
        SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
        // One long paragraph, so that its lines stand apart by the font's line height alone.
        WriteToPane(pane, Repeat(wxS("0x41"), 20000));
        pane->LayoutContent();
        // wxMSW sets the scroll bars up when the pane is painted.
        pane->Refresh();
        pane->Update();
        DrainEvents(20);
        pane->Scroll(0, 0);
        DrainEvents(20);
        const wxRichTextParagraph* paragraph = pane->GetFocusObject()->GetParagraphAtPosition(0);
        ASSERT_TRUE(paragraph);
        ASSERT_GT(paragraph->GetLines().size(), 4u);
        const int threeLines = paragraph->GetLines()[3]->GetPosition().y - paragraph->GetLines()[0]->GetPosition().y;
        int unitX = 1, unitY = 1;
        pane->GetScrollPixelsPerUnit(&unitX, &unitY);

        auto notch = [&](int rotation) {
            wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
            wheel.SetEventObject(pane);
            wheel.m_wheelRotation = rotation;
            wheel.m_wheelDelta = 120;
            wheel.m_linesPerAction = 3;
            wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
            pane->GetEventHandler()->ProcessEvent(wheel);
            DrainEvents(20);
            return pane->GetViewStart().y * unitY;
        };
        pane->GetCaret()->Hide();
        // A new size, as when the window is resized or its scroll bar comes, lays a long text out later
        // at idle; a notch at once after it must stay.
        wxSizeEvent size(pane->GetSize(), pane->GetId());
        size.SetEventObject(pane);
        pane->GetEventHandler()->ProcessEvent(size);
        const int down = notch(-120);
        EXPECT_NEAR(down, threeLines, unitY);
        DrainEvents(2 * wxRICHTEXT_DEFAULT_LAYOUT_INTERVAL);
        EXPECT_EQ(pane->GetViewStart().y * unitY, down) << "the layout after the new size scrolled back";
        // The toolkit may move what was shown and paint only what comes into view; the seam must not show.
        const wxImage scrolled = Shown(pane);
        pane->Refresh();
        EXPECT_TRUE(SameImage(scrolled, Shown(pane))) << "a notch down left the screen unlike a whole repaint";
        EXPECT_EQ(notch(120), 0);
        const wxImage back = Shown(pane);
        pane->Refresh();
        EXPECT_TRUE(SameImage(back, Shown(pane))) << "a notch up left the screen unlike a whole repaint";

        // An edit on the screen leaves the lines far below it for later; a notch right after it lays
        // them out first and scrolls as far, at the top and further down.
        for (int top : {0, 400 * threeLines})
        {
            pane->Scroll(0, top / unitY);
            DrainEvents(20);
            const int shown = pane->GetViewStart().y * unitY;
            const long first = pane->GetFirstVisiblePosition();
            RemoveFromPane(pane, first + 8, first + 12);
            DrainEvents(20);
            const auto* edited = dynamic_cast<const PaneParagraph*>(pane->GetFocusObject()->GetParagraphAtPosition(0));
            ASSERT_TRUE(edited);
            EXPECT_GE(edited->StaleLinesStart(), 0);
            EXPECT_NEAR(notch(-120), shown + threeLines, unitY);
            EXPECT_EQ(edited->StaleLinesStart(), -1);
        }
        const wxImage afterEdit = Shown(pane);
        pane->Refresh();
        EXPECT_TRUE(SameImage(afterEdit, Shown(pane))) << "a notch after an edit left the screen unlike a whole repaint";
        pane->GetCaret()->Show();
    }
}

namespace
{
// The lines the pane shows once it has settled are the ones a whole layout at its width makes.
void ExpectLinesForItsWidth(wxRichTextCtrl* pane)
{
    DrainEvents(2 * wxRICHTEXT_DEFAULT_LAYOUT_INTERVAL);
    const std::vector<LineShape> shown = LinesOf(pane);
    ASSERT_FALSE(shown.empty());
    pane->GetBuffer().Invalidate(wxRICHTEXT_ALL);
    pane->LayoutContent();
    const std::vector<LineShape> whole = LinesOf(pane);
    ASSERT_EQ(shown.size(), whole.size()) << "lines laid out for another width";
    for (size_t i = 0; i < shown.size(); ++i)
        ASSERT_EQ(shown[i], whole[i]) << "line " << i << " was laid out for another width";
}
}

// A big write that brings the vertical scroll bar is laid out once, at the width the bar leaves, and
// a new size of the same width keeps the lines. Where the text only seemed too tall (characters that
// take no room), the bar goes again and the lines follow the pane's whole width; a new size, narrower,
// wider or only taller, leaves the lines a whole layout for it makes.
TEST_F(LargeTextTest, ABigWriteIsLaidOutForTheWidthItsScrollBarLeaves)
{
    for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
    {
        SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
        const int withoutBar = pane->GetClientSize().x;

        WriteToPane(pane, Repeat(wxS("0x41 0x42 0x4"), 4000) + Repeat(wxS("line\r\n"), 3000));
        ExpectLinesForItsWidth(pane);
        EXPECT_LT(pane->GetClientSize().x, withoutBar) << "no scroll bar came with a tall text";

        const wxSize frame = m_frame->GetSize();
        // Wider first: the frame is as narrow as its strip lets it be.
        for (const wxSize& size : {wxSize(frame.x + 120, frame.y), wxSize(frame.x + 60, frame.y),
                                   wxSize(frame.x + 60, frame.y + 90), frame})
        {
            SCOPED_TRACE(testing::Message() << "frame " << size.x << "x" << size.y);
            m_frame->SetSize(size);
            m_frame->Layout();
            ExpectLinesForItsWidth(pane);
        }

        pane->Clear();
        DrainEvents(50);
        WriteToPane(pane, Repeat(wxString(wxUniChar(0x200B)), 100000));
        ExpectLinesForItsWidth(pane);
        // Zero-width spaces take no room in GTK's fonts; Windows draws them with a width.
        const bool tall = pane->GetBuffer().GetCachedSize().y > pane->GetClientSize().y;
        EXPECT_EQ(pane->GetClientSize().x < withoutBar, tall) << "the scroll bar is there unless the text is taller";
        pane->Clear();
    }
}

// Short edits number only the paragraphs from theirs on, moving the later ones as a whole: every
// paragraph's and text object's range must still be what the control's own numbering gives.
TEST_F(LargeTextTest, ShortEditsNumberEveryLaterParagraphAsTheControlWould)
{
    wxRichTextCtrl* pane = m_frame->m_origText;
    wxString text;
    for (int line = 0; line < 400; ++line)
        text += Repeat(wxS("word "), line % 7) + (line % 5 ? wxS("\n") : wxS("\n\n"));
    WriteToPane(pane, text);
    pane->LayoutContent();

    auto ranges = [pane]() {
        std::vector<std::pair<long, long>> all;
        for (wxRichTextObject* paragraph : pane->GetBuffer().GetChildren())
        {
            all.emplace_back(paragraph->GetRange().GetStart(), paragraph->GetRange().GetEnd());
            for (wxRichTextObject* child : static_cast<wxRichTextCompositeObject*>(paragraph)->GetChildren())
                all.emplace_back(child->GetRange().GetStart(), child->GetRange().GetEnd());
        }
        all.emplace_back(pane->GetBuffer().GetOwnRange().GetStart(), pane->GetBuffer().GetOwnRange().GetEnd());
        return all;
    };
    const struct
    {
        long at;
        long remove;  // characters removed after the position, or 0 to write
        const wxChar* written;
    } edits[] = {
        {3, 0, wxS("x")}, {3, 1, nullptr}, {0, 0, wxS("ab")}, {40, 0, wxS("0xFFFFFFE0")}, {40, 10, nullptr},
        {1000, 0, wxS("word")}, {1000, 4, nullptr}, {1200, 2, nullptr},
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE(edit.at);
        if (edit.remove > 0)
        {
            text.erase(static_cast<size_t>(edit.at), static_cast<size_t>(edit.remove));
            RemoveFromPane(pane, edit.at, edit.at + edit.remove);
        }
        else
        {
            text.insert(static_cast<size_t>(edit.at), edit.written);
            pane->SetInsertionPoint(edit.at);
            WriteToPane(pane, edit.written);
        }
        const auto numbered = ranges();
        pane->GetBuffer().UpdateRanges();
        EXPECT_EQ(numbered, ranges());
        EXPECT_TRUE(pane->GetValue() == text);
    }
}

// Makes two panes of `text` and edits both: the first the way under test, the second frozen, which
// takes the control's own edit and layout; then both must hold the same, compared at once (a later
// layout would put the paragraphs' places right again) and again after a letter typed on.
void ExpectEditLikeTheControlsOwn(wxWindow* parent, const wxString& text, long at,
                                  const std::function<void(wxRichTextCtrl*)>& edit)
{
    wxRichTextCtrl* panes[2];
    for (wxRichTextCtrl*& pane : panes)
    {
        pane = new RichTextPane(parent, wxID_ANY, wxEmptyString, wxPoint(0, 0), wxSize(390, 400),
                                wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
        pane->SetEditable(false);
        WriteToPane(pane, text);
        pane->LayoutContent();
    }
    // The toolkit's size for a new pane comes a moment later and lays it all out again.
    DrainEvents(100);
    for (wxRichTextCtrl* pane : panes)
        pane->SetInsertionPoint(at);
    edit(panes[0]);
    panes[1]->Freeze();
    edit(panes[1]);
    panes[1]->Thaw();
    auto expectSame = [&]() {
        EXPECT_TRUE(panes[0]->GetValue() == panes[1]->GetValue());
        EXPECT_EQ(panes[0]->GetInsertionPoint(), panes[1]->GetInsertionPoint());
        const wxRichTextObjectList& a = panes[0]->GetBuffer().GetChildren();
        const wxRichTextObjectList& b = panes[1]->GetBuffer().GetChildren();
        ASSERT_EQ(a.GetCount(), b.GetCount());
        for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
        {
            EXPECT_EQ((*x)->GetRange(), (*y)->GetRange());
            EXPECT_EQ((*x)->GetPosition(), (*y)->GetPosition());
            EXPECT_EQ((*x)->GetCachedSize(), (*y)->GetCachedSize());
            EXPECT_TRUE((*x)->GetAttributes() == (*y)->GetAttributes());
        }
        EXPECT_EQ(panes[0]->GetBuffer().GetCachedSize(), panes[1]->GetBuffer().GetCachedSize());
    };
    expectSame();
    for (wxRichTextCtrl* pane : panes)
        WriteToPane(pane, wxS("y"));
    expectSame();
    for (wxRichTextCtrl* pane : panes)
        pane->Destroy();
}

// A lone line end written into a pane, as Enter types it, splits the paragraph at the insertion point
// and leaves the insertion point after it, exactly as a write through the control would.
TEST_F(LargeTextTest, ALineEndSplitsItsParagraphAsTheControlsWriteDoes)
{
    const wxString text = Repeat(wxS("one two three\n"), 20) + Repeat(wxS("0x41 "), 400) + wxS("\nend");
    for (long at : {0L, 5L, 14L, 100L, 600L, 1500L, static_cast<long>(text.length())})
    {
        SCOPED_TRACE(at);
        ExpectEditLikeTheControlsOwn(m_frame->m_panesPanel, text, at,
                                     [](wxRichTextCtrl* pane) { WriteToPane(pane, wxS("\r")); });
    }
}

// A line end taken back joins the next paragraph to its own exactly as the control's removal does.
TEST_F(LargeTextTest, TakingBackALineEndJoinsParagraphsAsTheControlsRemovalDoes)
{
    const wxString text = Repeat(wxS("one two three\n\n"), 20) + Repeat(wxS("0x41 "), 400) + wxS("\nend");
    // The end of a line, of an empty line (the control then removes the empty paragraph), of the line
    // and of the empty line before a long one, and of the long one.
    for (long at : {13L, 14L, 15L * 14 - 1, 15L * 20 - 2, 15L * 20 - 1, 15L * 20 + 2000})
    {
        SCOPED_TRACE(at);
        ExpectEditLikeTheControlsOwn(m_frame->m_panesPanel, text, at,
                                     [at](wxRichTextCtrl* pane) { RemoveFromPane(pane, at, at + 1); });
    }
}

namespace
{
// 1,500 paragraphs of every kind a pane holds: short, empty, wrapped, with tabs, one long word.
void WriteMixedParagraphs(wxRichTextCtrl* pane)
{
    const wxString block =
        wxS("short\n\n") + Repeat(wxS("lorem ipsum dolor "), 12) + wxS("\n\t0x41\tx\n") + Repeat(wxS("W"), 90) + wxS("\n");
    WriteToPane(pane, Repeat(block, 300));
    LayOutSettled(pane);
}

// Walked from its start the list has all its paragraphs and ends at its last.
void ExpectWholeList(const wxRichTextObjectList& list, size_t count)
{
    size_t walked = 0;
    wxRichTextObjectList::compatibility_iterator last;
    for (auto node = list.GetFirst(); node; node = node->GetNext(), ++walked)
        last = node;
    EXPECT_EQ(count, walked);
    EXPECT_EQ(list.GetLast(), last);
}
}

// A repaint draws from the first paragraph that reaches the painted area. The paragraphs it passes
// over must be the ones the control's own walk from the first passes over, what it draws must be what
// the whole walk draws (selection included), and the list must be whole again afterwards; after a
// whole layout and after edits that only move the later paragraphs.
TEST_F(LargeTextTest, ARepaintDrawsWhatTheWholeWalkDraws)
{
    RichTextPane* pane = &PaneOf(m_frame->m_origText);
    WriteMixedParagraphs(pane);
    wxRichTextObjectList& list = pane->GetBuffer().GetChildren();
    auto bottom = [](wxRichTextObjectList::compatibility_iterator node) {
        return wxRect(node->GetData()->GetPosition(), node->GetData()->GetCachedSize()).GetBottom();
    };

    auto expectWholeWalkDrawn = [&]() {
        ASSERT_FALSE(pane->GetBuffer().IsDirty());
        const size_t count = list.GetCount();
        const int height = pane->GetBuffer().GetCachedSize().y;
        const wxSize area = pane->GetClientSize();
        const long middle = pane->GetLastPosition() / 2;
        const wxRichTextRange selected(middle - 400, middle + 400);
        for (int top : {0, 1, height / 3, height / 3 + 7, height / 2 - area.y / 2, height - area.y, height - 5,
                        height + 100})
        {
            SCOPED_TRACE(testing::Message() << "top " << top << " of " << height);
            const auto first = pane->FirstParagraphReaching(top);
            ASSERT_TRUE(first);
            for (auto node = list.GetFirst(); node != first; node = node->GetNext())
            {
                ASSERT_TRUE(node) << "the paragraph found is not in the list";
                ASSERT_LT(bottom(node), top) << "a paragraph the control would draw is passed over";
            }
            if (first != list.GetLast())
            {
                EXPECT_GE(bottom(first), top) << "the paragraph found is one the control passes over too";
            }

            for (bool withSelection : {false, true})
            {
                wxImage drawn[2];
                for (int which = 0; which < 2; ++which)
                {
                    wxBitmap bitmap(area.x, area.y);
                    wxMemoryDC dc(bitmap);
                    dc.SetBackground(*wxWHITE_BRUSH);
                    dc.Clear();
                    dc.SetDeviceOrigin(0, -top);
                    wxRichTextDrawingContext context(&pane->GetBuffer());
                    const wxRichTextSelection selection =
                        withSelection ? wxRichTextSelection(selected, &pane->GetBuffer()) : wxRichTextSelection();
                    {
                        std::optional<RichTextPane::ListStartingAt> from;
                        if (which == 1)
                            from.emplace(*pane, first);
                        pane->GetBuffer().Draw(dc, context, pane->GetBuffer().GetOwnRange(), selection,
                                               wxRect(wxPoint(0, top), area), 0, 0);
                    }
                    dc.SelectObject(wxNullBitmap);
                    drawn[which] = bitmap.ConvertToImage();
                }
                ASSERT_TRUE(drawn[0].IsOk() && drawn[1].IsOk());
                const unsigned char* data = drawn[0].GetData();
                const size_t bytes = static_cast<size_t>(area.x) * area.y * 3;
                if (top < height - 5)
                {
                    EXPECT_TRUE(std::any_of(data, data + bytes, [](unsigned char c) { return c < 128; }))
                        << "nothing was drawn";
                }
                EXPECT_EQ(0, memcmp(drawn[0].GetData(), drawn[1].GetData(), bytes))
                    << "the drawings differ" << (withSelection ? " with a selection" : "");
            }

            ExpectWholeList(list, count);
        }
    };

    {
        SCOPED_TRACE("laid out whole");
        expectWholeWalkDrawn();
    }
    // Short edits lay out their paragraph and move the later ones without a whole layout.
    const long at = pane->GetLastPosition() / 3;
    pane->SetInsertionPoint(at);
    WriteToPane(pane, wxS("abc"));
    WriteToPane(pane, wxS("\n"));
    RemoveFromPane(pane, at + 1, at + 2);
    {
        SCOPED_TRACE("after short edits");
        expectWholeWalkDrawn();
    }
}

// A motion of the pointer hit-tests from the first paragraph that can answer for its place. For
// points all over a long text (at paragraphs' edges, before, inside and after their lines) that must
// find what the library's walk from the first paragraph finds, and the same style there; and a motion
// through the pane's own handler leaves the list whole.
TEST_F(LargeTextTest, APointerMotionFindsWhatTheWholeHitTestFinds)
{
    RichTextPane* pane = &PaneOf(m_frame->m_origText);
    WriteMixedParagraphs(pane);
    wxRichTextBuffer& buffer = pane->GetBuffer();
    wxRichTextObjectList& list = buffer.GetChildren();
    const size_t count = list.GetCount();

    struct Answer
    {
        int hit = 0;
        long position = -1;
        wxRichTextObject* object = nullptr;
        wxRichTextObject* context = nullptr;
        bool styled = false;
        wxRichTextAttr style;
    };
    auto ask = [&](const wxPoint& pt) {
        wxClientDC dc(pane);
        pane->PrepareDC(dc);
        dc.SetFont(pane->GetFont());
        wxRichTextDrawingContext context(&buffer);
        Answer a;
        a.hit = buffer.HitTest(dc, context, pt, a.position, &a.object, &a.context, 0);
        if (a.hit != wxRICHTEXT_HITTEST_NONE && a.object)
            a.styled = pane->GetStyle(a.position, a.style, &buffer);
        return a;
    };

    std::vector<int> ys = {0, 1, buffer.GetCachedSize().y - 1, buffer.GetCachedSize().y + 40};
    size_t index = 0;
    for (auto node = list.GetFirst(); node; node = node->GetNext(), ++index)
    {
        if (index % 29 != 0 && node != list.GetLast())
            continue;
        const wxRect rect(node->GetData()->GetPosition(), node->GetData()->GetCachedSize());
        for (int y : {rect.GetTop() - 1, rect.GetTop(), rect.GetTop() + 1, rect.GetTop() + rect.height / 2,
                      rect.GetBottom() - 1, rect.GetBottom(), rect.GetBottom() + 1, rect.GetBottom() + 2})
            ys.push_back(y);
    }
    for (int y : ys)
    {
        for (int x : {-5, 3, 60, 5000})
        {
            SCOPED_TRACE(testing::Message() << "at " << x << ", " << y);
            const wxPoint pt(x, y);
            const Answer whole = ask(pt);
            Answer quick;
            {
                RichTextPane::ListStartingAt from(*pane, pane->FirstParagraphAnswering(y));
                quick = ask(pt);
            }
            EXPECT_EQ(whole.hit, quick.hit);
            EXPECT_EQ(whole.position, quick.position);
            EXPECT_EQ(whole.object, quick.object);
            EXPECT_EQ(whole.context, quick.context);
            EXPECT_EQ(whole.styled, quick.styled);
            EXPECT_TRUE(whole.style == quick.style);
        }
    }

    // The pane's own handler, with the end of the text on the screen.
    pane->ShowPosition(pane->GetLastPosition());
    LayOutSettled(pane);
    for (int y : {5, pane->GetClientSize().y / 2, pane->GetClientSize().y - 5})
    {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetEventObject(pane);
        motion.SetPosition(wxPoint(40, y));
        pane->GetEventHandler()->ProcessEvent(motion);
        ExpectWholeList(list, count);
    }
}

// The pane places its caret from the one paragraph that holds it. The place and the size must be the
// ones the control's own placing gives: at the text's start and end, inside wrapped lines and at their
// ends (shown at the end of the one line or at the start of the next), with the caret's line in view,
// cut by the pane's top and out of view.
TEST_F(LargeTextTest, TheCaretGoesWhereTheControlPutsIt)
{
    RichTextPane* pane = &PaneOf(m_frame->m_origText);
    WriteMixedParagraphs(pane);
    wxCaret* caret = pane->GetCaret();
    ASSERT_TRUE(caret);
    const long last = pane->GetLastPosition();
    std::vector<long> positions = {0, 1, last / 2, last - 1, last};
    for (wxRichTextObject* paragraph : pane->GetBuffer().GetChildren())
    {
        const wxRichTextLineVector& lines = static_cast<wxRichTextParagraph*>(paragraph)->GetLines();
        if (lines.size() < 3)
            continue;
        for (size_t i = 0; i + 1 < lines.size(); ++i)
        {
            const long end = lines[i]->GetAbsoluteRange().GetEnd();
            positions.insert(positions.end(), {end - 1, end, end + 1});
        }
        break;
    }
    int unitX = 0, unitY = 0;
    pane->GetScrollPixelsPerUnit(&unitX, &unitY);
    ASSERT_GT(unitY, 0);
    for (long position : positions)
    {
        for (bool atLineStart : {false, true})
        {
            wxPoint point;
            int height = 0;
            {
                wxClientDC dc(pane);
                pane->PrepareDC(dc);
                dc.SetFont(pane->GetFont());
                wxRichTextDrawingContext context(&pane->GetBuffer());
                ASSERT_TRUE(pane->GetBuffer().FindPosition(dc, context, position, point, &height, atLineStart));
            }
            const int line = point.y / unitY;
            for (int view : {std::max(0, line - 3), line, line + 1, line + height / unitY + 1})
            {
                SCOPED_TRACE(testing::Message() << "position " << position << (atLineStart ? " at a line's start" : "")
                                                << ", view from unit " << view);
                pane->SetCaretPosition(position, atLineStart);
                pane->Scroll(0, view);
                pane->PositionCaret();
                const wxPoint ours = caret->GetPosition();
                const wxSize ourSize = caret->GetSize();
                caret->Move(-999, -999);
                caret->SetSize(1, 1);
                pane->wxRichTextCtrl::PositionCaret();
                EXPECT_EQ(ours, caret->GetPosition());
                EXPECT_EQ(ourSize, caret->GetSize());
            }
        }
    }
}
