// Table files, source texts, saving the translation, paste and select all, driven through the real
// window with its dialogs answered. Every file lives in a fresh folder with a Cyrillic name.
#include "GuiTest.h"
#include "TestText.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>
#endif
#ifdef __UNIX__
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/settings.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "NarrowText.h"
#include "Pane.h"
#include "Translation.h"

namespace
{
// Literals here hold UTF-8 bytes, which a plain wxString constructor would read in the current
// locale's encoding. Use this for text and file names, not for table entries such as "\xCF": those
// are single code page bytes, and invalid UTF-8 comes back as an empty string.
wxString FromU8(const char* text)
{
    return wxString::FromUTF8(text);
}

wxString DataFile(const char* name)
{
    return FromU8(TABLOOM_TEST_DATA) + wxFILE_SEP_PATH + FromU8(name);
}

// Hidden files and subfolders count too, because wxDir's default flags include them, while "." and
// ".." are left out. A temporary file left behind by a save therefore shows up in the counts taken
// from this list. The names are sorted since a directory lists them in no fixed order.
wxArrayString FilesIn(const wxString& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
        names.push_back(name);
    names.Sort();
    return names;
}

#ifdef __UNIX__
// Access checks go by the effective user id, so that is the one to ask for, not the real id.
bool RunningAsRoot()
{
    return geteuid() == 0;
}
#endif

// What one sees in both panes and the history.
struct Outcome
{
    wxString left;
    wxString right;
    // End positions and line counts catch differences in how the text was divided that equal
    // strings could hide. For a wxRichTextCtrl the line count is its number of paragraphs, not of
    // wrapped lines, so panes of different widths can be compared.
    long leftEnd;
    long rightEnd;
    int leftLines;
    int rightLines;
    // One entry for each converted character, kept as it was before a pane could turn a "\r" into
    // a line break.
    std::vector<wxString> history;
};

// Everything is copied, so an outcome taken before a command can be compared with one taken after
// it. The values are listed in the order of the fields; two swapped neighbours of the same type
// would still compile.
Outcome Observe(wxRichTextCtrl* left, wxRichTextCtrl* right, const std::vector<wxString>& history)
{
    return {left->GetValue(),        right->GetValue(),         left->GetLastPosition(), right->GetLastPosition(),
            left->GetNumberOfLines(), right->GetNumberOfLines(), history};
}

// Non-fatal checks, so one run reports every part that differs. The strings go through U8 to be
// readable in the failure message.
void ExpectSameOutcome(const Outcome& got, const Outcome& expected)
{
    EXPECT_EQ(U8(got.left), U8(expected.left));
    EXPECT_EQ(U8(got.right), U8(expected.right));
    EXPECT_EQ(got.leftEnd, expected.leftEnd);
    EXPECT_EQ(got.rightEnd, expected.rightEnd);
    EXPECT_EQ(got.leftLines, expected.leftLines);
    EXPECT_EQ(got.rightLines, expected.rightLines);
    EXPECT_EQ(U8(got.history), U8(expected.history));
}

// The conversion as the rule states it, one character at a time: each echo and each chunk written on
// its own into panes of the same kind as the window's, each chunk built again for the history.
class OneByOne
{
public:
    // The frame is not shown; it serves as the owner of the two panes.
    OneByOne() : m_frame(new wxFrame(nullptr, wxID_ANY, wxS("reference")))
    {
        m_left = new wxRichTextCtrl(m_frame, wxID_ANY);
        m_right = new wxRichTextCtrl(m_frame, wxID_ANY, wxEmptyString, wxPoint(0, 200));
        // A read-only pane refuses the user's typing but still takes WriteText from the program,
        // which Write relies on.
        m_left->SetEditable(false);
        m_right->SetEditable(false);
    }
    // A top-level window has to be ended with Destroy, not delete; the panes are its children and
    // go with it.
    ~OneByOne() { m_frame->Destroy(); }

    // What a source load does first: it takes the place of both panes and the history.
    void EmptyBoth()
    {
        m_left->SetValue(wxEmptyString);
        m_right->SetValue(wxEmptyString);
        m_history.clear();
    }

    // A CR directly followed by an LF is one line end: one character, and the two codes in one chunk,
    // or one line end when neither byte has a code.
    void SourceBytes(const std::string& bytes, bool tableLoaded, const CharTable& table, const wxString& prefix)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
        {
            const char b = bytes[i];
            if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            {
                const bool noCodes = tableLoaded && !table.count("\r") && !table.count("\n");
                Write(wxS("\n"), noCodes ? wxString(wxS("\n"))
                                         : OutputChunk(tableLoaded, table, '\r', wxS("\r"), prefix)
                                               + OutputChunk(tableLoaded, table, '\n', wxS("\n"), prefix));
                ++i;
                continue;
            }
            Write(WidenByte(b), OutputChunk(tableLoaded, table, b, WidenByte(b), prefix));
        }
    }

    // Here the byte and the character can differ. For Ω, which has no byte, b is '?'. Hex mode
    // echoes Ω and writes 0x3F; table mode echoes "?" and writes Ω, unless the table lists "?",
    // whose entry is then used.
    void PastedText(const wxString& text, bool tableLoaded, const CharTable& table, const wxString& prefix)
    {
        for (const wxUniChar c : text)
        {
            const char b = NarrowCharOr(c, '?');
            const wxString echo = tableLoaded ? WidenString(std::string(1, b)) : wxString(c);
            Write(echo, OutputChunk(tableLoaded, table, b, wxString(c), prefix));
        }
    }

    Outcome Result() const { return Observe(m_left, m_right, m_history); }

private:
    // The history takes the chunk itself, not what the right pane made of it, so "\r" stays "\r"
    // there although the pane shows a line break.
    void Write(const wxString& echo, const wxString& chunk)
    {
        m_left->WriteText(echo);
        m_history.push_back(chunk);
        m_right->WriteText(chunk);
    }

    wxFrame* m_frame;
    wxRichTextCtrl* m_left;
    wxRichTextCtrl* m_right;
    std::vector<wxString> m_history;
};

