// The GUI tests' main: starts wx as a GUI application around MyApp, keeps an event loop active so
// wxYield works, turns wx assertion failures into test failures, and never lets a dialog hang a test.
#include "GuiTest.h"

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/modalhook.h>

// Defines the factory that makes MyApp but no main function, because main below starts GoogleTest
// first and wx afterwards, through wxEntryStart.
wxIMPLEMENT_APP_NO_MAIN(MyApp);

namespace
{
// Reports a non-fatal failure at the wx source line that asserted, then returns, so the test
// carries on past the assertion.
void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ADD_FAILURE_AT(file.utf8_str(), line)
        << "wx assertion in " << func.utf8_string() << ": " << cond.utf8_string() << " " << msg.utf8_string();
}

// A count rather than a flag, so nested PlatformDialogsShown objects work: dialogs stay allowed
// until the outermost one is destroyed.
int g_platformDialogsShown = 0;

// Catches any dialog shown outside wxTEST_DIALOG, which would otherwise wait for a user forever.
class UnexpectedDialogHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dlg) override
    {
        // wxID_NONE lets wx go on and really show the dialog.
        if (g_platformDialogsShown > 0)
            return wxID_NONE;
        ADD_FAILURE() << "unexpected dialog \"" << dlg->GetTitle().utf8_string() << "\"";
        // Any value but wxID_NONE becomes ShowModal's result without the dialog appearing, so the
        // code under test goes on as if the user had cancelled.
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
}

PlatformDialogsShown::PlatformDialogsShown()
{
    ++g_platformDialogsShown;
}

PlatformDialogsShown::~PlatformDialogsShown()
{
    --g_platformDialogsShown;
}

// Copies out whatever the test asked to see before it looks at the answer, so a cancelled dialog
// can be inspected too. Null pointers mean the test doesn't care.
int ExpectFileDialog::OnInvoked(wxFileDialog* dlg) const
{
    if (m_message)
        *m_message = dlg->GetMessage();
    if (m_wildcard)
        *m_wildcard = dlg->GetWildcard();
    if (m_style)
        *m_style = dlg->GetWindowStyle();
    // Any answer but OK picks no file, so the path is left alone.
    if (m_id != wxID_OK)
        return m_id;
    if (!GivePath(dlg, m_path))
        ADD_FAILURE() << "the file dialog did not take the path \"" << m_path.utf8_string() << "\": it holds \""
                      << dlg->GetPath().utf8_string() << "\"";
    return m_id;
}

int ExpectMessageBox::OnInvoked(wxMessageDialog* dlg) const
{
    if (m_message)
        *m_message = dlg->GetMessage();
    if (m_caption)
        *m_caption = dlg->GetTitle();
    if (m_style)
        *m_style = dlg->GetMessageDialogStyle();
    return wxID_OK;
}

// Answers only a question offering Yes, No and Cancel together. A plain OK box, or Yes and No
// without Cancel, gets wxID_NONE, which tells wxTEST_DIALOG that this expectation didn't handle
// the dialog.
int ExpectSaveQuestion::OnInvoked(wxMessageDialog* dlg) const
{
    if ((dlg->GetMessageDialogStyle() & (wxYES_NO | wxCANCEL)) != (wxYES_NO | wxCANCEL))
        return wxID_NONE;
    if (m_seen)
    {
        // Counts every question answered, while the other fields keep only the latest one.
        ++m_seen->count;
        m_seen->message = dlg->GetMessage();
        m_seen->caption = dlg->GetTitle();
        m_seen->style = dlg->GetMessageDialogStyle();
        m_seen->yes = dlg->GetYesLabel();
        m_seen->no = dlg->GetNoLabel();
        m_seen->cancel = dlg->GetCancelLabel();
        m_seen->parent = dlg->GetParent();
    }
    return m_answer;
}

void FrameTest::SetUp()
{
    m_frame = OpenFrame();
}

void FrameTest::TearDown()
{
    CloseFrame(m_frame);
    m_frame = nullptr;
}

void FrameTest::SendMenu(int id)
{
    ::SendMenu(m_frame, id);
}

wxString FileErrorText(const wxString& path, FileProblem reason)
{
    FileFailure failure;
    failure.problem = reason;
    return wxS("Что-то не так с файлом \"") + path + wxS("\"!\n") + FileFailureText(failure);
}

// Lists names without their folder and doesn't go into subfolders. Hidden entries count too, so a
// leftover dotfile shows up.
wxArrayString EverythingIn(const wxString& folder)
{
    wxArrayString names;
    wxDir dir(folder);
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = dir.GetNext(&name))
        names.push_back(name);
    // The order in which a folder is read is up to the file system, and sorting makes the lists
    // comparable.
    names.Sort();
    return names;
}

wxString MakeScratchFolder(const wxString& prefix, int permissions)
{
    // The unique name of a temporary file, taken over by the folder.
    const wxString path = wxFileName::CreateTempFileName(wxFileName::GetTempDir() + wxFILE_SEP_PATH + prefix);
    // CreateTempFileName has already made a file of that name, which must go before a folder can
    // take its place. An empty string tells the caller that one of the steps failed.
    if (path.empty() || !wxRemoveFile(path) || !wxMkdir(path, permissions))
        return wxString();
    return path;
}

