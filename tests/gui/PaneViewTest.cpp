// What the panes show of what is written into them: lines clear of the scroll bar, the caret and the
// code just written on the screen, a highlight only where a selection is, the panes' own menu.
#include "GuiTest.h"
#include "TestText.h"

#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/numformatter.h>
#include <wx/stockitem.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "Pane.h"

namespace
{
class PaneViewTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_dir = MakeScratchFolder(wxS("tabloom-view-"));
        ASSERT_FALSE(m_dir.empty());
    }

    void TearDown() override
    {
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    wxString MakeFile(const char* name, const std::string& bytes)
    {
        const wxString path = m_dir + wxFILE_SEP_PATH + wxString::FromUTF8(name);
        WriteBytes(path, bytes);
        return path;
    }

    wxString m_dir;
};

// The right edge of every laid-out line against the pane's width inside its scroll bar.
void ExpectLinesInside(wxRichTextCtrl* pane)
{
    DrainEvents(2 * wxRICHTEXT_DEFAULT_LAYOUT_INTERVAL);
    const int width = pane->GetClientSize().x;
    ASSERT_GT(pane->GetBuffer().GetCachedSize().y, pane->GetClientSize().y) << "the text is not taller than the pane";
    for (wxRichTextObject* child : pane->GetBuffer().GetChildren())
        if (auto* paragraph = wxDynamicCast(child, wxRichTextParagraph))
            for (const wxRichTextLine* line : paragraph->GetLines())
            {
                const int right = paragraph->GetPosition().x + line->GetPosition().x + line->GetSize().x;
                ASSERT_LE(right, width) << "the line at " << line->GetAbsoluteRange().GetStart() << " to "
                                        << line->GetAbsoluteRange().GetEnd() << " ends under the scroll bar";
            }
}

// A 120-line source with line ends CR LF, in Windows-1251: words and quotes, of lines of many lengths.
std::string LongSource()
{
    const std::string words[] = {"\xAB\xF6\xE8\xF2\xE0\xF2\xE0\xBB", "\xF2\xE5\xEA\xF1\xF2",
                                 "\xF1\xEB\xEE\xE2\xEE", "\xE8",
                                 "\xE4\xEB\xE8\xED\xED\xEE\xE5\xF1\xEB\xEE\xE2\xEE"};
    std::string source;
    for (int i = 0; i < 120; ++i)
    {
        for (int w = 0; w < 3 + i % 17; ++w)
            source += words[(i * 7 + w * 3) % 5] + " ";
        source += "\r\n";
    }
    return source;
}

wxString Repeated(const wxString& text, int times)
{
    wxString all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// Lines that fill the pane's width without the scroll bar, with no space to break at.
const wxString kWideLines = wxS("«цитата»«цитата»«ц\r\nслово\r\nи");
}