// Also notes what the file dialog was made with.
class ExpectFileDialogMadeBy : public ExpectFileDialog
{
public:
    // Filled in while the dialog is being answered: the base class writes the first three through
    // pointers, OnInvoked adds the parent.
    struct Seen
    {
        wxString message;
        wxString wildcard;
        long style = 0;
        wxWindow* parent = nullptr;
    };

    // The base class keeps pointers into seen and this class a reference to it, so seen must
    // outlive the expectation. Results go there because the expectation itself is const when it is
    // invoked.
    ExpectFileDialogMadeBy(const wxString& path, int id, Seen& seen)
        : ExpectFileDialog(path, id, &seen.message, &seen.wildcard, &seen.style), m_seen(seen)
    {
    }

protected:
    // Writing through the reference is allowed in a const method. The base class still does the
    // answering, and its result has to be passed on as the dialog's return value.
    int OnInvoked(wxFileDialog* dlg) const override
    {
        m_seen.parent = dlg->GetParent();
        return ExpectFileDialog::OnInvoked(dlg);
    }

private:
    Seen& m_seen;
};

// The clipboard takes ownership of the data object, so callers pass a new one and must not delete
// it. The locker closes the clipboard again at the end of the scope, before a command under test
// needs to open it.
void SetClipboard(wxDataObject* data)
{
    wxClipboardLocker clipboard;
    // The locker offers no conversion to bool, just operator!, hence the double negative.
    ASSERT_FALSE(!clipboard);
    wxTheClipboard->SetData(data);
}

void ClearClipboard()
{
    wxClipboardLocker clipboard;
    ASSERT_FALSE(!clipboard);
    wxTheClipboard->Clear();
}

// What wx logs as a warning or an error reaches the user as a box of its own after the command: a test
// fails on it.
class FailOnLog : public wxLog
{
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override
    {
        // wx numbers its levels from the most severe upwards, so "less or equal" takes in fatal
        // errors, errors and warnings, and lets plain messages through.
        if (level <= wxLOG_Warning)
            ADD_FAILURE() << "wx logged: " << U8(msg);
    }
};

// Keys are single bytes in the code page, values the text written after the prefix. The zero byte
// needs the counted constructor: as a literal it would end the string at once and give an empty
// key. "=" is listed with an empty value, which is not the same as being absent: it yields the
// bare prefix.
const CharTable kLoadedTable = {
    {"A", "41"}, {"\xCF", "CF"}, {"\xE2", "E2"}, {"\t", "09"}, {"\x08", "08"},
    {"\x98", "98"}, {std::string(1, '\0'), "00"}, {"=", ""}, {"\xC0", "C0"},
};
}

// Adds a scratch folder and a strict log target to the window that FrameTest provides. The helpers
// either drive commands through the menu or set the window's fields directly, to reach a mode
// without going through a file.
class FilesTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // wx now holds a pointer to a member of this fixture, so TearDown has to put the former
        // target back before the fixture is destroyed.
        m_previousLog = wxLog::SetActiveTarget(&m_log);
        m_root = MakeScratchFolder(wxS("tabloom-files-"));
        // Stops here on failure: with an empty root the next path would begin at the top of the
        // file system.
        ASSERT_FALSE(m_root.empty());
        m_dir = m_root + wxFILE_SEP_PATH + FromU8("папка с файлами");
        ASSERT_TRUE(wxMkdir(m_dir));
    }

    void TearDown() override
    {
#ifdef __UNIX__
        chmod(m_dir.fn_str(), 0755);
#endif
        // Entries can be removed from a folder only if it is writable, so the rights are restored
        // first, in case a test stopped before doing so itself.
        wxFileName::Rmdir(m_root, wxPATH_RMDIR_RECURSIVE);
        wxLog::SetActiveTarget(m_previousLog);
        FrameTest::TearDown();
    }

    wxString InDir(const char* name) const { return m_dir + wxFILE_SEP_PATH + FromU8(name); }

    // Works on a copy, so that the program meets a Cyrillic path and the fixture stays untouched.
    // The check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    wxString CopyFixture(const char* fixture, const char* name)
    {
        const wxString path = InDir(name);
        EXPECT_TRUE(wxCopyFile(DataFile(fixture), path));
        return path;
    }

    wxString MakeFile(const char* name, const std::string& bytes)
    {
        const wxString path = InDir(name);
        WriteBytes(path, bytes);
        return path;
    }

    void Paste() { SendMenu(ID_PASTE); }

    // The flag alone chooses the mode. A table may be set along with false, as the paste tests do,
    // and must then have no effect on the output.
    void SetMode(bool tableLoaded, const CharTable& table, const wxString& prefix)
    {
        m_frame->m_tableLoaded = tableLoaded;
        m_frame->m_table = table;
        m_frame->m_prefixText->SetValue(prefix);
    }

    // Leaves the mode, the table and the prefix as they are, so a loop that needs another mode has
    // to set it as well.
    void EmptyPanes()
    {
        m_frame->m_origText->SetValue(wxEmptyString);
        m_frame->m_transText->SetValue(wxEmptyString);
        m_frame->m_history.clear();
    }

    Outcome Now() const { return Observe(m_frame->m_origText, m_frame->m_transText, m_frame->m_history); }

    FailOnLog m_log;
    wxLog* m_previousLog = nullptr;
    wxString m_root;
    wxString m_dir;
};

