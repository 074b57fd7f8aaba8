// Work not saved yet is never lost unasked: closing the window, Exit, Alt-F4, "Очистить историю" and a
// source load over a changed translation first offer to save it, and do what the answer says.
#include "GuiTest.h"
#include "TestText.h"

#include <functional>
#include <string>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/weakref.h>

namespace
{
#ifdef __WINDOWS__
// The whole file a save of the translation of "ab" must leave: 0x61 for a, 0x62 for b, then one
// line end, which is CR LF on Windows and LF alone elsewhere.
const char kSavedAb[] = "0x610x62\r\n";
#else
const char kSavedAb[] = "0x610x62\n";
#endif

// Each value is a whole course of events, not just a button: Save, SaveCancelled and SaveFails all
// press Yes and differ only in what happens to the save dialog and the write after it.
enum class Answer
{
    Save,
    SaveCancelled,
    SaveFails,
    DontSave,
    Cancel
};

// Holds a scratch folder for the whole test, while a test may go through many windows. In the
// folder m_source exists from the start with "xyz", and m_saved is only a path until a case saves
// there.
class UnsavedWorkTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        m_dir = MakeScratchFolder(wxS("tabloom-unsaved-"));
        ASSERT_FALSE(m_dir.empty());
        m_saved = m_dir + wxFILE_SEP_PATH + wxS("translation.txt");
        m_source = m_dir + wxFILE_SEP_PATH + wxS("source.txt");
        WriteBytes(m_source, "xyz");
        PrepareWindow();
    }

    void TearDown() override
    {
        FrameTest::TearDown();
        // Recursive because the folder is not empty: it holds m_source and whatever the last case
        // left at m_saved, which may itself be a folder.
        wxFileName::Rmdir(m_dir, wxPATH_RMDIR_RECURSIVE);
    }

    // A window of its own for the next case; the last one may have been closed.
    void NewWindow()
    {
        // Destroy sends no close event, so unsaved work raises no question here. It needs m_frame
        // to be null once its window has gone, which is why tests that close the window reset the
        // pointer from a weak reference.
        if (m_frame)
            m_frame->Destroy();
        m_frame = nullptr;
        // A top-level window is deleted only when pending events are handled, so the old one goes
        // here, before the new one is made.
        DrainEvents(20);
        // The base's SetUp, not this class's: the override would make a second scratch folder and
        // lose the path of the first.
        FrameTest::SetUp();
        PrepareWindow();
    }

    void PrepareWindow()
    {
        m_frame->m_origText->SetFocus();
        DrainEvents(20);
    }

    void Type(const char* text) { TypeOverLeftPane(text); }
    void Press(int key, int modifiers = wxMOD_NONE) { PressOverLeftPane(key, modifiers); }

    // Runs `command`, answering the question with `answer` and whatever comes after it as the user
    // would: the save dialog with m_saved, and a load's own file dialog with m_source.
    void RunAnswered(const std::function<void()>& command, Answer answer, bool loads, ExpectSaveQuestion::Seen& seen)
    {
        wxString error;
        // The dialogs must come in the order listed, and one that is missing or not listed fails
        // the test. The lists therefore also check where a command stops: after a cancelled or
        // failed save, or Cancel, no source dialog is expected even for a load.
        switch (answer)
        {
        case Answer::Save:
            if (loads)
            {
                wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_YES, &seen), ExpectFileDialog(m_saved),
                              ExpectFileDialog(m_source));
            }
            else
            {
                wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_YES, &seen), ExpectFileDialog(m_saved));
            }
            break;
        case Answer::SaveCancelled:
            wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_YES, &seen), ExpectFileDialog(m_saved, wxID_CANCEL));
            break;
        case Answer::SaveFails:
            // Chosen in the dialog, and a folder by the time it is written.
            wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_YES, &seen),
                          ExpectFileDialogThen(m_saved, [this] { EXPECT_TRUE(wxMkdir(m_saved)); }),
                          ExpectMessageBox(&error));
            // The reason is NotRegular because the path has become a folder between the choice and
            // the write.
            EXPECT_EQ(U8(error), U8(FileErrorText(m_saved, FileProblem::NotRegular)));
            break;
        case Answer::DontSave:
            if (loads)
            {
                wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_NO, &seen), ExpectFileDialog(m_source));
            }
            else
            {
                wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_NO, &seen));
            }
            break;
        case Answer::Cancel:
            wxTEST_DIALOG(command(), ExpectSaveQuestion(wxID_CANCEL, &seen));
            break;
        }
    }

    // Whether "Очистить историю" asks about the translation now; the question, if it comes, is
    // cancelled, which leaves everything as it was.
    bool ClearingAsks()
    {
        ExpectSaveQuestion::Seen seen;
        // Optional, so that no question is a result and not a failure. Without a question the
        // history really is cleared, so callers must read beforehand whatever they want to
        // compare.
        wxTEST_DIALOG(SendButton(ID_CLEAR_HISTORY), ExpectSaveQuestion(wxID_CANCEL, &seen).Optional());
        return seen.count > 0;
    }

    void SaveTo(const wxString& path)
    {
        wxTEST_DIALOG(SendMenu(ID_SAVE_TRANSLATION), ExpectFileDialog(path));
    }

    wxString m_dir;
    wxString m_saved;
    wxString m_source;
};
}

