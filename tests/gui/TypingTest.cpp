// Typing in the real window: keys caught by the application's filter, Backspace, the history,
// selection mirroring on idle, clearing, and the idle pass itself.
#include "GuiTest.h"
#include "KeyBurst.h"
#include "TestText.h"

#include <set>
#include <string>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/uiaction.h>
#ifdef __WXMSW__
#include <wx/msw/wrapwin.h>
#endif

#include "Pane.h"
#include "Platform.h"
#include "Translation.h"

#include <chrono>

namespace
{
// Counts the character events the application sees, whether or not our filter acts on them.
class CharCounter : public wxEventFilter
{
public:
    CharCounter() { wxEvtHandler::AddFilter(this); }
    ~CharCounter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_CHAR)
        {
            ++m_count;
            m_keyCode = static_cast<const wxKeyEvent&>(event).GetKeyCode();
        }
        return Event_Skip;
    }

    int m_count = 0;
    int m_keyCode = -1;
};

class TypingTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // Where a user clicks before typing; the keys reach the frame because the pointer is over it.
        m_frame->m_origText->SetFocus();
        PointAt(m_frame->m_origText);
    }

    void PointAt(wxWindow* window)
    {
        m_sim.MouseMove(MiddleOf(window));
        DrainEvents(50);
    }

    void Type(const char* text)
    {
        m_sim.Text(text);
        DrainEvents(100);
    }

    void Press(int key, int modifiers = wxMOD_NONE, int milliseconds = 100)
    {
        m_sim.Char(key, modifiers);
        DrainEvents(milliseconds);
    }

    // A check box is clicked on its box: GTK lets a click on the label of a right-aligned box go by.
    void Click(wxWindow* window)
    {
        const wxRect rect = window->GetScreenRect();
        m_sim.MouseMove(wxPoint(window == m_frame->m_inverseCheck ? rect.GetRight() - 8 : rect.x + rect.width / 2,
                                rect.y + rect.height / 2));
        DrainEvents(50);
        m_sim.MouseClick();
        DrainEvents(100);
    }

    void Focus(wxWindow* window)
    {
        window->SetFocus();
        DrainEvents(20);
    }

    // A character event as the toolkit makes it for a key that carries a character beyond ASCII:
    // wxGTK gives no key code, only the character; wxMSW gives the character's byte in the ANSI
    // code page as the key code, or none when the code page has no byte for it.
    // wxUIActionSimulator cannot type such characters.
    void FeedChar(wxUniChar ch)
    {
        wxKeyEvent event(wxEVT_CHAR);
#ifdef __WXMSW__
        const wchar_t wide = static_cast<wchar_t>(ch.GetValue());
        char byte = 0;
        const bool hasByte = wxConvLibc.FromWChar(&byte, 1, &wide, 1) != wxCONV_FAILED;
        event.m_keyCode = hasByte ? static_cast<int>(static_cast<unsigned char>(byte)) : static_cast<int>(WXK_NONE);
#else
        event.m_keyCode = WXK_NONE;
#endif
        event.m_uniChar = ch;
        event.SetEventObject(m_frame->m_origText);
        // Converted, it goes no further.
        EXPECT_EQ(TheApp().FilterEvent(event), wxEventFilter::Event_Processed);
    }

    void Reset()
    {
        m_frame->m_history.clear();
        m_frame->m_origText->Clear();
        m_frame->m_transText->Clear();
        m_frame->m_prefixText->SetValue(wxS("0x"));
        m_frame->m_table.clear();
        m_frame->m_tableLoaded = false;
        PointAt(m_frame->m_origText);
    }

    void ExpectState(const std::string& left, const std::string& right, const std::vector<std::string>& history)
    {
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), left);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), right);
        EXPECT_EQ(U8(m_frame->m_history), history);
    }

    // One idle pass, as the event loop sends it; says whether the frame asked for another.
    bool Idle()
    {
        wxIdleEvent idle;
        m_frame->ProcessWindowEvent(idle);
        return idle.MoreRequested();
    }

    wxRichTextRange RightSelection() const { return m_frame->m_transText->GetSelectionRange(); }

    wxUIActionSimulator m_sim;
};

const std::vector<std::string> kAbc = {"0x61", "0x62", "0x63"};