// Whenever the vertical scroll bar comes, the lines written before it are broken anew for the width it
// leaves: after a load that follows a paste, after a resize, and after a bigger font's text.
TEST_F(PaneViewTest, LinesStayClearOfTheScrollBar)
{
    const wxString source = MakeFile("source.txt", LongSource());
    const wxSize frame = m_frame->GetSize();
    const struct
    {
        const char* name;
        bool tallFirst;  // so that the pasted lines fit without the bar until the window shrinks
        wxString pasted;
        std::function<void()> bringTheBar;
    } cases[] = {
        {"a load after a paste", false, kWideLines, [&] { LoadSource(source); }},
        {"a smaller window", true, Repeated(kWideLines + wxS("\r\n"), 6),
         [&] {
             m_frame->SetSize(frame);
             m_frame->Layout();
         }},
        {"a bigger font", false, kWideLines,
         [&] {
             wxTEST_DIALOG(SendButton(ID_TRANS_FONT),
                           wxExpectModal<wxFontDialog>(wxFont(wxFontInfo(40).Family(wxFONTFAMILY_ROMAN)), *wxBLACK));
             wxTEST_DIALOG(SendButton(ID_ORIG_FONT),
                           wxExpectModal<wxFontDialog>(wxFont(wxFontInfo(40)), *wxBLACK));
             SetClipboardText(wxS("«цитата» слово\r\nи\r\nслово\r\nи\r\nслово\r\nи\r\nслово"));
             SendMenu(ID_PASTE);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearHistory();
        m_frame->m_origStyle = wxRichTextAttr();
        m_frame->m_transStyle = wxRichTextAttr();
        m_frame->SetSize(wxSize(frame.x, frame.y + (c.tallFirst ? 600 : 0)));
        m_frame->Layout();
        DrainEvents();
        LoadTable(wxS(TABLOOM_SAMPLES "/test.tbl"), false);
        SetClipboardText(c.pasted);
        SendMenu(ID_PASTE);
        DrainEvents();
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
            ASSERT_LE(pane->GetBuffer().GetCachedSize().y, pane->GetClientSize().y) << "the bar came with the paste";
        c.bringTheBar();
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
        {
            SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
            ExpectLinesInside(pane);
        }
    }
}

namespace
{
// Keys and clicks as the user gives them, with the pointer over the left pane.
class PaneInputTest : public PaneViewTest
{
protected:
    void SetUp() override
    {
        PaneViewTest::SetUp();
        m_frame->m_origText->SetFocus();
        PointAtLeftPane(0.5);
    }

    // At `height` (0 to 1) of the left pane, half-way across.
    void PointAtLeftPane(double height)
    {
        const wxRect rect = m_frame->m_origText->GetScreenRect();
        m_sim.MouseMove(rect.GetPosition() +
                        wxPoint(rect.width / 2, std::max(2, static_cast<int>(rect.height * height))));
        DrainEvents(50);
    }

    void Type(const char* text)
    {
        m_sim.Text(text);
        DrainEvents(100);
    }

    wxUIActionSimulator m_sim;
};

// The text a pane's highlight covers, empty without one.
wxString Highlighted(wxRichTextCtrl* pane)
{
    return pane->HasSelection() ? pane->GetStringSelection() : wxString();
}
}

// A highlight stays only on the text it covered: a write into a pane ends its selection's highlight,
// and a selection that ends in the left pane takes its mirror in the right pane with it. A selection
// the user made in the right pane itself stays while nothing is written.
TEST_F(PaneInputTest, AHighlightStaysOnlyOnTheTextItCovered)
{
    const struct
    {
        const char* name;
        std::function<void()> select;
        std::function<void()> then;
    } cases[] = {
        {"select all in the right pane, then typing", [&] { SendMenu(ID_SELECT_ALL); }, [&] { Type("XY"); }},
        {"a mirrored selection, then typing", [&] { m_frame->m_origText->SetSelection(1, 3); },
         [&] { Type("XY"); }},
        {"a mirrored selection, then a paste",
         [&] { m_frame->m_origText->SetSelection(0, 2); },
         [&] {
             SetClipboardText(wxS("XY"));
             SendMenu(ID_PASTE);
         }},
        {"a mirrored selection, then a click in the left pane",
         [&] { m_frame->m_origText->SetSelection(1, 3); },
         [&] {
             PointAtLeftPane(0.8);
             m_sim.MouseClick();
             DrainEvents(100);
             PointAtLeftPane(0.5);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearHistory();
        Type("abcd");
        ASSERT_EQ(U8(m_frame->m_transText->GetValue()), "0x610x620x630x64");
        c.select();
        DrainEvents();
        const wxString left = Highlighted(m_frame->m_origText);
        const wxString right = Highlighted(m_frame->m_transText);
        ASSERT_FALSE(right.empty()) << "no highlight to begin with";
        c.then();
        DrainEvents();
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
        {
            SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
            const wxString now = Highlighted(pane);
            EXPECT_TRUE(now.empty() || now == (pane == m_frame->m_origText ? left : right))
                << "the highlight now covers \"" << U8(now) << "\"";
        }
        if (!left.empty() && !m_frame->m_origText->HasSelection())
        {
            EXPECT_FALSE(m_frame->m_transText->HasSelection()) << "the mirror outlived the left pane's selection";
        }
    }

    // Nothing written and nothing selected on the left: the right pane's own selection stays.
    SendMenu(ID_SELECT_ALL);
    DrainEvents();
    const wxString all = Highlighted(m_frame->m_transText);
    EXPECT_FALSE(all.empty());
    DrainEvents(200);
    EXPECT_EQ(U8(Highlighted(m_frame->m_transText)), U8(all));
}

namespace
{
wxString ClipboardText()
{
    wxString text;
    wxClipboardLocker locker;
    if (!locker)
        return text;
    wxTextDataObject data;
    if (wxTheClipboard->GetData(data))
        text = data.GetText();
    return text;
}
}

// Each pane's own menu holds what a read-only pane can do, in Russian: copy its selection and select
// all of it; a right click shows that menu and leaves the insertion point where it was.
TEST_F(PaneInputTest, APanesOwnMenuCopiesAndSelectsAll)
{
    Type("abcd");
    for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
    {
        SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
        wxMenu* menu = pane->GetContextMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<std::pair<int, std::string>> items;
        for (const wxMenuItem* item : menu->GetMenuItems())
            items.emplace_back(item->GetId(), U8(item->GetItemLabel()));
        const std::vector<std::pair<int, std::string>> expected = {{wxID_COPY, "Копировать"},
                                                                   {wxID_SELECTALL, "Выделить всё"}};
        EXPECT_EQ(items, expected);

        auto run = [pane](int id) {
            wxCommandEvent command(wxEVT_MENU, id);
            command.SetEventObject(pane);
            pane->ProcessWindowEvent(command);
        };
        auto enabled = [pane](int id) {
            wxUpdateUIEvent update(id);
            update.SetEventObject(pane);
            pane->ProcessWindowEvent(update);
            return update.GetEnabled();
        };
        pane->SelectNone();
        EXPECT_FALSE(enabled(wxID_COPY)) << "copy without a selection";
        pane->SetSelection(1, 3);
        EXPECT_TRUE(enabled(wxID_COPY));
        const wxString selected = pane->GetStringSelection();
        run(wxID_COPY);
        EXPECT_EQ(U8(ClipboardText()), U8(selected));
        EXPECT_TRUE(enabled(wxID_SELECTALL));
        run(wxID_SELECTALL);
        EXPECT_EQ(U8(pane->GetStringSelection()), U8(pane->GetValue()));
        pane->SelectNone();
        DrainEvents();

        // The menu a right click opens, closed again with Escape.
        const long caret = pane->GetInsertionPoint();
        wxMenu* opened = nullptr;
        auto onOpen = [&opened](wxMenuEvent& event) {
            opened = event.GetMenu();
            event.Skip();
        };
        pane->Bind(wxEVT_MENU_OPEN, onOpen);
        wxTimer escape;
        escape.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_sim.Char(WXK_ESCAPE); });
        escape.StartOnce(300);
        const wxRect rect = pane->GetScreenRect();
        m_sim.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height * 3 / 4));
        DrainEvents(50);
        m_sim.MouseClick(wxMOUSE_BTN_RIGHT);
        DrainEvents(600);
        pane->Unbind(wxEVT_MENU_OPEN, onOpen);
        EXPECT_EQ(opened, menu) << "a right click opened another menu, or none";
        EXPECT_EQ(pane->GetInsertionPoint(), caret);
        PointAtLeftPane(0.5);
    }
}