// Runs each of the five commands with each of the five answers, 25 cases, every one in a new
// window with "ab" typed and nothing at m_saved.
TEST_F(UnsavedWorkTest, LeavingAChangedTranslationAsksAndDoesWhatTheAnswerSays)
{
    struct Command
    {
        const char* name;
        std::function<void()> run;
        // `closes` marks commands that end with the window destroyed; `loads` marks one that shows
        // a file dialog of its own once the question is settled.
        bool closes;
        bool loads;
    };
    // The lambdas capture the fixture and read m_frame only when run, so they act on the window
    // made for the current case.
    const Command commands[] = {
        {"close box", [this] { m_frame->Close(false); }, true, false},
        {"Exit", [this] { SendMenu(ID_EXIT); }, true, false},
        {"Alt-F4", [this] { Press(WXK_F4, wxMOD_ALT); }, true, false},
        {"clear", [this] { SendButton(ID_CLEAR_HISTORY); }, false, false},
        {"load", [this] { SendMenu(ID_LOAD_SOURCE); }, false, true},
    };
    const struct
    {
        const char* name;
        Answer answer;
        // `goesOn` says whether the command is carried out after the answer, `saves` whether
        // m_saved is written. "Don't save" goes on without saving; a cancelled save dialog does
        // neither, though Yes was pressed.
        bool goesOn;
        bool saves;
    } answers[] = {
        {"save", Answer::Save, true, true},
        {"save, its dialog cancelled", Answer::SaveCancelled, false, false},
        {"save, which fails", Answer::SaveFails, false, false},
        {"don't save", Answer::DontSave, true, false},
        {"cancel", Answer::Cancel, false, false},
    };
    for (const Command& command : commands)
    {
        for (const auto& a : answers)
        {
            SCOPED_TRACE(std::string(command.name) + ", " + a.name);
            NewWindow();
            // The last case's file or folder goes (wx would log a removal that fails).
            if (wxDirExists(m_saved))
                wxRmdir(m_saved);
            else if (wxFileExists(m_saved))
                wxRemoveFile(m_saved);
            Type("ab");
            ASSERT_EQ(U8(m_frame->m_transText->GetValue()), "0x610x62");
            // Becomes null when the window is destroyed, whereas m_frame would be left dangling.
            wxWeakRef<QuarnelFrame> frame(m_frame);
            // Kept only to compare addresses with the question's parent; the window may be gone by
            // then, so it must not be dereferenced.
            const wxWindow* const window = m_frame;

            ExpectSaveQuestion::Seen seen;
            RunAnswered(command.run, a.answer, command.loads, seen);
            // Destruction is deferred, so a window expected to go gets up to 100 rounds of 20 ms.
            // The other cases do not wait.
            for (int waited = 0; frame && command.closes && a.goesOn && waited < 2000; waited += 20)
                DrainEvents(20);

            EXPECT_EQ(seen.count, 1);
            EXPECT_EQ(U8(seen.caption), "Tabloom");
            EXPECT_EQ(U8(seen.yes), "Сохранить");
            EXPECT_EQ(U8(seen.no), "Не сохранять");
            EXPECT_EQ(U8(seen.cancel), "Отмена");
            // The mask picks out the buttons and the icon, leaving other style bits free.
            EXPECT_EQ(seen.style & (wxYES_NO | wxCANCEL | wxICON_MASK), wxYES_NO | wxCANCEL | wxICON_QUESTION);
            EXPECT_EQ(seen.parent, window);
            EXPECT_NE(seen.message.find(wxS("Перевод изменён и не сохранён.")), wxString::npos) << U8(seen.message);

            if (a.saves)
            {
                EXPECT_EQ(ReadBytes(m_saved), kSavedAb);
            }
            else if (a.answer != Answer::SaveFails)
            {
                EXPECT_FALSE(wxFileName::Exists(m_saved, wxFILE_EXISTS_ANY));
            }

            if (command.closes)
            {
                EXPECT_EQ(!frame, a.goesOn) << "the window is " << (frame ? "still there" : "gone");
                // Null if the window has gone, for both the fixture and the application, so that
                // the next NewWindow does not destroy it twice.
                m_frame = frame.get();
                TheApp().m_frame = m_frame;
                if (!frame)
                    continue;
            }
            ASSERT_TRUE(frame);
            if (!a.goesOn)
            {
                EXPECT_EQ(U8(m_frame->m_origText->GetValue()), "ab");
                EXPECT_EQ(U8(m_frame->m_transText->GetValue()), "0x610x62");
                // One history entry for each character typed.
                EXPECT_EQ(m_frame->m_history.size(), 2u);
            }
            else if (command.loads)
            {
                EXPECT_EQ(U8(m_frame->m_origText->GetValue()), "xyz");
            }
            else
            {
                EXPECT_TRUE(m_frame->m_origText->IsEmpty());
                EXPECT_TRUE(m_frame->m_transText->IsEmpty());
                EXPECT_TRUE(m_frame->m_history.empty());
            }
        }
    }
}

