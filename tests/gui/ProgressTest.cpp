// Long commands and their progress dialog: a load, a paste or a save cancelled through the dialog at
// any stage leaves the panes, their look, the history and the file exactly as they were; keys typed
// while the dialog is up are not converted; a short command shows no dialog at all.
#include "GuiTest.h"
#include "TestText.h"

#include <functional>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/progdlg.h>
#include <wx/stopwatch.h>
#include <wx/uiaction.h>

#include "NarrowText.h"

namespace
{
// Lines of a play, Russian and English words, CR LF line ends, as Windows-1251 bytes.
std::string ScriptText(size_t size)
{
    const char* const words[] = {"ИВАН:", "МАРИЯ:", "говорит", "тихо", "дом", "окно", "ночь", "свет",
                                 "the",   "door",   "opens",   "slowly", "and", "we",   "wait", "here"};
    std::string text;
    for (size_t line = 0; text.size() < size; ++line)
    {
        wxString wide;
        for (size_t k = 0; k < 5 + line % 7; ++k)
            wide += wxString::FromUTF8(words[(line * 7 + k * 3) % std::size(words)]) + wxS(" ");
        wide += wxS("...\r\n");
        std::string narrow;
        EXPECT_TRUE(NarrowString(wide, narrow));
        text += narrow;
    }
    text.resize(size);
    return text;
}

// A pane's text as runs of one look, each paragraph closed by a run of its own look: what the user sees,
// whatever objects the control keeps it in.
struct Run
{
    wxString text;
    wxRichTextAttr look;
};

std::vector<Run> LookOf(wxRichTextCtrl* pane)
{
    std::vector<Run> runs;
    for (wxRichTextObject* object : pane->GetBuffer().GetChildren())
    {
        auto* paragraph = wxDynamicCast(object, wxRichTextParagraph);
        if (!paragraph)
            continue;
        for (wxRichTextObject* child : paragraph->GetChildren())
        {
            auto* text = wxDynamicCast(child, wxRichTextPlainText);
            if (!text || text->GetText().empty())
                continue;
            if (!runs.empty() && runs.back().text != wxS("\n") && wxTextAttrEq(runs.back().look, text->GetAttributes()))
                runs.back().text += text->GetText();
            else
                runs.push_back({text->GetText(), text->GetAttributes()});
        }
        runs.push_back({wxS("\n"), paragraph->GetAttributes()});
    }
    return runs;
}

struct PaneState
{
    wxString text;
    std::vector<Run> look;
    long last = 0;
    int lines = 0;
    long caret = 0;
    wxRichTextRange selection;
    wxPoint view;
    // Where each line starts and ends, and its place, as laid out: the count alone misses a line
    // broken elsewhere.
    std::vector<LineShape> lineShapes;
};

PaneState StateOf(wxRichTextCtrl* pane)
{
    PaneState state;
    state.text = pane->GetValue();
    state.look = LookOf(pane);
    state.last = pane->GetLastPosition();
    state.lines = pane->GetNumberOfLines();
    state.caret = pane->GetCaretPosition();
    state.selection = pane->GetSelectionRange();
    pane->GetViewStart(&state.view.x, &state.view.y);
    state.lineShapes = LinesOf(pane);
    return state;
}

struct WindowState
{
    PaneState left;
    PaneState right;
    std::vector<wxString> history;
};

void ExpectSamePane(const PaneState& got, const PaneState& expected)
{
    EXPECT_EQ(got.text.length(), expected.text.length());
    EXPECT_TRUE(got.text == expected.text) << "the text differs";
    EXPECT_EQ(got.last, expected.last);
    EXPECT_EQ(got.lines, expected.lines);
    EXPECT_EQ(got.caret, expected.caret);
    EXPECT_EQ(got.selection, expected.selection);
    EXPECT_EQ(got.view, expected.view);
    EXPECT_TRUE(got.lineShapes == expected.lineShapes) << "the lines break elsewhere";
    ASSERT_EQ(got.look.size(), expected.look.size()) << "runs of one look";
    size_t differing = 0;
    for (size_t i = 0; i < got.look.size(); ++i)
    {
        if (got.look[i].text != expected.look[i].text || !wxTextAttrEq(got.look[i].look, expected.look[i].look))
        {
            if (differing++ == 0)
                ADD_FAILURE() << "run " << i << " differs: \"" << U8(got.look[i].text.Left(40)) << "\" against \""
                              << U8(expected.look[i].text.Left(40)) << "\"";
        }
    }
    EXPECT_EQ(differing, 0u);
}

void ExpectSameState(const WindowState& got, const WindowState& expected)
{
    {
        SCOPED_TRACE("left pane");
        ExpectSamePane(got.left, expected.left);
    }
    {
        SCOPED_TRACE("right pane");
        ExpectSamePane(got.right, expected.right);
    }
    EXPECT_EQ(got.history.size(), expected.history.size());
    EXPECT_TRUE(got.history == expected.history) << "the history differs";
}

bool HasPercent(const wxString& message, const wxString& start)
{
    return message.StartsWith(start) && !message.EndsWith(wxS(" 0%")) && !message.EndsWith(wxS(" 100%"));
}

// Clicks the dialog's Cancel button with the pointer, as a user does, and waits until the dialog has
// taken the click.
void ClickCancel(wxGenericProgressDialog& dialog)
{
    wxWindow* cancel = dialog.FindWindow(wxID_CANCEL);
    ASSERT_TRUE(cancel);
    EXPECT_EQ(U8(cancel->GetLabel()), "Отмена");
    wxStopWatch watch;
    while (!cancel->IsShownOnScreen() && watch.Time() < 3000)
    {
        wxYield();
        wxMilliSleep(5);
    }
    DrainEvents(50);
    wxUIActionSimulator sim;
    sim.MouseMove(MiddleOf(cancel));
    DrainEvents(30);
    sim.MouseClick();
    watch.Start();
    while (!dialog.WasCancelled() && watch.Time() < 3000)
    {
        wxYield();
        wxMilliSleep(5);
    }
    ASSERT_TRUE(dialog.WasCancelled()) << "the Cancel button did not take the click";
}

// Counts the progress dialogs shown, whoever shows them. (The dialog has no wx class information of its
// own, so only C++ tells it apart.)
class ProgressDialogCounter : public wxEventFilter
{
public:
    ProgressDialogCounter() { wxEvtHandler::AddFilter(this); }
    ~ProgressDialogCounter() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown()
            && dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject()))
            ++m_shown;
        return Event_Skip;
    }

    int Shown() const { return m_shown; }

