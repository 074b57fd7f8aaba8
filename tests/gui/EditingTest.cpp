// Editing as a translator does it: typing, moving the insertion point, taking back, pasting, loading,
// selecting and clearing in any order. After every step the history, both panes and the saved file
// must agree with a model that knows only the characters and their codes, in the left pane's order.
#include "GuiTest.h"
#include "TestText.h"

#include <algorithm>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/uiaction.h>

#include "NarrowText.h"
#include "Translation.h"

namespace
{
enum class Do
{
    Type,       // the text, key by key
    Enter,
    Backspace,
    Left,
    Home,
    End,
    ClickLineEnd,  // a click past the end of the first line
    Paste,      // the text, through the clipboard
    Load,       // the bytes, as a source file
    SelectAll,
    SelectLeft,  // the left pane's characters [1, 3), as a drag would select them
    Clear,
};

struct Step
{
    Do what;
    std::string text;  // UTF-8 for typing and pasting, the file's bytes for a load
};

// One character of the left pane and its code.
struct Entry
{
    wxString shown;  // what the left pane holds for it
    wxString code;   // its chunk
};

// What the program should show: characters with their codes in order, and where the next goes.
class Model
{
public:
    Model(bool tableMode, const CharTable& table) : m_tableMode(tableMode), m_table(table) {}

    void Insert(const Entry& entry)
    {
        m_entries.insert(m_entries.begin() + static_cast<long>(m_at), entry);
        ++m_at;
    }

    void TakeBack()
    {
        if (m_at == 0 || m_selected)
            return;
        --m_at;
        m_entries.erase(m_entries.begin() + static_cast<long>(m_at));
    }

    // A character typed or pasted: its byte in the code page, looked up or written in hex.
    Entry Of(wxUniChar c) const
    {
        const char byte = NarrowCharOr(c, '?');
        return {c == wxUniChar('\r') ? wxString(wxS("\n")) : wxString(c), Code(byte)};
    }

    wxString Code(char byte) const
    {
        if (!m_tableMode)
            return wxS("0x") + wxString::FromAscii(CharToHex(byte).c_str());
        const auto found = m_table.find(std::string(1, byte));
        if (found == m_table.end())
            return WidenByte(byte);
        return wxS("0x") + WidenString(found->second);
    }

    void Load(const std::string& bytes)
    {
        m_entries.clear();
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            {
                const bool listed = m_table.count("\r") || m_table.count("\n");
                m_entries.push_back({wxS("\n"), m_tableMode && !listed ? wxString(wxS("\n"))
                                                                      : Code('\r') + Code('\n')});
                ++i;
                continue;
            }
            m_entries.push_back({bytes[i] == '\r' ? wxString(wxS("\n")) : WidenByte(bytes[i]), Code(bytes[i])});
        }
        m_at = m_entries.size();
    }

    wxString Left() const
    {
        wxString text;
        for (const Entry& entry : m_entries)
            text += entry.shown;
        return text;
    }

    // The pane makes a line break of a CR.
    wxString Right() const
    {
        wxString text;
        for (const Entry& entry : m_entries)
            text += entry.code;
        text.Replace(wxS("\r"), wxS("\n"));
        return text;
    }

    std::vector<wxString> Codes() const
    {
        std::vector<wxString> codes;
        for (const Entry& entry : m_entries)
            codes.push_back(entry.code);
        return codes;
    }

    // The file a save writes: each line break of the right pane a line end, and one after the text.
    std::string Saved() const
    {
#ifdef __WINDOWS__
        const std::string eol = "\r\n";
#else
        const std::string eol = "\n";
#endif
        std::string bytes;
        for (const wxUniChar c : Right())
            bytes += c == wxUniChar('\n') || c == wxUniChar('\r') ? eol : std::string(1, NarrowCharOr(c, '?'));
        return bytes + eol;
    }

    // Where the insertion point of the left pane is, in characters.
    size_t m_at = 0;
    bool m_selected = false;
    std::vector<Entry> m_entries;

private:
    bool m_tableMode;
    CharTable m_table;
};

// The start of the line the model's insertion point is on, and its end.
size_t LineStart(const Model& model)
{
    size_t at = model.m_at;
    while (at > 0 && model.m_entries[at - 1].shown != wxS("\n"))
        --at;
    return at;
}

size_t LineEnd(const Model& model)
{
    size_t at = model.m_at;
    while (at < model.m_entries.size() && model.m_entries[at].shown != wxS("\n"))
        ++at;
    return at;
}

class EditingTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_dir = MakeScratchFolder(wxS("tabloom-editing"));
        ASSERT_FALSE(m_dir.empty());
        m_frame->m_origText->SetFocus();
        PointAtLeft();
    }

    void TearDown() override
    {
        if (!m_dir.empty())
            wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    void PointAtLeft()
    {
        m_sim.MouseMove(MiddleOf(m_frame->m_origText));
        DrainEvents(50);
    }

    void Key(int key)
    {
        m_sim.Char(key);
        DrainEvents(60);
    }

    void ClickAtEndOfFirstLine()
    {
        wxRichTextCtrl* pane = m_frame->m_origText;
        const wxRichTextObject* paragraph = pane->GetBuffer().GetChildren().GetFirst()->GetData();
        const wxPoint inside(pane->GetUnscaledSize(pane->GetClientSize()).x - 10,
                             paragraph->GetPosition().y + paragraph->GetCachedSize().y / 2);
        const wxPoint client = pane->GetPhysicalPoint(pane->GetScaledPoint(inside));
        m_sim.MouseMove(pane->ClientToScreen(client));
        DrainEvents(50);
        m_sim.MouseClick();
        DrainEvents(100);
    }

    void Run(const Step& step, Model& model)
    {
        const wxString text = wxString::FromUTF8(step.text.c_str());
        switch (step.what)
        {
        case Do::Type:
            for (const wxUniChar c : text)
                model.Insert(model.Of(c));
            m_sim.Text(step.text.c_str());
            DrainEvents(100);
            break;
        case Do::Enter:
            model.Insert(model.Of(wxUniChar('\r')));
            Key(WXK_RETURN);
            break;
        case Do::Backspace:
            model.TakeBack();
            Key(WXK_BACK);
            break;
        case Do::Left:
            model.m_at = model.m_at > 0 ? model.m_at - 1 : 0;
            Key(WXK_LEFT);
            break;
        case Do::Home:
            model.m_at = LineStart(model);
            Key(WXK_HOME);
            break;
        case Do::End:
            model.m_at = LineEnd(model);
            Key(WXK_END);
            break;
        case Do::ClickLineEnd:
            model.m_at = 0;
            model.m_at = LineEnd(model);
            ClickAtEndOfFirstLine();
            PointAtLeft();
            break;
        case Do::Paste:
        {
            wxString pasted = text;
            pasted.Replace(wxS("\r\n"), wxS("\n"));
            for (const wxUniChar c : pasted)
                model.Insert(model.Of(c));
            SetClipboardText(text);
            SendMenu(ID_PASTE);
            break;
        }
        case Do::Load:
        {
            model.Load(step.text);
            const wxString path = m_dir + wxFILE_SEP_PATH + wxS("source.txt");
            WriteBytes(path, step.text);
            LoadSource(path);
            break;
        }
        case Do::SelectAll:
            SendMenu(ID_SELECT_ALL);
            break;
        case Do::SelectLeft:
            m_frame->m_origText->SetSelection(1, 3);
            model.m_selected = true;
            break;
        case Do::Clear:
            model.m_entries.clear();
            model.m_at = 0;
            SendButton(ID_CLEAR_HISTORY);
            break;
        }
        DrainEvents(30);
        // With a selection standing, a typed character goes where the pane's insertion point is.
        if (model.m_selected && step.what == Do::SelectLeft)
            model.m_at = static_cast<size_t>(
                std::min(m_frame->m_origText->GetInsertionPoint(), m_frame->m_origText->GetLastPosition()));
    }

    void ExpectInStep(const Model& model)
    {
        // Entry i is the code of the left pane's character i, and the right pane is the entries joined.
        const wxString left = m_frame->m_origText->GetValue();
        EXPECT_EQ(U8(left), U8(model.Left()));
        ASSERT_EQ(m_frame->m_history.size(), left.length());
        wxString joined;
        for (const wxString& entry : m_frame->m_history)
            joined += entry;
        joined.Replace(wxS("\r"), wxS("\n"));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(joined));
        EXPECT_EQ(U8(m_frame->m_history), U8(model.Codes()));
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), U8(model.Right()));
        const wxString saved = m_dir + wxFILE_SEP_PATH + wxS("saved.txt");
        Save(saved);
        EXPECT_EQ(ReadBytes(saved), model.Saved());
    }

    wxString m_dir;
    wxUIActionSimulator m_sim;
};