// Runs the window's events until every key of the burst has been sent and handled.
void RunUntilHandled(KeyBurst& burst)
{
    const auto start = std::chrono::steady_clock::now();
    while (!burst.Done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        DrainEvents(1);
    burst.Wait();
    DrainEvents(1000);
}
}

TEST_F(TypingTest, TranslatesOnlyWhileThePointerRestsOnTheLeftPane)
{
    CharCounter counter;
    Type("abc");
    EXPECT_EQ(counter.m_count, 3);
    ExpectState("abc", "0x610x620x63", kAbc);

    // The keys still reach the frame, but over any other window they translate nothing.
    for (wxWindow* window : {static_cast<wxWindow*>(m_frame->m_transText),
                             static_cast<wxWindow*>(m_frame->m_prefixLabel)})
    {
        SCOPED_TRACE(U8(window->GetClassInfo()->GetClassName()));
        PointAt(window);
        counter.m_count = 0;
        Type("xy");
        Press(WXK_RETURN);
        Press(WXK_BACK);
        EXPECT_EQ(counter.m_count, 4);
        ExpectState("abc", "0x610x620x63", kAbc);
    }
}

// The pointer test finds the window under the pointer as the library's own search does, over every
// part of the window and its edges, whichever window is asked about.
TEST_F(TypingTest, PointerTestAgreesWithTheLibrarysSearch)
{
    const wxRect frame = m_frame->GetScreenRect();
    const wxWindow* windows[] = {m_frame->m_origText, m_frame->m_transText, m_frame->m_optionsPanel,
                                 m_frame->m_prefixText, m_frame->m_clearButton, m_frame};
    int insideLeftPane = 0;
    for (int row = 0; row <= 6; ++row)
    {
        for (int column = 0; column <= 8; ++column)
        {
            const wxPoint at(frame.x + 3 + (frame.width - 6) * column / 8, frame.y + 3 + (frame.height - 6) * row / 6);
            SCOPED_TRACE(testing::Message() << "at " << at.x << "," << at.y);
            m_sim.MouseMove(at);
            DrainEvents(10);
            const wxPoint pointer = wxGetMousePosition();
            for (const wxWindow* window : windows)
            {
                bool expected = false;
                for (const wxWindow* w = wxFindWindowAtPoint(pointer); w; w = w->GetParent())
                    expected = expected || w == window;
                EXPECT_EQ(IsMouseInWindow(window), expected) << U8(window->GetClassInfo()->GetClassName());
            }
            insideLeftPane += IsMouseInWindow(m_frame->m_origText);
        }
    }
    EXPECT_GT(insideLeftPane, 0);
}

TEST_F(TypingTest, KeysWithoutAPrintableCharacterConvertAsTheirBytes)
{
    const struct
    {
        int key;
        bool tableMode;
        const char* left;
        const char* right;
        int modifiers;
    } cases[] = {
        // The rich-text pane stores a carriage return as a paragraph break.
        {WXK_RETURN, false, "a\nb", "0x610xD0x62", wxMOD_NONE},
        {WXK_RETURN, true, "a\nb", "a\nb", wxMOD_NONE},
        {WXK_DELETE, false, "a\x7F" "b", "0x610x7F0x62", wxMOD_NONE},
        {WXK_DELETE, true, "a\x7F" "b", "a\x7F" "b", wxMOD_NONE},
        // Ctrl with a letter that no menu item takes is its control code.
        {'B', false, "a\x02" "b", "0x610x20x62", wxMOD_CONTROL},
        {'B', true, "a\x02" "b", "a\x02" "b", wxMOD_CONTROL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.key << (c.tableMode ? " table" : " hex"));
        Reset();
        m_frame->m_tableLoaded = c.tableMode;
        Type("a");
        Press(c.key, c.modifiers);
        Type("b");
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.left);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), c.right);
        EXPECT_EQ(m_frame->m_history.size(), 3u);
    }
}

