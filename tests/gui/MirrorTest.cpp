// A selection standing in the left pane: mirrored exactly onto the right pane whatever changed since the
// last idle pass (the selection, the text, the right pane's own selection), and at no cost while nothing
// changes.
#include "GuiTest.h"
#include "TestText.h"

#include <algorithm>
#include <functional>
#include <string>

#include <wx/evtloop.h>
#include <wx/timer.h>

#include "Translation.h"

namespace
{
// Counts the repaints of a window.
class PaintCounter : public wxEventFilter
{
public:
    explicit PaintCounter(const wxWindow* window) : m_window(window) { wxEvtHandler::AddFilter(this); }
    ~PaintCounter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_PAINT && event.GetEventObject() == m_window)
            ++m_count;
        return Event_Skip;
    }

    const wxWindow* m_window;
    int m_count = 0;
};

class MirrorTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_frame->m_origText->SetFocus();
        // "a" converts to a code, every other letter passes unchanged: the same number of characters
        // can have their chunks at other places.
        m_frame->m_tableLoaded = true;
        m_frame->m_table["a"] = "41";
    }

    // What the right pane must show selected for the left pane's selection now, worked out from the
    // panes' own texts and the history, apart from the program.
    wxRichTextRange Expected() const
    {
        const wxRichTextRange selection = m_frame->m_origText->GetSelectionRange();
        const long end = std::min<long>(selection.GetEnd(), static_cast<long>(m_frame->m_history.size()));
        long start = 0, length = 0;
        for (long i = 0; i < end; ++i)
            (i < selection.GetStart() ? start : length) += static_cast<long>(m_frame->m_history[i].length());
        return wxRichTextRange(start, start + length);
    }

    void ExpectMirrored()
    {
        DrainEvents(50);
        const wxRichTextRange expected = Expected();
        EXPECT_EQ(m_frame->m_mirrorRange, expected);
        if (expected.GetLength() > 1)
        {
            EXPECT_EQ(m_frame->m_transText->GetSelectionRange(), expected);
            wxString joined;
            for (const wxString& chunk : m_frame->m_history)
                joined += chunk;
            EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(joined));
            EXPECT_EQ(U8(m_frame->m_transText->GetStringSelection()),
                      U8(joined.Mid(expected.GetStart(), expected.GetLength() - 1)));
        }
    }
};
}

TEST_F(MirrorTest, StandingSelectionFollowsEveryChange)
{
    const struct
    {
        const char* name;
        std::function<void(QuarnelFrame&)> change;
    } steps[] = {
        {"select the second character", [](QuarnelFrame& f) { f.m_origText->SetSelection(1, 2); }},
        // Taken back and typed again: as many characters and as many entries as before, the chunks at
        // other places, and the same selection.
        {"same length, other chunks, same selection",
         [this](QuarnelFrame& f) {
             f.m_origText->SelectNone();
             f.m_origText->SetInsertionPointEnd();
             PressOverLeftPane(WXK_BACK);
             PressOverLeftPane(WXK_BACK);
             PressOverLeftPane(WXK_BACK);
             TypeOverLeftPane("bab");
             ASSERT_EQ(U8(f.m_transText->GetValue()), "b0x41b");
             f.m_origText->SetSelection(1, 2);
         }},
        {"select the first", [](QuarnelFrame& f) { f.m_origText->SetSelection(0, 1); }},
        {"select all", [](QuarnelFrame& f) { f.m_origText->SelectAll(); }},
        {"the right pane's selection changed by select all", [this](QuarnelFrame&) { SendMenu(ID_SELECT_ALL); }},
    };
    TypeOverLeftPane("abb");
    ASSERT_EQ(U8(m_frame->m_transText->GetValue()), "0x41bb");
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change(*m_frame);
        ExpectMirrored();
    }
}

// With a selection standing and nothing else happening, the right pane is left alone: the idle pass that
// comes after each blink of the caret used to select the same range again, which repainted the pane
// (and under Windows brought the next idle pass at once, keeping a processor core busy).
TEST_F(MirrorTest, StandingSelectionRepaintsNothing)
{
    TypeOverLeftPane("abcdef");
    // The program's own loop, as it waits for the user.
    auto repaintsWhileWaiting = [this] {
        PaintCounter counter(m_frame->m_transText);
        wxEventLoop loop;
        wxTimer stop;
        stop.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { loop.Exit(); });
        stop.StartOnce(1000);
        loop.Run();
        return counter.m_count;
    };
    DrainEvents(100);
    const int unselected = repaintsWhileWaiting();
    m_frame->m_origText->SetSelection(1, 4);
    DrainEvents(100);
    EXPECT_EQ(m_frame->m_transText->GetSelectionRange(), wxRichTextRange(4, 7));
    EXPECT_LE(repaintsWhileWaiting(), unselected + 1);
    EXPECT_EQ(m_frame->m_transText->GetSelectionRange(), wxRichTextRange(4, 7));
}