private:
    int m_shown = 0;
};

bool ProgressDialogExists()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (dynamic_cast<wxGenericProgressDialog*>(window))
            return true;
    return false;
}

// Where a long command is, told from its dialog's message and the panes: each command at each of its
// stages (at its start, while it converts, while it writes the left pane, between the panes, while it
// writes the right pane, once the right pane is laid out; a save: while it writes the file).
using Here = std::function<bool(QuarnelFrame&, const wxString&)>;

struct Stage
{
    const char* name;
    int command;
    Here here;
    const char* title;
};

std::vector<Stage> Stages()
{
    const Here atStart = [](QuarnelFrame&, const wxString&) { return true; };
    const Here leftWrites = [](QuarnelFrame& frame, const wxString& message) {
        return message.StartsWith(wxS("Вывод в окна...")) && frame.m_origText->IsFrozen();
    };
    const Here rightWrites = [](QuarnelFrame& frame, const wxString& message) {
        return message.StartsWith(wxS("Вывод в окна...")) && frame.m_transText->IsFrozen();
    };
    const Here converting = [](QuarnelFrame&, const wxString& message) {
        return HasPercent(message, wxS("Перевод символов..."));
    };
    return {
        {"load, at the start", ID_LOAD_SOURCE, atStart, "Загрузка исходного текста"},
        {"load, converting", ID_LOAD_SOURCE, converting, "Загрузка исходного текста"},
        {"load, writing the left pane", ID_LOAD_SOURCE, leftWrites, "Загрузка исходного текста"},
        {"load, between the panes", ID_LOAD_SOURCE,
         [leftWritten = false](QuarnelFrame& frame, const wxString& message) mutable {
             if (!message.StartsWith(wxS("Вывод в окна...")))
                 return false;
             if (frame.m_origText->IsFrozen())
                 leftWritten = true;
             return leftWritten && !frame.m_origText->IsFrozen() && !frame.m_transText->IsFrozen();
         },
         "Загрузка исходного текста"},
        {"load, writing the right pane", ID_LOAD_SOURCE, rightWrites, "Загрузка исходного текста"},
        {"load, laying out the right pane", ID_LOAD_SOURCE,
         [](QuarnelFrame&, const wxString& message) { return message == wxS("Вывод в окна... 100%"); },
         "Загрузка исходного текста"},
        {"paste, at the start", ID_PASTE, atStart, "Вставка текста"},
        {"paste, converting", ID_PASTE, converting, "Вставка текста"},
        {"paste, writing the left pane", ID_PASTE, leftWrites, "Вставка текста"},
        {"paste, writing the right pane", ID_PASTE, rightWrites, "Вставка текста"},
        {"save, at the start", ID_SAVE_TRANSLATION, atStart, "Сохранение перевода"},
        {"save, converting", ID_SAVE_TRANSLATION,
         [](QuarnelFrame&, const wxString& message) {
             return HasPercent(message, wxS("Перевод в кодировку Windows-1251..."));
         },
         "Сохранение перевода"},
        {"save, writing the file", ID_SAVE_TRANSLATION,
         [](QuarnelFrame&, const wxString& message) { return HasPercent(message, wxS("Запись в файл...")); },
         "Сохранение перевода"},
    };
}
}

class ProgressTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_dir = MakeScratchFolder(wxS("tabloom-progress-"));
        ASSERT_FALSE(m_dir.empty());
        // Small texts take steps enough to stop in each part.
        m_frame->m_progressStep = 16384;
    }

    void TearDown() override
    {
        m_frame->m_progressWatch = nullptr;
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
        FrameTest::TearDown();
    }

    wxString MakeFile(const wxString& name, const std::string& bytes)
    {
        const wxString path = m_dir + wxFILE_SEP_PATH + name;
        WriteBytes(path, bytes);
        return path;
    }

    WindowState Now() const
    {
        return {StateOf(m_frame->m_origText), StateOf(m_frame->m_transText), m_frame->m_history};
    }

    // Work done before the command: a loaded text, panes whose look was changed since, a paste in the
    // new look and a selection in the left pane (mirrored in the right one). No dialog shows for it.
    void MakeEarlierWork()
    {
        m_frame->m_progressDelay = 1000000;
        ClearHistory();
        m_frame->m_origStyle = wxRichTextAttr();
        m_frame->m_transStyle = wxRichTextAttr();
        DrainEvents(20);
        LoadSource(MakeFile(wxS("earlier.txt"), ScriptText(3000)));
        m_frame->m_origStyle.SetTextColour(*wxRED);
        m_frame->m_transStyle.SetTextColour(*wxBLUE);
        m_frame->m_transStyle.SetFontSize(12);
        DrainEvents(20);
        SetClipboardText(wxString::FromUTF8("эюя abc\nлиния"));
        SendMenu(ID_PASTE);
        m_frame->m_origText->SetSelection(10, 40);
        DrainEvents(50);
        m_frame->m_progressDelay = 0;
    }

    // What loading the source over the earlier work leaves, found by loading it with no dialog; the
    // earlier work is then made again, for the load under test.
    WindowState StateAfterLoading(const wxString& sourcePath)
    {
        MakeEarlierWork();
        m_frame->m_progressDelay = 1000000;
        LoadSource(sourcePath);
        DrainEvents(50);
        const WindowState state = Now();
        MakeEarlierWork();
        return state;
    }

    void LoadWithDialog(const wxString& path)
    {
        m_frame->m_progressDelay = 0;
        LoadSource(path);
    }

    // Runs each command up to each of its stages after some earlier work, calls `stop` with its dialog
    // there, and expects everything as before the command: the panes, their look and lines, the
    // history, the file to be replaced and the folder. With `box`, the command ends in that message box,
    // whose texts `check` then looks at.
    void StopAtEveryStage(const std::function<void(wxGenericProgressDialog&)>& stop,
                          const std::function<ExpectMessageBox()>& box,
                          const std::function<void(const Stage&)>& check = {})
    {
        const wxString sourcePath = MakeFile(wxS("source.txt"), ScriptText(70000));
        std::string pasted1251 = ScriptText(70000);
        for (char& c : pasted1251)
            if (c == '\r')
                c = ' ';
        const wxString pasted = WidenString(pasted1251);
        const std::string oldBytes = "old translation\r\n";

        for (const Stage& c : Stages())
        {
            SCOPED_TRACE(c.name);
            MakeEarlierWork();
            const wxString target = MakeFile(wxS("translation.txt"), oldBytes);
            if (c.command == ID_SAVE_TRANSLATION)
            {
                // A translation long enough to take steps.
                m_frame->m_progressDelay = 1000000;
                LoadSource(sourcePath);
                m_frame->m_progressDelay = 0;
            }
            if (c.command == ID_PASTE)
                SetClipboardText(pasted);
            const WindowState before = Now();
            const wxArrayString filesBefore = EverythingIn(m_dir);

            bool stopped = false;
            wxString title;
            m_frame->m_progressWatch = [&](wxGenericProgressDialog& dialog) {
                if (stopped || !c.here(*m_frame, dialog.GetMessage()))
                    return;
                title = dialog.GetTitle();
                EXPECT_TRUE(m_frame->m_busy);
                stopped = true;
                stop(dialog);
            };
            const wxString path = c.command == ID_LOAD_SOURCE ? sourcePath : target;
            if (c.command == ID_PASTE && box)
            {
                wxTEST_DIALOG(SendMenu(ID_PASTE), box());
            }
            else if (c.command == ID_PASTE)
            {
                SendMenu(ID_PASTE);
            }
            else if (box)
            {
                wxTEST_DIALOG(SendMenu(c.command), EarlierWorkDropped(), ExpectFileDialog(path), box());
            }
            else
            {
                wxTEST_DIALOG(SendMenu(c.command), EarlierWorkDropped(), ExpectFileDialog(path));
            }
            m_frame->m_progressWatch = nullptr;
            ASSERT_TRUE(stopped) << "the command never reached the stage";
            EXPECT_EQ(U8(title), c.title);
            if (check)
                check(c);

            EXPECT_FALSE(ProgressDialogExists());
            EXPECT_TRUE(m_frame->IsEnabled());
            EXPECT_FALSE(m_frame->m_busy);
            DrainEvents(50);
            ExpectSameState(Now(), before);
            EXPECT_EQ(ReadBytes(target), oldBytes);
            EXPECT_EQ(EverythingIn(m_dir), filesBefore);
        }
    }

    wxString m_dir;
};