TEST_F(TypingTest, CharactersBeyondAsciiConvertByTheirCodePageByte)
{
    CharTable table;
    table[std::string(1, '\xFF')] = "FF";     // я
    table[std::string(1, '\0')] = "00";       // every character the code page lacks
    const struct
    {
        wxUniChar ch;
        bool tableMode;
        std::string left;
        std::string right;
    } cases[] = {
        {wxUniChar(0x044F), false, "я", "0xFFFFFFFF"},
        {wxUniChar(0x044F), true, "я", "0xFF"},
        // Absent from the table: passes through as itself, without the prefix.
        {wxUniChar(0x0436), true, "ж", "ж"},
        {wxUniChar(0x0436), false, "ж", "0xFFFFFFE6"},
        // Outside Windows-1251: no byte, so no code; nothing is added, as for a key without a character.
        {wxUniChar(0x4E2D), false, "", ""},
        {wxUniChar(0x4E2D), true, "", ""},
        {wxUniChar(0x00E0), false, "", ""},
        {wxUniChar(0x00E9), true, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << c.ch.GetValue() << (c.tableMode ? " table" : " hex"));
        Reset();
        m_frame->m_tableLoaded = c.tableMode;
        m_frame->m_table = table;
        FeedChar(c.ch);
        ExpectState(c.left, c.right, c.right.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.right});
    }
}

#ifdef __WXMSW__
// The whole Windows road: a WM_CHAR message as the keyboard sends it, made into a character event by
// wx, whose key code carries the character's byte in the ANSI code page (0 when there is none, and then
// the character converts nothing).
TEST_F(TypingTest, WindowsCharacterMessagesCarryTheCodePageByte)
{
    const struct
    {
        wchar_t ch;
        int keyCode;
        std::string left;
        std::string right;
    } cases[] = {
        {0x044F, 0xFF, "я", "0xFFFFFFFF"},
        {0x0410, 0xC0, "А", "0xFFFFFFC0"},
        {0x20AC, 0x88, "€", "0xFFFFFF88"},
        {L'a', 'a', "a", "0x61"},
        // Not in Windows-1251, though its value is below 0x100: no byte, so nothing is converted.
        {0x00E9, 0, "", ""},
        {0x4E2D, 0, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.ch));
        Reset();
        // Seen before the program's own filter, which keeps a converted key from the pane.
        CharCounter seen;
        ::SendMessageW(static_cast<HWND>(m_frame->m_origText->GetHWND()), WM_CHAR, c.ch, 1);
        DrainEvents(20);
        EXPECT_EQ(seen.m_keyCode, c.keyCode);
        ExpectState(c.left, c.right, c.right.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.right});
    }

    // Whichever control has the focus gets the message and its character event; none loses the letter.
    for (wxWindow* focus : {static_cast<wxWindow*>(m_frame->m_clearButton),
                            static_cast<wxWindow*>(m_frame->m_origFontButton),
                            static_cast<wxWindow*>(m_frame->m_inverseCheck)})
    {
        SCOPED_TRACE(U8(focus->GetClassInfo()->GetClassName()));
        Reset();
        ::SendMessageW(static_cast<HWND>(focus->GetHWND()), WM_CHAR, 0x044F, 1);
        DrainEvents(20);
        ExpectState("я", "0xFFFFFFFF", {"0xFFFFFFFF"});
    }
}
#endif