// The question comes only where there is something to lose: a translation changed since it was last
// saved, by any way text reaches the right pane or leaves it.
TEST_F(UnsavedWorkTest, OnlyATranslationChangedSinceItsLastSaveIsAskedAbout)
{
    const struct
    {
        const char* name;
        std::function<void()> work;
        bool asks;
    } cases[] = {
        {"new window", [] {}, false},
        {"typed", [this] { Type("ab"); }, true},
        {"Enter typed", [this] { Press(WXK_RETURN); }, true},
        {"pasted",
         [this] {
             SetClipboardText(wxS("pasted"));
             SendMenu(ID_PASTE);
         },
         true},
        {"loaded", [this] { LoadSource(m_source); }, true},
        {"typed and saved",
         [this] {
             Type("ab");
             SaveTo(m_saved);
         },
         false},
        {"saved, then typed",
         [this] {
             Type("ab");
             SaveTo(m_saved);
             Type("c");
         },
         true},
        {"saved, then Backspace",
         [this] {
             Type("ab");
             SaveTo(m_saved);
             Press(WXK_BACK);
         },
         true},
        {"saved, then pasted",
         [this] {
             Type("ab");
             SaveTo(m_saved);
             SetClipboardText(wxS("p"));
             SendMenu(ID_PASTE);
         },
         true},
        {"typed and taken back to nothing",
         [this] {
             Type("a");
             // With the text empty again there is no translation to lose, although nothing was
             // saved.
             Press(WXK_BACK);
         },
         false},
        {"typed, and the save's dialog cancelled",
         [this] {
             Type("ab");
             wxTEST_DIALOG(SendMenu(ID_SAVE_TRANSLATION), ExpectFileDialog(m_saved, wxID_CANCEL));
         },
         true},
        {"saved, then select all, a font and the prefix changed",
         [this] {
             Type("ab");
             SaveTo(m_saved);
             SendMenu(ID_SELECT_ALL);
             m_frame->m_origText->SelectAll();
             DrainEvents(50);
             // Selection, font, colour and prefix leave the saved text as it is, so they must not
             // count as a change.
             wxTEST_DIALOG(SendButton(ID_TRANS_FONT), wxExpectModal<wxFontDialog>(wxFont(wxFontInfo(20)), *wxRED));
             m_frame->m_prefixText->SetValue(wxS("$"));
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewWindow();
        c.work();
        // Read before ClearingAsks, which empties the pane when no question comes.
        const wxString left = m_frame->m_origText->GetValue();
        EXPECT_EQ(ClearingAsks(), c.asks);
        // Cancelled, the question leaves the text; unasked, the clearing went on.
        EXPECT_EQ(U8(m_frame->m_origText->GetValue()), c.asks ? U8(left) : "");
        // One entry per character of the left pane: "pasted" gives 6, and "ab" with the b taken
        // back gives 1.
        EXPECT_EQ(m_frame->m_history.size(), c.asks ? left.length() : 0u);
    }
}

// A close the system does not let the program refuse goes on without a question.
TEST_F(UnsavedWorkTest, ForcedCloseAsksNothing)
{
    Type("ab");
    wxWeakRef<QuarnelFrame> frame(m_frame);
    // True makes the close event one that cannot be vetoed. No dialog is expected around the call,
    // so a question would fail the test.
    m_frame->Close(true);
    for (int waited = 0; frame && waited < 2000; waited += 20)
        DrainEvents(20);
    EXPECT_FALSE(frame);
    m_frame = frame.get();
    TheApp().m_frame = m_frame;
}