void SetClipboardText(const wxString& text)
{
    // ASSERT_TRUE leaves only this function, so a calling test runs on after a failure unless it
    // checks for one.
    ASSERT_TRUE(PutOnClipboard(text)) << "the clipboard did not take the text";
}

std::ostream& operator<<(std::ostream& out, const LineShape& line)
{
    return out << "[" << line.start << ", " << line.end << "] at " << line.position.x << "," << line.position.y
               << " size " << line.size.x << "x" << line.size.y;
}

// Walks the paragraphs directly in the buffer, and in each the lines that layout has broken it
// into, so wrapped text gives several entries per paragraph. Other kinds of children are skipped.
std::vector<LineShape> LinesOf(wxRichTextCtrl* pane)
{
    std::vector<LineShape> lines;
    for (wxRichTextObject* child : pane->GetBuffer().GetChildren())
        if (auto* paragraph = wxDynamicCast(child, wxRichTextParagraph))
            for (const wxRichTextLine* line : paragraph->GetLines())
                lines.push_back({line->GetAbsoluteRange().GetStart(), line->GetAbsoluteRange().GetEnd(),
                                 line->GetPosition(), line->GetSize()});
    return lines;
}

void FrameTest::LoadTable(const wxString& path, bool inverse)
{
    // Set before the command goes out, so that its handler finds the box as the test wants it.
    // SetValue sends no event of its own.
    m_frame->m_inverseCheck->SetValue(inverse);
    wxTEST_DIALOG(SendMenu(ID_LOAD_TABLE), ExpectFileDialog(path));
}

void FrameTest::LoadSource(const wxString& path)
{
    wxTEST_DIALOG(SendMenu(ID_LOAD_SOURCE), EarlierWorkDropped(), ExpectFileDialog(path));
}

void FrameTest::PointAtLeftPane()
{
    m_keys.MouseMove(MiddleOf(m_frame->m_origText));
    // Lets the window handle the mouse movement before any key that follows.
    DrainEvents(50);
}

void FrameTest::TypeOverLeftPane(const char* text)
{
    PointAtLeftPane();
    m_keys.Text(text);
    DrainEvents(100);
}

void FrameTest::PressOverLeftPane(int key, int modifiers)
{
    PointAtLeftPane();
    m_keys.Char(key, modifiers);
    DrainEvents(100);
}

void FrameTest::ClearHistory()
{
    wxTEST_DIALOG(SendButton(ID_CLEAR_HISTORY), EarlierWorkDropped());
}

void FrameTest::Save(const wxString& path)
{
    wxTEST_DIALOG(SendMenu(ID_SAVE_TRANSLATION), ExpectFileDialog(path));
}

// The expectations are met in order: the file dialog, which is also handed the callback, then the
// message box, whose text, caption and style are compared once the command has returned.
void FrameTest::ExpectFileError(int command, const wxString& path, FileProblem reason, std::function<void()> then)
{
    wxString message;
    wxString caption;
    long style = 0;
    wxTEST_DIALOG(SendMenu(command), EarlierWorkDropped(), ExpectFileDialogThen(path, std::move(then)),
                  ExpectMessageBox(&message, &caption, &style));
    EXPECT_EQ(message.utf8_string(), FileErrorText(path, reason).utf8_string());
    EXPECT_EQ(caption.utf8_string(), "Ошибочка!");
    // wxMessageBox adds its default icon to the style it was given.
    EXPECT_EQ(style & ~wxICON_MASK, wxOK | wxCENTRE);
}

void FrameTest::SendButton(int id)
{
    ::SendButton(m_frame, id);
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no wx, so it works without a display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    if (!wxEntryStart(argc, argv))
    {
        fprintf(stderr, "cannot start wx (is there an X display?)\n");
        // Differs from the 0 and 1 of RUN_ALL_TESTS, so a missing display can be told from failed
        // tests.
        return 2;
    }
    wxSetAssertHandler(FailOnAssert);
    // What MyApp's start-up does besides making its window.
    UseRussianLibraryTexts();
    // MyApp's own start-up makes a window; each test builds its own frame instead.
    wxTheApp->SetExitOnFrameDelete(false);
    UnexpectedDialogHook fallbackHook;
    // wx asks the latest registered hook first, so the one wxTEST_DIALOG adds during a test comes
    // before this fallback.
    fallbackHook.Register();

    int result;
    {
        wxEventLoop loop;
        // Makes the loop the active one without running it. The block ends before wxEntryCleanup,
        // so the loop is gone while wx is still up.
        wxEventLoopActivator activate(&loop);
        result = RUN_ALL_TESTS();
    }
    fallbackHook.Unregister();
    // Called by hand since wxEntry, which would normally do it, isn't used. It must precede
    // wxEntryCleanup, which deletes the app object.
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