TEST_F(FilesTest, DialogsAreMadeAsTheProgramShowsThem)
{
    const struct
    {
        int command;
        const char* message;
        const char* wildcard;
        long style;
    } cases[] = {
        // The open dialogs offer every file as well; the save dialog asks before replacing a file.
        {ID_LOAD_TABLE, "Выберите таблицу символьных последовательностей...",
         "Файлы таблиц (*.txt, *.tbl)|*.txt;*.tbl|Все файлы (*.*)|*.*", wxFD_OPEN},
        {ID_LOAD_SOURCE, "Выберите файл для загрузки исходного текста",
         "Текстовый файл (*.txt)|*.txt|Все файлы (*.*)|*.*", wxFD_OPEN},
        {ID_SAVE_TRANSLATION, "Выберите файл для сохранения перевода", "Текстовый файл (*.txt)|*.txt",
         wxFD_SAVE | wxFD_OVERWRITE_PROMPT},
    };
    WriteToPane(m_frame->m_transText, wxS("kept"));
    m_frame->m_history.push_back(wxS("kept"));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        ExpectFileDialogMadeBy::Seen seen;
        wxTEST_DIALOG(SendMenu(c.command), EarlierWorkDropped(), ExpectFileDialogMadeBy(wxEmptyString, wxID_CANCEL, seen));
        EXPECT_EQ(U8(seen.message), c.message);
        EXPECT_EQ(U8(seen.wildcard), c.wildcard);
        // Never "must exist": a missing file gets the program's own error box.
        EXPECT_EQ(seen.style & (wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST | wxFD_MULTIPLE),
                  c.style);
        EXPECT_EQ(seen.parent, m_frame);
    }
    // Cancelling changes nothing.
    EXPECT_FALSE(m_frame->m_tableLoaded);
    EXPECT_EQ(U8(m_frame->m_transText->GetValue()), "kept");
    EXPECT_EQ(m_frame->m_history.size(), 1u);
    EXPECT_EQ(FilesIn(m_dir).size(), 0u);
}