#ifdef __WXGTK__
// wxGTK sends a Cyrillic letter typed while a button or the check box has the focus as a key-down alone
// (key code 0, the letter in its Unicode key) and never as a character event; the letter still converts.
// Where the focused window has an input method (the panes, the prefix field), the character event
// follows and the key-down must be left alone, or the letter would convert twice.
TEST_F(TypingTest, LettersTypedWhileAButtonHasTheFocusStillConvert)
{
    const struct
    {
        wxWindow* focus;
        bool converts;
    } cases[] = {
        {m_frame->m_clearButton, true},
        {m_frame->m_origFontButton, true},
        {m_frame->m_inverseCheck, true},
        {m_frame->m_origText, false},
        {m_frame->m_prefixText, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(U8(c.focus->GetName()));
        Reset();
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = WXK_NONE;
        down.m_uniChar = wxUniChar(0x044F);
        down.SetEventObject(c.focus);
        EXPECT_EQ(TheApp().FilterEvent(down), c.converts ? wxEventFilter::Event_Processed : wxEventFilter::Event_Skip);
        if (c.converts)
            ExpectState("я", "0xFFFFFFFF", {"0xFFFFFFFF"});
        else
            ExpectState("", "", {});
    }
    // A key-down of a Latin letter is always followed by its character event.
    Reset();
    wxKeyEvent latin(wxEVT_KEY_DOWN);
    latin.m_keyCode = 'A';
    latin.m_uniChar = wxUniChar('A');
    latin.SetEventObject(m_frame->m_clearButton);
    TheApp().FilterEvent(latin);
    ExpectState("", "", {});
}
#endif

TEST_F(TypingTest, BackspaceTakesBackTheCharacterBeforeTheInsertionPoint)
{
    const struct
    {
        const char* name;
        std::function<void(QuarnelFrame&)> prepare;
        const char* left;
        const char* right;
        std::vector<std::string> history;
    } cases[] = {
        {"at the end", [](QuarnelFrame&) {}, "ab", "0x610x62", {"0x61", "0x62"}},
        {"in the middle", [](QuarnelFrame& f) { f.m_origText->SetInsertionPoint(2); }, "ac", "0x610x63",
         {"0x61", "0x63"}},
        {"at the start", [](QuarnelFrame& f) { f.m_origText->SetInsertionPoint(0); }, "abc", "0x610x620x63", kAbc},
        {"with a selection", [](QuarnelFrame& f) { f.m_origText->SetSelection(1, 2); }, "abc", "0x610x620x63",
         kAbc},
        {"with an empty history", [](QuarnelFrame& f) { f.m_history.clear(); }, "abc", "0x610x620x63", {}},
        // The character before the insertion point has no history entry: nothing may go anywhere.
        {"past the history", [](QuarnelFrame& f) { f.m_history.resize(2); }, "abc", "0x610x620x63",
         {"0x61", "0x62"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        Type("abc");
        c.prepare(*m_frame);
        Press(WXK_BACK);
        ExpectState(c.left, c.right, c.history);
    }

    // Taking back every character leaves nothing behind, and one more Backspace does nothing.
    Reset();
    Type("xyz");
    for (int i = 0; i < 4; ++i)
        Press(WXK_BACK);
    ExpectState("", "", {});
}

// The entries after a removed run move down in their order, whatever the run's place and length.
TEST_F(TypingTest, ErasingHistoryKeepsTheLaterEntriesInOrder)
{
    const struct
    {
        int first, second;
        std::vector<wxString> left;
    } cases[] = {
        {2, 2, {L"a", L"b", L"c", L"d", L"e"}},
        {0, 1, {L"b", L"c", L"d", L"e"}},
        {1, 3, {L"a", L"d", L"e"}},
        {4, 5, {L"a", L"b", L"c", L"d"}},
        {0, 5, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.second);
        m_frame->m_history = {L"a", L"b", L"c", L"d", L"e"};
        m_frame->EraseHistory(c.first, c.second);
        EXPECT_EQ(m_frame->m_history, c.left);
    }
}

TEST_F(TypingTest, PrefixIsReadAnewForEveryCharacter)
{
    Type("a");
    m_frame->m_prefixText->SetValue(wxS("$"));
    Type("b");
    m_frame->m_prefixText->SetValue(wxString());
    Type("c");
    ExpectState("abc", "0x61$6263", {"0x61", "$62", "63"});
}

// The pointer decides, not the focus: with the focus in the prefix field, keys typed over the left pane
// convert into the panes and go no further, so the field keeps its text and every code its prefix;
// over any other window they go to the field as typed anywhere else.
TEST_F(TypingTest, KeysOverTheLeftPaneGoNowhereElse)
{
    const struct
    {
        const char* name;
        wxWindow* pointer;
        const char* field;
        const char* left;
        const char* right;
        std::vector<std::string> history;
        const char* fieldAfterBackspace;
        const char* leftAfterBackspace;
    } cases[] = {
        {"pointer over the left pane", m_frame->m_origText, "0x", "abc", "0x610x620x63", kAbc, "0x", "ab"},
        {"pointer over the right pane", m_frame->m_transText, "0xabc", "", "", {}, "0xab", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        PointAt(c.pointer);
        Focus(m_frame->m_prefixText);
        m_frame->m_prefixText->SetInsertionPointEnd();
        Type("abc");
        EXPECT_EQ(U8(m_frame->m_prefixText->GetValue()), c.field);
        ExpectState(c.left, c.right, c.history);

        Press(WXK_BACK);
        EXPECT_EQ(U8(m_frame->m_prefixText->GetValue()), c.fieldAfterBackspace);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.leftAfterBackspace);
        EXPECT_EQ(m_frame->m_history.size(), std::string(c.leftAfterBackspace).size());
    }
}

// The sizes the history had between any two events the program handled while this lived.
class HistorySizes : public wxEventFilter
{
public:
    explicit HistorySizes(const QuarnelFrame& frame) : m_frame(frame) { wxEvtHandler::AddFilter(this); }
    ~HistorySizes() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent&) override
    {
        m_sizes.insert(m_frame.m_history.size());
        return Event_Skip;
    }
    size_t Seen() const { return m_sizes.size(); }

private:
    const QuarnelFrame& m_frame;
    std::set<size_t> m_sizes;
};

// Keys that come faster than the window handles them all convert, in the order typed, in an empty
// window and with a long text loaded (where each key costs the most). They are written into the
// panes together when the burst pauses, not one by one, which at a megabyte kept the window busy
// long after the last key.
TEST_F(TypingTest, EveryKeyOfABurstConverts)
{
    std::string letters;
    for (int i = 0; i < 2000; ++i)
        letters += static_cast<char>('a' + i % 26);
#ifdef TABLOOM_SANITIZED_BUILD
    const size_t loaded = 100 * 1000;
#else
    const size_t loaded = 1024 * 1024;
#endif
    for (const size_t size : {size_t(0), loaded})
    {
        SCOPED_TRACE(testing::Message() << size << " characters loaded");
        Reset();
        if (size)
        {
            std::string text;
            for (size_t i = 0; text.size() < size; ++i)
                text += i % 10 == 9 ? "word\r\n" : "word ";
            text.resize(size);
            const wxString path = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxS("/tabloom-burst"));
            ASSERT_FALSE(path.empty());
            WriteBytes(path, text);
            LoadSource(path);
            wxRemoveFile(path);
            // A CR LF pair is one character.
            size_t pairs = 0;
            for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
                ++pairs;
            ASSERT_EQ(m_frame->m_history.size(), size - pairs);
        }
        const size_t before = m_frame->m_history.size();
        const wxString leftBefore = m_frame->m_origText->GetValue();
        m_frame->m_origText->SetInsertionPointEnd();
        m_frame->m_transText->SetInsertionPointEnd();
        Focus(m_frame->m_origText);
        PointAt(m_frame->m_origText);

        HistorySizes sizes(*m_frame);
        KeyBurst burst(letters);
        RunUntilHandled(burst);

        EXPECT_EQ(m_frame->m_history.size() - before, letters.size());
        // A burst is written when the keys pause for a few milliseconds: the sender is now and then
        // held up that long on a busy machine, never hundreds of times.
        EXPECT_LE(sizes.Seen(), 40u) << "the keys were written one by one";
        const wxString left = m_frame->m_origText->GetValue();
        ASSERT_GE(left.length(), leftBefore.length());
        EXPECT_EQ(U8(left.Mid(leftBefore.length())), letters);
    }
}

TEST_F(TypingTest, LeftSelectionIsMirroredOnTheNextIdlePass)
{
    const struct
    {
        const char* name;
        long from, to;
        wxRichTextRange expected;
    } cases[] = {
        {"bc", 1, 3, wxRichTextRange(4, 12)},
        {"one character", 0, 1, wxRichTextRange(0, 4)},
        {"whole text", 0, 3, wxRichTextRange(0, 12)},
        // Select all reaches one past the text: the final paragraph end.
        {"with the final paragraph end", -1, -1, wxRichTextRange(0, 12)},
    };
    Type("abc");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_frame->m_transText->SelectNone();
        m_frame->m_origText->SetSelection(c.from, c.to);
        DrainEvents(50);
        EXPECT_EQ(m_frame->m_mirrorRange, c.expected);
        EXPECT_EQ(RightSelection(), c.expected);
        EXPECT_EQ(U8(m_frame->m_transText->GetStringSelection()),
                  U8(m_frame->m_transText->GetValue().Mid(c.expected.GetStart(), c.expected.GetLength() - 1)));
    }
    // Mirroring runs one way only: with no selection on the left, the right pane keeps its own.
    m_frame->m_origText->SelectNone();
    m_frame->m_transText->SetSelection(1, 2);
    Idle();
    EXPECT_EQ(RightSelection(), wxRichTextRange(1, 2));
    EXPECT_EQ(m_frame->m_mirrorRange, wxRichTextRange(0, 12));
}