// The library's own texts are Russian, from its catalogue, and nothing else of the process changes:
// the C locale, which the narrow text relies on, and the number formats stay.
TEST(LibraryTexts, AreRussianWithTheLocaleAsItWas)
{
    EXPECT_EQ(U8(wxGetStockLabel(wxID_CANCEL, wxSTOCK_NOFLAGS)), "Отмена");
    EXPECT_EQ(U8(wxGetStockLabel(wxID_COPY, wxSTOCK_NOFLAGS)), "Копировать");
    EXPECT_EQ(U8(wxGetTranslation(wxS("Select &All"))), "Выделить вс&ё");

    const std::string locale = setlocale(LC_ALL, nullptr);
    const wxString number = wxNumberFormatter::ToString(1234567.5, 1, wxNumberFormatter::Style_WithThousandsSep);
    const wxString formatted = wxString::Format(wxS("%.2f"), 2.5);
    UseRussianLibraryTexts();
    EXPECT_EQ(setlocale(LC_ALL, nullptr), locale);
    EXPECT_EQ(U8(wxNumberFormatter::ToString(1234567.5, 1, wxNumberFormatter::Style_WithThousandsSep)), U8(number));
    EXPECT_EQ(U8(wxString::Format(wxS("%.2f"), 2.5)), "2.50");
    EXPECT_EQ(U8(formatted), "2.50");
}