TEST_F(FilesTest, TableFilesGiveTheirTableInBothModes)
{
    const struct
    {
        const char* name;
        const char* fixture;
        std::string bytes;  // used when there is no fixture
        bool inverse;
        CharTable expected;
        bool warned = false; // the table converts nothing and the user is told
    } cases[] = {
        {"LF line ends", "table-lf.tbl", "", false, kLoadedTable},
        {"CR LF line ends, blank line, no final line end", "table-crlf.tbl", "", false, kLoadedTable},
        {"inverse mode", "table-inverse.tbl", "", true, kLoadedTable},
        {"inverse file read in normal mode", "table-inverse.tbl", "", false,
         {{"41", "A"}, {"CF", "\xCF"}, {"E2", "\xE2"}, {"09", "\t"}, {"08", "\x08"}, {"98", "\x98"},
          {"00", std::string(1, '\0')}, {"=", ""}, {"C0", "\xC0"}}},
        {"empty file", nullptr, "", false, {}, true},
        {"spaces kept, later lines win", nullptr, "41 = A\n41=A\n61=A\n", false, {{" A", "41 "}, {"A", "61"}}},
        {"UTF-8 byte-order mark is no part of the first line", nullptr, "\xEF\xBB\xBF" "41=A\n", false,
         {{"A", "41"}}},
        {"UTF-8 Russian with comment lines", "table-utf8-russian.tbl", "", false,
         {{"\xC0", "C0"}, {"\xC1", "C1"}, {"\xC2", "C2"}, {"\xE0", "E0"}, {"\xE1", "E1"}, {"\xE2", "E2"},
          {"\xA8", "A8"}, {"\xB8", "B8"}, {"\xAB", "AB"}, {"\xBB", "BB"}, {"=", "3D"}}},
        {"UTF-16 LE inverse with the entry of '#'", "table-utf16le-inverse.tbl", "", true,
         {{"#", "23"}, {"\xC6", "C6"}, {"\xE6", "E6"}, {"\x97", "97"}, {"\xE3\x81\x82", "82A0"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = c.fixture ? CopyFixture(c.fixture, "таблица.tbl") : MakeFile("таблица.tbl", c.bytes);
        m_frame->m_table = {{"old", "entry"}};
        if (c.warned)
        {
            m_frame->m_inverseCheck->SetValue(c.inverse);
            wxString message;
            wxTEST_DIALOG(SendMenu(ID_LOAD_TABLE), ExpectFileDialog(path), ExpectMessageBox(&message));
            EXPECT_NE(message.find(path), wxString::npos) << U8(message);
        }
        else
        {
            LoadTable(path, c.inverse);
        }
        EXPECT_EQ(m_frame->m_table, c.expected);
        EXPECT_TRUE(m_frame->m_tableLoaded);
    }
    EXPECT_TRUE(m_frame->m_origText->IsEmpty());
    EXPECT_TRUE(m_frame->m_transText->IsEmpty());
    EXPECT_TRUE(m_frame->m_history.empty());
}

TEST_F(FilesTest, TableThatConvertsNothingSaysWhyAndIsKept)
{
    const struct
    {
        const char* name;
        const char* fixture;
        std::string bytes; // used when there is no fixture
        bool inverse;
        const char* cause; // a part of the message that names the likely cause
    } cases[] = {
        {"HEX=CHAR loaded as inverse", nullptr, "41=A\r\nC0=\xC0\r\n", true, "снимите флажок"},
        {"CHAR=HEX loaded as normal", "table-utf16le-inverse.tbl", "", false, "поставьте флажок"},
        {"UTF-16 without its mark", nullptr, std::string("4\0" "1\0" "=\0" "A\0" "\n\0" "4\0" "2\0" "=\0" "B\0", 18),
         false, "в кодировке, которую программа не читает"},
        {"DTE entries only", nullptr, "80=th\n81=he\n", false, "в кодировке, которую программа не читает"},
        {"UTF-8 kana only", nullptr, "0A=\xE3\x81\x82\n0B=\xE3\x81\x84\n", false,
         "её символов нет в кодовой странице Windows-1251"},
        {"comment lines only", nullptr, "# ====\n; nothing yet\n", false, "нет ни одной записи."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = c.fixture ? CopyFixture(c.fixture, "game.tbl") : MakeFile("game.tbl", c.bytes);
        m_frame->m_inverseCheck->SetValue(c.inverse);
        m_frame->m_tableLoaded = false;
        wxString message;
        wxString caption;
        long style = 0;
        wxTEST_DIALOG(SendMenu(ID_LOAD_TABLE), ExpectFileDialog(path), ExpectMessageBox(&message, &caption, &style));
        EXPECT_NE(message.find(wxS("\"") + path + wxS("\"")), wxString::npos) << U8(message);
        EXPECT_NE(message.find(FromU8(c.cause)), wxString::npos) << U8(message);
        EXPECT_EQ(U8(caption), "Таблица ничего не переводит");
        EXPECT_TRUE(style & wxICON_WARNING);

        // The table is kept as it was read, and the program goes on in table mode.
        std::ifstream in(path.fn_str(), std::ios::binary);
        CharTable asRead;
        ReadTable(in, "=", c.inverse, asRead);
        EXPECT_EQ(m_frame->m_table, asRead);
        EXPECT_TRUE(m_frame->m_tableLoaded);
        EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom — game.tbl");
    }
}

TEST_F(FilesTest, TitleNamesTheLoadedTable)
{
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom");
    LoadTable(CopyFixture("table-lf.tbl", "первая.tbl"), false);
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom — первая.tbl");
    LoadTable(CopyFixture("table-utf8-russian.tbl", "game.txt"), false);
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom — game.txt");
    // A table that cannot be opened leaves the one in use, and its name stays.
    const wxString gone = InDir("удалена.tbl");
    MakeFile("удалена.tbl", "41=A\n");
    ExpectFileError(ID_LOAD_TABLE, gone, FileProblem::NotFound, [&] { wxRemoveFile(gone); });
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom — game.txt");
    // Cancelling changes nothing.
    LoadTable(CopyFixture("table-lf.tbl", "первая.tbl"), false);
    wxTEST_DIALOG(SendMenu(ID_LOAD_TABLE), ExpectFileDialog(wxEmptyString, wxID_CANCEL));
    EXPECT_EQ(U8(m_frame->GetTitle()), "Tabloom — первая.tbl");
}

TEST_F(FilesTest, UnicodeRussianTableConvertsRussianText)
{
    // A UTF-8 table converts as the same table in Windows-1251 does, pasted text and a source file alike.
    const wxString path = CopyFixture("table-utf8-russian.tbl", "таблица.tbl");
    LoadTable(path, false);
    m_frame->m_prefixText->SetValue(wxS("0x"));
    SetClipboard(new wxTextDataObject(FromU8("Ёж аб=в«")));
    Paste();
    EXPECT_EQ(U8(m_frame->m_transText->GetValue()), "0xA8ж 0xE00xE10x3D0xE20xAB");
    EXPECT_EQ(U8(m_frame->m_history),
              (std::vector<std::string>{"0xA8", "ж", " ", "0xE0", "0xE1", "0x3D", "0xE2", "0xAB"}));

    LoadTable(CopyFixture("table-utf16le-inverse.tbl", "обратная.tbl"), true);
    EmptyPanes();
    SetClipboard(new wxTextDataObject(FromU8("Жж—#")));
    Paste();
    EXPECT_EQ(U8(m_frame->m_transText->GetValue()), "0xC60xE60x970x23");
}

// A table that cannot be opened, or not read to its end, leaves the table in use, its mode and the
// title as they were, and typing goes on converting through it.
TEST_F(FilesTest, TableThatCannotBeReadKeepsTheTableInUse)
{
    const wxString good = CopyFixture("table-lf.tbl", "таблица.tbl");
    const wxString gone = InDir("удалена.tbl");
    const struct
    {
        const char* name;
        wxString path;
        std::function<void()> then;
        FileProblem reason;
    } cases[] = {
        {"file removed after it was chosen", gone, [&] { wxRemoveFile(gone); }, FileProblem::NotFound},
        {"a folder", m_dir, [] {}, FileProblem::NotRegular},
#ifdef __UNIX__
        {"a symbolic link to itself", InDir("петля.tbl"), [] {}, FileProblem::LinkLoop},
#endif
#ifdef __LINUX__
        // The process's own memory opens but cannot be read at offset 0.
        {"a read error", wxS("/proc/self/mem"), [] {}, FileProblem::DeviceError},
#endif
    };
#ifdef __UNIX__
    ASSERT_EQ(symlink("петля.tbl", InDir("петля.tbl").fn_str()), 0);
#endif
    for (const bool loadedBefore : {false, true})
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << (loadedBefore ? " after a good load" : " in hex mode"));
            EmptyPanes();
            m_frame->m_tableLoaded = false;
            m_frame->m_table = {{"old", "entry"}};
            m_frame->SetTitle(wxS("Tabloom"));
            if (loadedBefore)
                LoadTable(good, false);
            const CharTable table = m_frame->m_table;
            const wxString title = m_frame->GetTitle();
            MakeFile("удалена.tbl", "41=A\n");
            ExpectFileError(ID_LOAD_TABLE, c.path, c.reason, c.then);
            EXPECT_TRUE(m_frame->m_table == table) << m_frame->m_table.size() << " entries";
            EXPECT_EQ(m_frame->m_tableLoaded, loadedBefore);
            EXPECT_EQ(U8(m_frame->GetTitle()), U8(title));
            SetClipboard(new wxTextDataObject(wxS("Ab")));
            Paste();
            EXPECT_EQ(U8(m_frame->m_transText->GetValue()), loadedBefore ? "0x41b" : "0x410x62");
        }
    }
}

// The same text is pasted before and after the load, so one run shows both conversions and that
// earlier output is not converted again.
TEST_F(FilesTest, LoadedTableConvertsLaterText)
{
    const wxString path = CopyFixture("table-lf.tbl", "таблица.tbl");
    m_frame->m_prefixText->SetValue(wxS(">"));
    SetClipboard(new wxTextDataObject(FromU8("Ab=П")));
    Paste();
    LoadTable(path, false);
    Paste();
    EXPECT_EQ(U8(m_frame->m_origText->GetValue()), "Ab=ПAb=П");
    // The first four chunks are hex mode: П is byte 0xCF, which is negative as a char and so
    // prints as FFFFFFCF. The last four use the table: "A" gives 41, "b" is not listed and passes
    // through without a prefix, "=" is listed with an empty value and leaves the bare prefix, and
    // П gives CF.
    EXPECT_EQ(U8(m_frame->m_history),
              (std::vector<std::string>{">41", ">62", ">3D", ">FFFFFFCF", ">41", "b", ">", ">CF"}));
    EXPECT_EQ(U8(m_frame->m_transText->GetValue()), ">41>62>3D>FFFFFFCF>41b>>CF");
}

TEST_F(FilesTest, SourceBytesBecomeOneCharacterEach)
{
    const std::string bytes = "AB\r\n";
    const struct
    {
        const char* name;
        bool tableLoaded;
        CharTable table;
        std::string left;
        std::vector<std::string> history;
        std::string right;
    } cases[] = {
        // The CR LF pair is one line end; its two codes, one after the other, are one entry.
        {"hex mode", false, {}, "AB\n", {"0x41", "0x42", "0xD0xA"}, "0x410x420xD0xA"},
        {"table mode", true, {{"A", "41"}}, "AB\n", {"0x41", "B", "\n"}, "0x41B\n"},
    };
    const wxString path = MakeFile("текст.txt", bytes);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EmptyPanes();
        SetMode(c.tableLoaded, c.table, wxS("0x"));
        LoadSource(path);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.left);
        EXPECT_EQ(U8(m_frame->m_history), c.history);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), c.right);
    }
}