struct Sequence
{
    const char* name;
    bool tableMode;
    std::vector<Step> steps;
};

const CharTable kTable = {{"a", "41"}, {"b", "42"}};
}

TEST_F(EditingTest, EveryEditKeepsTheHistoryInStepWithTheText)
{
    const Sequence sequences[] = {
        {"correcting in the middle", false,
         {{Do::Type, "abcd"}, {Do::Left, ""}, {Do::Left, ""}, {Do::Type, "Z"}, {Do::End, ""}, {Do::Backspace, ""},
          {Do::Left, ""}, {Do::Backspace, ""}, {Do::Backspace, ""}, {Do::Type, "xy"}}},
        {"lines, Home and taking back a line end", false,
         {{Do::Type, "ab"}, {Do::Enter, ""}, {Do::Type, "cd"}, {Do::Home, ""}, {Do::Type, "X"}, {Do::Backspace, ""},
          {Do::Backspace, ""}, {Do::Type, "Y"}, {Do::Backspace, ""}, {Do::Enter, ""}}},
        {"a click, then a paste in the middle", false,
         {{Do::Type, "ab"}, {Do::Enter, ""}, {Do::Type, "cd"}, {Do::ClickLineEnd, ""}, {Do::Type, "Q"},
          {Do::Paste, "12\n3"}, {Do::Backspace, ""}, {Do::Home, ""}, {Do::Paste, "\xD0\x96"}, {Do::End, ""},
          {Do::Backspace, ""}}},
        {"a CR LF file, then typing at its end and taking a line end back", false,
         {{Do::Load, "ab\r\ncd\r\n"}, {Do::Type, "e"}, {Do::Backspace, ""}, {Do::Backspace, ""}, {Do::Type, "f"},
          {Do::Home, ""}, {Do::Backspace, ""}, {Do::Backspace, ""}, {Do::Paste, "g\r\nh"}}},
        {"a file ending in several line ends", false,
         {{Do::Load, "x\r\n\r\n\r\n"}, {Do::Type, "y"}, {Do::Paste, "z"}, {Do::Left, ""}, {Do::Left, ""},
          {Do::Left, ""}, {Do::Backspace, ""}}},
        {"LF and CR files", false,
         {{Do::Load, "a\nb\n"}, {Do::Type, "c"}, {Do::Backspace, ""}, {Do::Backspace, ""}, {Do::Load, "a\rb\r"},
          {Do::Type, "c"}, {Do::Left, ""}, {Do::Left, ""}, {Do::Backspace, ""}}},
        {"a load takes the place of what was typed and pasted", false,
         {{Do::Type, "abc"}, {Do::Paste, "de"}, {Do::Left, ""}, {Do::Load, "X\r\n"}, {Do::Type, "y"}}},
        {"select all and clear", false,
         {{Do::Type, "ab"}, {Do::SelectAll, ""}, {Do::Type, "c"}, {Do::Left, ""}, {Do::SelectAll, ""},
          {Do::Type, "d"}, {Do::Clear, ""}, {Do::Type, "e"}, {Do::Enter, ""}}},
        {"a selection in the left pane", false,
         {{Do::Type, "abcd"}, {Do::SelectLeft, ""}, {Do::Backspace, ""}, {Do::Type, "X"}}},
        {"table mode", true,
         {{Do::Load, "a\r\nb\r\nc"}, {Do::Type, "a"}, {Do::Home, ""}, {Do::Type, "b"}, {Do::Backspace, ""},
          {Do::Backspace, ""}, {Do::Enter, ""}, {Do::Paste, "ab\nc"}}},
    };
    for (const Sequence& sequence : sequences)
    {
        SCOPED_TRACE(sequence.name);
        m_frame->m_history.clear();
        m_frame->m_origText->Clear();
        m_frame->m_transText->Clear();
        m_frame->m_tableLoaded = sequence.tableMode;
        m_frame->m_table = sequence.tableMode ? kTable : CharTable();
        m_frame->m_origText->SetFocus();
        PointAtLeft();
        Model model(sequence.tableMode, m_frame->m_table);
        for (size_t i = 0; i < sequence.steps.size(); ++i)
        {
            SCOPED_TRACE(testing::Message() << "step " << i + 1 << " (" << sequence.steps[i].text << ")");
            Run(sequence.steps[i], model);
            ExpectInStep(model);
            if (HasFatalFailure())
                return;
        }
        model.m_selected = false;
    }
}