TEST_F(TypingTest, EmptyChunksMirrorAsNoSelection)
{
    m_frame->m_tableLoaded = true;
    m_frame->m_table["a"] = "";
    m_frame->m_prefixText->SetValue(wxString());
    Type("xax");
    ExpectState("xax", "xx", {"x", "", "x"});

    m_frame->m_transText->SetSelection(0, 2);
    m_frame->m_origText->SetSelection(1, 2);
    Idle();
    EXPECT_EQ(m_frame->m_mirrorRange, wxRichTextRange(1, 1));
    EXPECT_FALSE(m_frame->m_transText->HasSelection());
}

TEST_F(TypingTest, NoMirroringWhenTheHistoryAndTheLeftPaneDiffer)
{
    const struct
    {
        const char* name;
        std::function<void(QuarnelFrame&)> unbalance;
    } cases[] = {
        {"longer left pane", [](QuarnelFrame& f) { WriteToPane(f.m_origText, wxS("d")); }},
        {"longer history", [](QuarnelFrame& f) { f.m_history.push_back(wxS("0x64")); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        Type("abc");
        c.unbalance(*m_frame);
        m_frame->m_mirrorRange = wxRichTextRange(0, 0);
        m_frame->m_transText->SetSelection(2, 5);
        m_frame->m_origText->SetSelection(1, 3);
        Idle();
        EXPECT_EQ(RightSelection(), wxRichTextRange(2, 5));
        EXPECT_EQ(m_frame->m_mirrorRange, wxRichTextRange(0, 0));
    }
}

TEST_F(TypingTest, MirroringFollowsTheHistoryAfterBackspace)
{
    Type("abc");
    m_frame->m_origText->SetInsertionPoint(2);
    Press(WXK_BACK);
    ExpectState("ac", "0x610x63", {"0x61", "0x63"});

    m_frame->m_origText->SetSelection(1, 2);
    Idle();
    EXPECT_EQ(RightSelection(), wxRichTextRange(4, 8));
    EXPECT_EQ(U8(m_frame->m_transText->GetStringSelection()), "0x63");
    m_frame->m_origText->SelectAll();
    Idle();
    EXPECT_EQ(RightSelection(), wxRichTextRange(0, 8));
}

TEST_F(TypingTest, IdleReappliesThePaneStylesAndAsksForNoMore)
{
    m_frame->m_origStyle.SetTextColour(*wxRED);
    m_frame->m_transStyle.SetTextColour(*wxBLUE);
    wxRichTextAttr other;
    other.SetTextColour(*wxGREEN);
    m_frame->m_origText->SetDefaultStyle(other);
    m_frame->m_transText->SetDefaultStyle(other);

    EXPECT_FALSE(Idle());
    EXPECT_EQ(m_frame->m_origText->GetDefaultStyleEx().GetTextColour(), *wxRED);
    EXPECT_EQ(m_frame->m_transText->GetDefaultStyleEx().GetTextColour(), *wxBLUE);

    // Text typed afterwards takes the pane's style.
    Type("a");
    wxRichTextAttr typed;
    ASSERT_TRUE(m_frame->m_transText->GetStyle(1, typed));
    EXPECT_EQ(typed.GetTextColour(), *wxBLUE);

    // Not while mirroring either.
    m_frame->m_origText->SelectAll();
    EXPECT_FALSE(Idle());
    EXPECT_EQ(RightSelection(), wxRichTextRange(0, 4));
}

TEST_F(TypingTest, ClearEmptiesPanesAndHistoryButKeepsTableModeAndPrefix)
{
    m_frame->m_tableLoaded = true;
    m_frame->m_table["a"] = "41";
    m_frame->m_prefixText->SetValue(wxS("$"));
    Type("ab");
    ExpectState("ab", "$41b", {"$41", "b"});

    ClearHistory();
    ExpectState("", "", {});
    EXPECT_TRUE(m_frame->m_tableLoaded);
    EXPECT_EQ(m_frame->m_table, (CharTable{{"a", "41"}}));
    EXPECT_EQ(U8(m_frame->GetPrefix()), "$");

    Type("a");
    ExpectState("a", "$41", {"$41"});
}

// Arrows, Home, End, Page Up and Down, Insert and the function keys stand for no character: wherever
// the focus is, they leave the panes and the history alone, though wx sends character events for them.
TEST_F(TypingTest, KeysWithoutACharacterConvertNothingWhereverTheFocusIs)
{
    Type("ab");
    const int keys[] = {WXK_LEFT,   WXK_RIGHT,  WXK_UP,  WXK_DOWN, WXK_HOME, WXK_END,          WXK_PAGEUP,
                        WXK_PAGEDOWN, WXK_INSERT, WXK_F1, WXK_F2,   WXK_F5,   WXK_F12,          WXK_NUMPAD_HOME,
                        WXK_NUMPAD_LEFT, WXK_NUMPAD_PAGEDOWN};
    wxWindow* const focuses[] = {m_frame->m_origText, m_frame->m_prefixText, m_frame->m_clearButton,
                                 m_frame->m_inverseCheck, m_frame};
    CharCounter counter;
    for (wxWindow* focus : focuses)
    {
        for (const int key : keys)
        {
            SCOPED_TRACE(testing::Message() << U8(focus->GetClassInfo()->GetClassName()) << " key " << key);
            // Arrows move the focus off a button.
            Focus(focus);
            Press(key, wxMOD_NONE, 30);
            ExpectState("ab", "0x610x62", {"0x61", "0x62"});
        }
    }
    // The test means something only if the keys did arrive as characters somewhere.
    EXPECT_GT(counter.m_count, 0);
    EXPECT_FALSE(m_frame->m_inverseCheck->GetValue());
}

// A key of a menu item runs the item's command, and only that, wherever the focus is; Ctrl-A selects the
// translation, not the focused pane.
TEST_F(TypingTest, MenuShortcutsRunTheirCommandAndConvertNothing)
{
    std::vector<int> seen;
    // The commands are only recorded: what each does is tested on its own, and Alt-F4 would close the window.
    auto record = [&seen](wxCommandEvent& event) { seen.push_back(event.GetId()); };
    for (const MenuShortcut& shortcut : kMenuShortcuts)
        m_frame->Bind(wxEVT_MENU, record, shortcut.id);
    Type("ab");
    for (wxWindow* focus : {static_cast<wxWindow*>(m_frame->m_origText), static_cast<wxWindow*>(m_frame->m_transText),
                            static_cast<wxWindow*>(m_frame->m_prefixText),
                            static_cast<wxWindow*>(m_frame->m_clearButton)})
    {
        for (const MenuShortcut& shortcut : kMenuShortcuts)
        {
            SCOPED_TRACE(testing::Message() << U8(focus->GetClassInfo()->GetClassName()) << " command "
                                            << shortcut.id);
            Focus(focus);
            seen.clear();
            Press(shortcut.key, shortcut.modifiers, 50);
            EXPECT_EQ(seen, std::vector<int>{shortcut.id});
            ExpectState("ab", "0x610x62", {"0x61", "0x62"});
            EXPECT_FALSE(m_frame->m_origText->HasSelection());
        }
    }
    EXPECT_EQ(U8(m_frame->m_prefixText->GetValue()), "0x");
}

// A clicked button or check box gives the focus back to the left pane: a Space or Return typed there
// afterwards converts and presses nothing again (no clearing, no font dialog, no flip of inverse mode).
TEST_F(TypingTest, ClickedControlsLeaveTheFocusWhereKeysPressNothing)
{
    const struct
    {
        wxWindow* control;
        bool opensFontDialog;
        const char* left;
        const char* right;
    } cases[] = {
        {m_frame->m_clearButton, false, " \n", "0x200xD"},
        {m_frame->m_origFontButton, true, "ab \n", "0x610x620x200xD"},
        {m_frame->m_transFontButton, true, "ab \n", "0x610x620x200xD"},
        {m_frame->m_inverseCheck, false, "ab \n", "0x610x620x200xD"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(U8(c.control->GetLabel()));
        Reset();
        m_frame->m_inverseCheck->SetValue(false);
        Type("ab");
        if (c.opensFontDialog)
        {
            wxTEST_DIALOG(Click(c.control), wxExpectModal<wxFontDialog>(wxFont(), wxColour(), wxID_CANCEL));
        }
        else
        {
            wxTEST_DIALOG(Click(c.control), EarlierWorkDropped());
        }
        const bool checked = m_frame->m_inverseCheck->GetValue();
        EXPECT_EQ(checked, c.control == m_frame->m_inverseCheck);
        EXPECT_EQ(wxWindow::FindFocus(), m_frame->m_origText);

        // Any dialog here would be unexpected and fail the test.
        PointAt(m_frame->m_origText);
        Type(" ");
        Press(WXK_RETURN);
        EXPECT_EQ(m_frame->m_inverseCheck->GetValue(), checked);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.left);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), c.right);
    }

    // From the keyboard they work as ever, and keep the focus: with the pointer away from the left pane,
    // Space flips the focused check box.
    PointAt(m_frame->m_transText);
    m_frame->m_inverseCheck->SetValue(false);
    Focus(m_frame->m_inverseCheck);
    Press(WXK_SPACE);
    EXPECT_TRUE(m_frame->m_inverseCheck->GetValue());
    EXPECT_EQ(wxWindow::FindFocus(), m_frame->m_inverseCheck);
}