TEST_F(FilesTest, LoadedSourceMatchesConvertingEachByteOnItsOwn)
{
    const std::string bytes = ReadBytes(DataFile("mixed-source.txt"));
    ASSERT_EQ(bytes.size(), 29u);
    const wxString path = CopyFixture("mixed-source.txt", "исходный текст.txt");
    const wxString table = CopyFixture("table-lf.tbl", "таблица.tbl");
    for (const bool tableMode : {false, true})
    {
        SCOPED_TRACE(tableMode ? "table mode" : "hex mode");
        EmptyPanes();
        if (tableMode)
            LoadTable(table, false);
        // Each load takes the place of what both panes held: nothing of the paste or the first load stays.
        SetClipboard(new wxTextDataObject(wxS("z")));
        Paste();
        LoadSource(path);
        LoadSource(path);

        OneByOne expected;
        expected.PastedText(wxS("z"), m_frame->m_tableLoaded, m_frame->m_table, wxS("0x"));
        expected.EmptyBoth();
        expected.SourceBytes(bytes, m_frame->m_tableLoaded, m_frame->m_table, wxS("0x"));
        expected.EmptyBoth();
        expected.SourceBytes(bytes, m_frame->m_tableLoaded, m_frame->m_table, wxS("0x"));
        ExpectSameOutcome(Now(), expected.Result());
        size_t pairs = 0;
        for (size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2))
            ++pairs;
        EXPECT_EQ(m_frame->m_history.size(), bytes.size() - pairs);
    }
}

TEST_F(FilesTest, EmptySourceEmptiesBothPanes)
{
    SetClipboard(new wxTextDataObject(wxS("ab")));
    Paste();
    LoadSource(MakeFile("пусто.txt", ""));
    EXPECT_TRUE(m_frame->m_origText->IsEmpty());
    EXPECT_TRUE(m_frame->m_transText->IsEmpty());
    EXPECT_TRUE(m_frame->m_history.empty());
}

TEST_F(FilesTest, SourceThatCannotBeOpenedChangesNothing)
{
    SetClipboard(new wxTextDataObject(wxS("ab")));
    Paste();
    const Outcome before = Now();
    {
        SCOPED_TRACE("file removed after it was chosen");
        const wxString gone = MakeFile("удалён.txt", "xyz");
        ExpectFileError(ID_LOAD_SOURCE, gone, FileProblem::NotFound, [&] { wxRemoveFile(gone); });
        ExpectSameOutcome(Now(), before);
    }
    {
        SCOPED_TRACE("a folder");
        ExpectFileError(ID_LOAD_SOURCE, m_dir, FileProblem::NotRegular);
        ExpectSameOutcome(Now(), before);
    }
}

#ifdef __LINUX__
TEST_F(FilesTest, ReadErrorInASourceKeepsWhatWasRead)
{
    SetClipboard(new wxTextDataObject(wxS("ab")));
    Paste();
    // Opens, then fails on the first read: nothing was read, and nothing is what both panes then hold.
    ExpectFileError(ID_LOAD_SOURCE, wxS("/proc/self/mem"), FileProblem::DeviceError);
    EXPECT_TRUE(m_frame->m_origText->IsEmpty());
    EXPECT_TRUE(m_frame->m_transText->IsEmpty());
    EXPECT_TRUE(m_frame->m_history.empty());
}
#endif

#ifdef __WXGTK__
// Notes the modal dialog being shown, and lets it show.
class DialogSpy : public wxModalDialogHook
{
public:
    DialogSpy() { Register(); }
    ~DialogSpy() override { Unregister(); }