// Each command cancelled with the dialog's Cancel button at each of its stages. Everything is as before
// the command, the dialog is gone and the window takes input again.
TEST_F(ProgressTest, CancelAtAnyStageLeavesEverythingAsItWas)
{
    StopAtEveryStage([](wxGenericProgressDialog& dialog) { ClickCancel(dialog); }, nullptr);
}

// The memory running out at each stage of each command (an allocation failing there) takes everything
// back as Cancel does, and says so, with what the command needed; the window goes on as before.
TEST_F(ProgressTest, MemoryRunningOutAtAnyStageLeavesEverythingAsItWas)
{
    wxString message;
    wxString caption;
    StopAtEveryStage([](wxGenericProgressDialog&) { throw std::bad_alloc(); },
                     [&] { return ExpectMessageBox(&message, &caption); },
                     [&](const Stage& stage) {
                         EXPECT_TRUE(message.StartsWith(wxS("Не хватило памяти: для этого нужно около ")))
                             << U8(message);
                         const wxString notDone = stage.command == ID_LOAD_SOURCE ? wxS("Ничего не загружено.")
                                                  : stage.command == ID_PASTE     ? wxS("Ничего не вставлено.")
                                                                                  : wxS("Ничего не сохранено.");
                         EXPECT_TRUE(message.EndsWith(wxS(" МБ.\n") + notDone + wxS(" Всё осталось как было.")))
                             << U8(message);
                         EXPECT_EQ(U8(caption), "Ошибочка!");
                         message.clear();
                         caption.clear();
                     });
}