namespace
{
// Whether the line of the pane's insertion point shows whole, found by the control's own walk.
bool InsertionPointShows(wxRichTextCtrl* pane)
{
    const long position = pane->GetCaretPosition();
    wxClientDC dc(pane);
    dc.SetFont(pane->GetFont());
    wxRichTextDrawingContext context(&pane->GetBuffer());
    wxPoint point;
    int height = 0;
    if (position >= 0 && !pane->GetBuffer().FindPosition(dc, context, position, point, &height,
                                                         pane->GetCaretAtLineStart()))
        return false;
    int unitX = 0, unitY = 0, viewX = 0, viewY = 0;
    pane->GetScrollPixelsPerUnit(&unitX, &unitY);
    pane->GetViewStart(&viewX, &viewY);
    const int top = viewY * unitY;
    return point.y >= top && point.y + height <= top + pane->GetClientSize().y;
}

int ViewStart(wxRichTextCtrl* pane)
{
    return pane->GetViewStart().y;
}
}

// Typing, Backspace and a paste at the end of a long text bring the insertion point of each pane into
// view; while it shows, a key scrolls nothing.
TEST_F(PaneInputTest, TheViewFollowsTheInsertionPoint)
{
    std::string source;
    for (int i = 0; i < 3000; ++i)
        source += "line " + std::to_string(i) + "\r\n";
    LoadSource(MakeFile("long.txt", source));
    DrainEvents();
    for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
    {
        pane->Scroll(0, 0);
        ASSERT_FALSE(InsertionPointShows(pane)) << "the end of the text shows before anything is typed";
    }
    const struct
    {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"typing", [&] { Type("ab"); }},
        {"Backspace",
         [&] {
             m_sim.Char(WXK_BACK);
             DrainEvents(100);
         }},
        {"a paste",
         [&] {
             SetClipboardText(wxS("xyz"));
             SendMenu(ID_PASTE);
             DrainEvents(100);
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
            pane->Scroll(0, 0);
        DrainEvents();
        const long before = m_frame->m_origText->GetLastPosition();
        c.act();
        ASSERT_NE(m_frame->m_origText->GetLastPosition(), before) << "nothing was written";
        for (wxRichTextCtrl* pane : {m_frame->m_origText, m_frame->m_transText})
        {
            SCOPED_TRACE(pane == m_frame->m_origText ? "left pane" : "right pane");
            EXPECT_TRUE(InsertionPointShows(pane));
        }
        // Shown once, the view stays while the next key writes on the same screen; a code that wraps
        // onto the line below the screen's last brings that one line into view, never a jump.
        const int views[] = {ViewStart(m_frame->m_origText), ViewStart(m_frame->m_transText)};
        Type("q");
        for (int side = 0; side < 2; ++side)
        {
            wxRichTextCtrl* pane = side == 0 ? m_frame->m_origText : m_frame->m_transText;
            SCOPED_TRACE(side == 0 ? "left pane, next key" : "right pane, next key");
            int unitX = 0, unitY = 0;
            pane->GetScrollPixelsPerUnit(&unitX, &unitY);
            const int moved = (ViewStart(pane) - views[side]) * std::max(unitY, 1);
            EXPECT_GE(moved, 0);
            EXPECT_LE(moved, 2 * pane->GetCharHeight());
            EXPECT_TRUE(InsertionPointShows(pane));
        }
    }
}

// Every control handed to the panes' part is one of its panes. A plain rich-text control stops the
// program at once with a message, whichever way in it came, rather than being written the control's
// own way (which looks the same and is slow on a long text).
TEST(PaneDoorDeathTest, APlainControlStopsTheProgram)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("plain"));
    wxRichTextCtrl* plain = new wxRichTextCtrl(frame, wxID_ANY);
    const struct
    {
        const char* name;
        std::function<void()> use;
    } ways[] = {
        {"a write", [plain] { WriteToPane(plain, wxS("a")); }},
        {"a removal", [plain] { RemoveFromPane(plain, 0, 1); }},
        {"the write position", [plain] { SetWritePosition(plain, 0); }},
        {"showing the insertion point", [plain] { ShowInsertionPoints({plain}); }},
        {"holding the idle work", [plain] { HoldPaneIdleWork(plain, true); }},
        {"a long command's checkpoint", [plain] { PaneWriting writing(plain, false); }},
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        EXPECT_DEATH(way.use(), "not a pane");
    }
    frame->Destroy();
}