    wxDialog* m_shown = nullptr;

protected:
    int Enter(wxDialog* dialog) override
    {
        m_shown = dialog;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override { m_shown = nullptr; }
};

// The save dialog's own question before an existing file is replaced, answered with keys as a user
// would: the platform's dialogs are shown, and driven from a timer while they run.
TEST_F(FilesTest, SavingOntoAFileAsksBeforeReplacingIt)
{
    const wxString path = m_dir + wxS("/kept.txt");
    WriteBytes(path, "old\n");
    WriteToPane(m_frame->m_transText, wxS("0x41"));
    wxUIActionSimulator sim;
    const struct
    {
        const char* answer;
        std::vector<int> keys;
        std::string bytes;
    } cases[] = {
        // GTK's question takes Escape for "no" and leaves the file dialog open, which a second Escape closes.
        {"no", {WXK_ESCAPE, WXK_ESCAPE}, "old\n"},
        {"yes", {WXK_RETURN}, "0x41\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answer);
        PlatformDialogsShown shown;
        DialogSpy spy;
        size_t step = 0;
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            auto* dialog = wxDynamicCast(spy.m_shown, wxFileDialog);
            if (!dialog)
                return;
            if (step == 0)
            {
                dialog->SetPath(path);
                if (dialog->GetPath() != path)
                    return;
                // Without a window manager the keys go to the window under the pointer; the question
                // opens over the middle of the file dialog.
                sim.MouseMove(MiddleOf(dialog));
                sim.Char(WXK_RETURN);
            }
            else if (step <= c.keys.size())
            {
                sim.Char(c.keys[step - 1]);
            }
            ++step;
        });
        timer.Start(400);
        SendMenu(ID_SAVE_TRANSLATION);
        timer.Stop();
        EXPECT_EQ(step, c.keys.size() + 1);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}
#endif

TEST_F(FilesTest, SaveWritesThePaneInTheCodePageWithOneLineEnd)
{
#ifdef __WINDOWS__
    const std::string eol = "\r\n";
#else
    const std::string eol = "\n";
#endif
    const struct
    {
        const char* name;
        wxString pane;
        std::string bytes;
    } cases[] = {
        {"empty pane", wxString(), eol},
        {"chunks run together", wxS("0x410x42"), "0x410x42" + eol},
        {"line break and Cyrillic", FromU8("Ж\nб€"), "\xC6" + eol + "\xE1\x88" + eol},
    };
    const wxString target = MakeFile("перевод.txt", "older and longer contents\n");
#ifdef __UNIX__
    chmod(target.fn_str(), 0640);
#endif
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_frame->m_transText->SetValue(wxEmptyString);
        WriteToPane(m_frame->m_transText, c.pane);
        Save(target);
        EXPECT_EQ(ReadBytes(target), c.bytes);
        // Nothing but the target is left in its folder.
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
    }
#ifdef __UNIX__
    struct stat info{};
    ASSERT_EQ(stat(target.fn_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
#endif

    // A new file, named in Cyrillic, from text that went through the program's own paths.
    const wxString fresh = InDir("новый перевод.txt");
    LoadTable(CopyFixture("table-lf.tbl", "таблица.tbl"), false);
    m_frame->m_transText->SetValue(wxEmptyString);
    LoadSource(MakeFile("исходный.txt", "A\xF0\r\n"));
    Save(fresh);
    // The source's CR LF is one line break of the pane, and each line break is a line end in the file, as
    // text mode writes it, followed by the one after the text.
    EXPECT_EQ(ReadBytes(fresh), "0x41\xF0" + eol + eol);
}

// A name as long as the file system takes (255 bytes on Linux, 255 characters on Windows) saves, new
// and over an old file, with nothing left beside it; and the box of such a path that cannot be saved
// keeps within the screen, the path shortened in its middle, its start and its name still shown.
TEST_F(FilesTest, SaveToTheLongestNameAndItsBoxFitTheScreen)
{
#ifdef __WINDOWS__
    const std::string eol = "\r\n";
    // Characters: Windows counts a name in UTF-16 units. Latin ones, so that the name also fits the
    // 255 bytes of the Linux file system that Wine keeps it on.
    const wxString longest = wxString(wxS('p'), 251) + wxS(".txt");
#else
    const std::string eol = "\n";
    // Bytes: two to a Cyrillic letter in UTF-8.
    const wxString longest = wxString(wxS('п'), 125) + wxS("x.txt");
    ASSERT_EQ(longest.utf8_string().size(), 255u);
#endif
    const wxString target = m_dir + wxFILE_SEP_PATH + longest;
    WriteToPane(m_frame->m_transText, wxS("0x410x42"));
    {
        SCOPED_TRACE("a new file");
        Save(target);
        EXPECT_EQ(ReadBytes(target), "0x410x42" + eol);
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
    }
    {
        SCOPED_TRACE("over an old file");
        WriteBytes(target, "old\n");
        WriteToPane(m_frame->m_transText, wxS("0x43"));
        Save(target);
        EXPECT_EQ(ReadBytes(target), "0x410x420x43" + eol);
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
    }
    {
        SCOPED_TRACE("the box of a long path that cannot be saved");
        // A folder of the longest name that is gone once the dialog has taken the path.
        const wxString folder = m_dir + wxFILE_SEP_PATH + wxString(wxS('d'), 200);
        ASSERT_TRUE(wxMkdir(folder));
        const wxString path = folder + wxFILE_SEP_PATH + longest;
        wxString message;
        wxTEST_DIALOG(SendMenu(ID_SAVE_TRANSLATION), ExpectFileDialogThen(path, [&] { wxRmdir(folder); }),
                      ExpectMessageBox(&message));
        FileFailure gone;
        gone.problem = FileProblem::NotFound;
        const wxString start = wxS("Что-то не так с файлом \"") + m_dir.Left(16);
        EXPECT_TRUE(message.StartsWith(start)) << U8(message);
        EXPECT_TRUE(message.EndsWith(longest.Right(8) + wxS("\"!\n") + FileFailureText(gone))) << U8(message);
        EXPECT_NE(message.Find(wxS("...")), wxNOT_FOUND) << U8(message);
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        for (const wxString& line : wxSplit(message, wxS('\n'), 0))
        {
            SCOPED_TRACE(U8(line));
            EXPECT_LE(dc.GetTextExtent(line).x, wxGetDisplaySize().x * 2 / 3);
        }
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
    }
}

TEST_F(FilesTest, SaveThatCannotWriteLeavesEveryFileAsItWas)
{
    const std::string old = "old contents\n";
    const wxString target = MakeFile("перевод.txt", old);
    WriteToPane(m_frame->m_transText, wxS("0x410x42"));
    // The dialog is given a new file in a folder that then disappears, or becomes a regular file.
    const wxString folder = InDir("подпапка");
    const wxString inFolder = folder + wxFILE_SEP_PATH + FromU8("п.txt");
    const struct
    {
        const char* name;
        wxString path;
        std::function<void()> then;
        size_t filesLeft;
        FileProblem reason;
    } cases[] = {
        {"folder that does not exist", inFolder, [&] { wxRmdir(folder); }, 1, FileProblem::NotFound},
        {"a folder chosen as the file", m_dir, [] {}, 2, FileProblem::NotRegular},
        {"a path below a regular file", inFolder, [&] { wxRmdir(folder); WriteBytes(folder, old); }, 2,
         FileProblem::NotFound},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (wxFileExists(folder))
        {
            ASSERT_TRUE(wxRemoveFile(folder));
        }
        if (!wxDirExists(folder))
        {
            ASSERT_TRUE(wxMkdir(folder));
        }
        ExpectFileError(ID_SAVE_TRANSLATION, c.path, c.reason, c.then);
        EXPECT_EQ(ReadBytes(target), old);
        EXPECT_EQ(FilesIn(m_dir).size(), c.filesLeft);
        if (wxFileExists(folder))
        {
            EXPECT_EQ(ReadBytes(folder), old);
        }
    }
}

#ifdef __UNIX__
TEST_F(FilesTest, SaveThatFailsWhileWritingKeepsTheOldFile)
{
    const std::string old = "old contents\n";
    const wxString target = MakeFile("перевод.txt", old);
    WriteToPane(m_frame->m_transText, wxString(wxS('x'), 8192));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit a write fails with EFBIG instead of killing the process.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ExpectFileError(ID_SAVE_TRANSLATION, target, FileProblem::TooBig, [&] {
        // From here until the handler is done, no file may grow past 1000 bytes.
        rlimit small = saved;
        small.rlim_cur = 1000;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    });
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_EQ(FilesIn(m_dir).size(), 1u);
}

TEST_F(FilesTest, SaveWithoutWriteRightsKeepsTheOldFile)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root may write any file and folder, so there is no missing right to test";
    const std::string old = "old contents\n";
    const wxString readOnly = MakeFile("только чтение.txt", old);
    const wxString writable = MakeFile("в закрытой папке.txt", old);
    WriteToPane(m_frame->m_transText, wxS("0x41"));

    chmod(readOnly.fn_str(), 0444);
    {
        SCOPED_TRACE("read-only file");
        ExpectFileError(ID_SAVE_TRANSLATION, readOnly, FileProblem::NoRight);
        EXPECT_EQ(ReadBytes(readOnly), old);
    }
    chmod(m_dir.fn_str(), 0555);
    for (const wxString& path : {writable, InDir("новый.txt")})
    {
        SCOPED_TRACE(U8(path) + " in a folder without write rights");
        ExpectFileError(ID_SAVE_TRANSLATION, path, FileProblem::NoRight);
        EXPECT_EQ(ReadBytes(writable), old);
        EXPECT_FALSE(wxFileExists(InDir("новый.txt")));
    }
    chmod(m_dir.fn_str(), 0755);
}
#endif

#ifdef __WINDOWS__
TEST_F(FilesTest, SaveOverAReadOnlyOrBusyFileKeepsIt)
{
    const std::string old = "old contents\n";
    WriteToPane(m_frame->m_transText, wxS("0x41"));
    {
        SCOPED_TRACE("read-only file");
        const wxString readOnly = MakeFile("только чтение.txt", old);
        ASSERT_TRUE(::SetFileAttributesW(readOnly.wc_str(), FILE_ATTRIBUTE_READONLY));
        ExpectFileError(ID_SAVE_TRANSLATION, readOnly, FileProblem::ReadOnlyFile);
        EXPECT_EQ(ReadBytes(readOnly), old);
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
        // The folder has to be removable afterwards.
        ::SetFileAttributesW(readOnly.wc_str(), FILE_ATTRIBUTE_NORMAL);
        wxRemoveFile(readOnly);
    }
    {
        SCOPED_TRACE("file another program holds open");
        const wxString busy = MakeFile("занят.txt", old);
        // Open as programs usually open files: others may read and write, but not delete.
        const HANDLE handle = ::CreateFileW(busy.wc_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        ExpectFileError(ID_SAVE_TRANSLATION, busy, FileProblem::InUse);
        ::CloseHandle(handle);
        EXPECT_EQ(ReadBytes(busy), old);
        EXPECT_EQ(FilesIn(m_dir).size(), 1u);
    }
}
#endif

TEST_F(FilesTest, SaveRefusesCharactersWithoutAByte)
{
    const std::string old = "old contents\n";
    const wxString target = MakeFile("перевод.txt", old);
    const wxString fresh = InDir("новый.txt");
    // Nothing typed, pasted or loaded gives a character without a byte; the prefix may hold any.
    SetMode(false, {}, FromU8("Ω"));
    SetClipboard(new wxTextDataObject(FromU8("ab")));
    Paste();
    ASSERT_EQ(U8(m_frame->m_transText->GetValue()), "Ω61Ω62");
    for (const wxString& path : {target, fresh})
    {
        SCOPED_TRACE(U8(path));
        wxString message;
        wxString caption;
        wxTEST_DIALOG(SendMenu(ID_SAVE_TRANSLATION), ExpectFileDialog(path), ExpectMessageBox(&message, &caption));
        EXPECT_EQ(U8(message), U8(FromU8("В переводе есть символ «Ω» (U+03A9, позиция 1), которого нет в кодировке "
                                         "Windows-1251.\nНичего не сохранено: файл \"") +
                                  path + wxS("\" не тронут.")));
        EXPECT_EQ(U8(caption), "Ошибочка!");
    }
    EXPECT_EQ(ReadBytes(target), old);
    EXPECT_FALSE(wxFileExists(fresh));
    EXPECT_EQ(FilesIn(m_dir).size(), 1u);
}

TEST_F(FilesTest, PasteConvertsEachCodeUnitAsIfTyped)
{
    const CharTable table = {{"a", "4E"}, {"\xC6", "C6"}};
    const struct
    {
        const char* name;
        bool tableLoaded;
        CharTable table;
        const char* prefix;
        const char* clipboard;
        const char* left;
        std::vector<std::string> history;
    } cases[] = {
        {"hex mode", false, {}, "0x", "ab", "ab", {"0x61", "0x62"}},
        {"hex mode, empty prefix", false, {}, "", "a", "a", {"61"}},
        {"table mode, listed", true, table, ">", "a", "a", {">4E"}},
        {"table mode, not listed", true, table, ">", "b", "b", {"b"}},
        {"line break", false, {}, "0x", "a\nb", "a\nb", {"0x61", "0xA", "0x62"}},
        {"CR LF arrives as one break", false, {}, "0x", "a\r\nb", "a\nb", {"0x61", "0xA", "0x62"}},
        {"tab and backspace are characters", false, {}, "0x", "\t\b", "\t\b", {"0x9", "0x8"}},
        {"Cyrillic, hex mode", false, {}, "0x", "Ж", "Ж", {"0xFFFFFFC6"}},
        {"Cyrillic, table mode", true, table, ">", "Жж", "Жж", {">C6", "ж"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EmptyPanes();
        SetMode(c.tableLoaded, c.table, FromU8(c.prefix));
        SetClipboard(new wxTextDataObject(FromU8(c.clipboard)));
        std::string right;
        for (const std::string& chunk : c.history)
            right += chunk;
        Paste();
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.left);
        EXPECT_EQ(U8(m_frame->m_history), c.history);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), right);

        // A second paste adds the text again and removes nothing.
        Paste();
        std::vector<std::string> twice = c.history;
        twice.insert(twice.end(), c.history.begin(), c.history.end());
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), std::string(c.left) + c.left);
        EXPECT_EQ(U8(m_frame->m_history), twice);
        EXPECT_EQ(U8(m_frame->m_transText->GetValue()), right + right);
    }
}