// A dialog that is shown and not cancelled changes nothing of the result; keys typed while it is up,
// with the pointer over the left pane, are neither converted then nor afterwards, and no idle pass
// touches the panes, wherever the command is (converting, writing either pane).
TEST_F(ProgressTest, KeysTypedWhileTheDialogIsUpAreNotConverted)
{
    const wxString sourcePath = MakeFile(wxS("source.txt"), ScriptText(70000));
    const WindowState expected = StateAfterLoading(sourcePath);
    std::vector<wxString> messages;
    wxString title;
    wxString cancelLabel;
    bool typedConverting = false, typedLeft = false, typedRight = false;
    wxUIActionSimulator sim;
    m_frame->m_progressWatch = [&](wxGenericProgressDialog& dialog) {
        const wxString message = dialog.GetMessage();
        messages.push_back(message);
        title = dialog.GetTitle();
        if (wxWindow* cancel = dialog.FindWindow(wxID_CANCEL))
            cancelLabel = cancel->GetLabel();
        bool* typed = nullptr;
        if (HasPercent(message, wxS("Перевод символов...")))
            typed = &typedConverting;
        else if (message.StartsWith(wxS("Вывод в окна...")))
            typed = m_frame->m_origText->IsFrozen() ? &typedLeft : &typedRight;
        if (!typed || *typed)
            return;
        *typed = true;
        // An idle pass would give the right pane the style of its member, as after a font choice, and the
        // rest of the text would be written in it.
        wxRichTextAttr chosen = m_frame->m_transStyle;
        chosen.SetTextColour(*wxGREEN);
        std::swap(chosen, m_frame->m_transStyle);
        // The keyboard goes to the dialog, as a window manager gives it to a new window (Xvfb has none);
        // the pointer rests on the left pane's corner, outside the dialog in the middle of the window.
        dialog.Raise();
        const wxRect pane = m_frame->m_origText->GetScreenRect();
        sim.MouseMove(pane.GetPosition() + wxPoint(20, 20));
        DrainEvents(30);
        sim.Char('q');
        sim.Char('w');
        sim.Char(WXK_BACK);
        sim.Char('e');
        DrainEvents(150);
        std::swap(chosen, m_frame->m_transStyle);
    };
    LoadWithDialog(sourcePath);
    m_frame->m_progressWatch = nullptr;
    DrainEvents(200);

    EXPECT_TRUE(typedConverting);
    EXPECT_TRUE(typedLeft);
    EXPECT_TRUE(typedRight);
    EXPECT_EQ(U8(title), "Загрузка исходного текста");
    EXPECT_EQ(U8(cancelLabel), "Отмена");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(U8(messages.front()), "Чтение файла... 0%");
    EXPECT_FALSE(ProgressDialogExists());
    ExpectSameState(Now(), expected);
}

// Keys typed at the command's last step, which the dialog has not let through before the command ends,
// are not converted either once it has ended: they were typed while it ran. (The test types them and
// lets no event through until the command is done, as a busy machine delays them.)
TEST_F(ProgressTest, KeysStillQueuedWhenTheCommandEndsAreNotConverted)
{
    const wxString sourcePath = MakeFile(wxS("source.txt"), ScriptText(70000));
    const WindowState expected = StateAfterLoading(sourcePath);
    wxUIActionSimulator sim;
    const wxRect pane = m_frame->m_origText->GetScreenRect();
    sim.MouseMove(pane.GetPosition() + wxPoint(20, 20));
    DrainEvents(30);
    bool typed = false;
    m_frame->m_progressWatch = [&](wxGenericProgressDialog& dialog) {
        if (typed || dialog.GetMessage() != wxS("Вывод в окна... 100%"))
            return;
        typed = true;
        for (const int key : {'q', 'w', 'e'})
            sim.Char(key);
        // The keys reach the program's queue, and wait there.
        wxMilliSleep(300);
    };
    LoadWithDialog(sourcePath);
    m_frame->m_progressWatch = nullptr;
    DrainEvents(300);

    EXPECT_TRUE(typed);
    EXPECT_FALSE(m_frame->m_busy);
    ExpectSameState(Now(), expected);
}