// After Select All the next chunk goes to the end of the translation, on the line it was typed on.
TEST_F(TypingTest, TypingAfterSelectAllStartsNoNewLine)
{
    const wxString path = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxS("/tabloom-typing"));
    ASSERT_FALSE(path.empty());
    const struct
    {
        const char* name;
        std::function<void()> selectAll;
    } cases[] = {
        {"menu", [this] { SendMenu(ID_SELECT_ALL); }},
        {"shortcut", [this] { Press('A', wxMOD_CONTROL); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Reset();
        Type("a");
        c.selectAll();
        EXPECT_TRUE(m_frame->m_transText->HasSelection());
        Type("b");
        ExpectState("ab", "0x610x62", {"0x61", "0x62"});
        Save(path);
#ifdef __WINDOWS__
        EXPECT_EQ(ReadBytes(path), "0x610x62\r\n");
#else
        EXPECT_EQ(ReadBytes(path), "0x610x62\n");
#endif
    }
    wxRemoveFile(path);
}

// A selection mirrored into a right pane scrolled elsewhere is brought into view, once: the user may
// scroll away from it again.
TEST_F(TypingTest, MirroredSelectionIsScrolledIntoViewOnce)
{
    ASSERT_TRUE(PutOnClipboard(wxString(wxS('a'), 3000)));
    SendMenu(ID_PASTE);
    ASSERT_EQ(m_frame->m_history.size(), 3000u);
    wxRichTextCtrl* const right = m_frame->m_transText;
    const auto scrollToEnd = [&] {
        right->ShowPosition(right->GetLastPosition());
        DrainEvents(50);
        ASSERT_FALSE(right->IsPositionVisible(4));
    };
    scrollToEnd();

    m_frame->m_origText->SetSelection(1, 2);
    DrainEvents(50);
    EXPECT_EQ(RightSelection(), wxRichTextRange(4, 8));
    EXPECT_TRUE(right->IsPositionVisible(4));

    scrollToEnd();
    for (int i = 0; i < 5; ++i)
        Idle();
    DrainEvents(50);
    EXPECT_FALSE(right->IsPositionVisible(4));
    EXPECT_EQ(RightSelection(), wxRichTextRange(4, 8));
}

// A character event still queued when the window goes finds no window to write into.
TEST_F(TypingTest, KeyQueuedWhenTheWindowGoesReachesNothing)
{
    wxWeakRef<QuarnelFrame> frame(m_frame);
    auto* key = new wxKeyEvent(wxEVT_CHAR);
    key->m_keyCode = 'a';
    key->m_uniChar = wxUniChar('a');
    // Held back until the window is gone, as an event behind a slow close would be.
    wxTheApp->SuspendProcessingOfPendingEvents();
    wxTheApp->QueueEvent(key);
    m_frame->Close(true);
    for (int waited = 0; frame && waited < 2000; waited += 20)
        DrainEvents(20);
    m_frame = frame.get();
    ASSERT_FALSE(frame) << "the window was not destroyed";
    EXPECT_FALSE(TheApp().m_frame) << "the application still points at the destroyed window";
    wxTheApp->ResumeProcessingOfPendingEvents();
    DrainEvents(50);
}