TEST_F(FilesTest, PasteMatchesConvertingEachCharacterOnItsOwn)
{
    const wxString text = FromU8("\nAb1 Привет\r\n\t\b\r№=Ёё€\n\r\r\nend");
    const CharTable table = {{"A", "41"}, {"\xCF", "CF"}, {"\t", "09"}, {"\r", "0D"}, {"=", ""}, {"?", "3F"}};
    for (const bool tableMode : {false, true})
    {
        SCOPED_TRACE(tableMode ? "table mode" : "hex mode");
        EmptyPanes();
        SetMode(tableMode, table, wxS("0x"));
        SetClipboard(new wxTextDataObject(text));
        Paste();

#ifdef __WINDOWS__
        // wx's Windows text data object takes every line end it receives, a lone CR too, as one LF.
        const wxString arrived = FromU8("\nAb1 Привет\n\t\b\n№=Ёё€\n\n\nend");
#else
        wxString arrived = text;
        arrived.Replace(wxS("\r\n"), wxS("\n"));
#endif
        OneByOne expected;
        expected.PastedText(arrived, tableMode, table, wxS("0x"));
        ExpectSameOutcome(Now(), expected.Result());
    }
}

// A character without a byte in the code page has no code: the paste is refused whole, in either mode,
// with a box that names the first such character and its place.
TEST_F(FilesTest, PasteOfACharacterWithoutAByteChangesNothing)
{
    const CharTable withQuestionMark = {{"?", "3F"}};
    const struct
    {
        const char* name;
        bool tableLoaded;
        CharTable table;
        const char* clipboard;
        const char* named;
    } cases[] = {
        {"hex mode", false, {}, "Ω", "«Ω» (U+03A9, позиция 1)"},
        {"table mode", true, {}, "abΩ", "«Ω» (U+03A9, позиция 3)"},
        {"table lists ?", true, withQuestionMark, "a\nàé", "«à» (U+00E0, позиция 3)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EmptyPanes();
        SetMode(c.tableLoaded, c.table, wxS("0x"));
        SetClipboard(new wxTextDataObject(wxS("x")));
        Paste();
        const Outcome before = Now();
        SetClipboard(new wxTextDataObject(FromU8(c.clipboard)));
        wxString message;
        wxString caption;
        wxTEST_DIALOG(Paste(), ExpectMessageBox(&message, &caption));
        EXPECT_EQ(U8(message), std::string("В тексте из буфера обмена есть символ ") + c.named
                                   + ", которого нет в кодировке Windows-1251.\nНичего не вставлено.");
        EXPECT_EQ(U8(caption), "Ошибочка!");
        ExpectSameOutcome(Now(), before);
    }
}

TEST_F(FilesTest, PasteWithoutTextChangesNothing)
{
    SetClipboard(new wxTextDataObject(wxS("ab")));
    Paste();
    const Outcome before = Now();
    {
        SCOPED_TRACE("an image");
        // The clipboard hands images over as PNG.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        // The pixels are not set since their contents do not matter, just that the clipboard holds
        // something other than text.
        wxBitmap image(8, 8);
        SetClipboard(new wxBitmapDataObject(image));
        Paste();
        ExpectSameOutcome(Now(), before);
    }
    {
        SCOPED_TRACE("an empty clipboard");
        ClearClipboard();
        Paste();
        ExpectSameOutcome(Now(), before);
    }
}

TEST_F(FilesTest, SelectAllSelectsTheWholeTranslationOnly)
{
    SetClipboard(new wxTextDataObject(FromU8("abЖ\nc")));
    Paste();
    // Selects "bЖ" on the left, so that the command can be seen to leave the other pane's
    // selection alone.
    m_frame->m_origText->SetSelection(1, 3);
    const Outcome before = Now();
    SendMenu(ID_SELECT_ALL);
    EXPECT_EQ(U8(m_frame->m_transText->GetStringSelection()), U8(m_frame->m_transText->GetValue()));
    // Two empty strings would also have compared equal above, so the selection is confirmed
    // separately.
    EXPECT_TRUE(m_frame->m_transText->HasSelection());
    long from = -1;
    long to = -1;
    m_frame->m_origText->GetSelection(&from, &to);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 3);
    ExpectSameOutcome(Now(), before);
}