// Once the dialog of a long command has gone, keys typed with the pointer over the left pane convert at
// once, with no click first. The keyboard went to the dialog, as a window manager gives it to a new window
// (Xvfb has none), and before that to the command's own file dialog, whose going left it to no window.
TEST_F(ProgressTest, KeysTypedOnceTheDialogHasGoneConvertAtOnce)
{
    const wxString sourcePath = MakeFile(wxS("source.txt"), ScriptText(70000));
    const struct
    {
        const char* name;
        std::function<void()> run;
        bool onText;  // a text is loaded first, without the dialog
    } cases[] = {
        {"load", [&] { LoadSource(sourcePath); }, false},
        {"paste",
         [&] {
             SetClipboardText(wxString(wxS('p'), 70000));
             SendMenu(ID_PASTE);
         },
         false},
        {"save", [&] { Save(m_dir + wxFILE_SEP_PATH + wxS("saved.txt")); }, true},
    };
    wxUIActionSimulator sim;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearHistory();
        if (c.onText)
        {
            m_frame->m_progressDelay = 1000000;
            LoadSource(sourcePath);
        }
        m_frame->m_origText->SetFocus();
        {
            // The command's own dialog (a file dialog) had the keyboard, and its going left it to no window.
            auto* asked = new wxDialog(m_frame, wxID_ANY, wxS("file"));
            asked->Show();
            DrainEvents(50);
            GiveKeyboardTo(asked);
            asked->SetFocus();
            DrainEvents(50);
            asked->Destroy();
            DrainEvents(50);
        }
        const wxRect pane = m_frame->m_origText->GetScreenRect();
        sim.MouseMove(pane.GetPosition() + wxPoint(pane.width / 2, pane.height / 2));
        DrainEvents(50);
        bool shown = false;
        m_frame->m_progressWatch = [&](wxGenericProgressDialog& dialog) {
            if (shown)
                return;
            shown = true;
            GiveKeyboardTo(&dialog);
            DrainEvents(30);
        };
        m_frame->m_progressDelay = 0;
        c.run();
        m_frame->m_progressWatch = nullptr;
        ASSERT_TRUE(shown);
        EXPECT_FALSE(ProgressDialogExists());
        DrainEvents(100);
        const size_t before = m_frame->m_history.size();
        const wxString leftBefore = m_frame->m_origText->GetValue();

        sim.MouseMove(pane.GetPosition() + wxPoint(pane.width / 2 + 5, pane.height / 2 + 5));
        DrainEvents(50);
        sim.Text("ab");
        DrainEvents(200);
        EXPECT_EQ(m_frame->m_history.size(), before + 2);
        EXPECT_EQ(U8(m_frame->m_origText->GetValue().Mid(leftBefore.length())), "ab");
        EXPECT_TRUE(m_frame->m_transText->GetValue().EndsWith(wxS("0x610x62")));
    }
}

// With the delay the program starts with, a short load, paste and save show no dialog; with no delay the
// same load does, so the count would see one.
TEST_F(ProgressTest, ShortCommandsShowNoDialog)
{
    const std::string text = ScriptText(2000);
    const wxString path = MakeFile(wxS("short.txt"), text);
    // Each CR LF line end is one character.
    size_t lineEnds = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lineEnds;
    {
        SCOPED_TRACE("as the program starts");
        int watched = 0;
        m_frame->m_progressWatch = [&](wxGenericProgressDialog&) { ++watched; };
        ProgressDialogCounter counter;
        LoadSource(path);
        SetClipboardText(wxS("short paste"));
        SendMenu(ID_PASTE);
        Save(m_dir + wxFILE_SEP_PATH + wxS("saved.txt"));
        DrainEvents(50);
        m_frame->m_progressWatch = nullptr;
        EXPECT_EQ(counter.Shown(), 0);
        EXPECT_EQ(watched, 0);
        EXPECT_EQ(m_frame->m_history.size(), 2000u - lineEnds + 11u);
    }
    {
        SCOPED_TRACE("no delay");
        ProgressDialogCounter counter;
        LoadWithDialog(path);
        DrainEvents(50);
        EXPECT_EQ(counter.Shown(), 1);
    }
}
