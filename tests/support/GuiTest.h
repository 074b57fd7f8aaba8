// Support for tests that drive the real main window: dialog expectations that GTK needs, the modal
// hook that fails a test on an unexpected dialog instead of hanging it, and a fixture with a fresh frame
// (made and driven by FrameDriving.h, which the benchmark drives the frame with too).
#pragma once

// Our hook class replaces wx's in every wxTEST_DIALOG: failures go to GoogleTest and an unexpected
// dialog is cancelled instead of being shown modally (which would hang the test).
#define wxTEST_DIALOG_HOOK_CLASS TestModalHook

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/arrstr.h>
#include <wx/colour.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/font.h>
#include <wx/fontdlg.h>
#include <wx/msgdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/testing.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "FileAccess.h"
#include "FrameDriving.h"
#include "MyApp.h"
#include "ProgramBody.h"

// The menus' keyboard shortcuts, each with the command it runs.
struct MenuShortcut
{
    int key;
    int modifiers;
    int id;
};
inline const MenuShortcut kMenuShortcuts[] = {
    {'T', wxMOD_CONTROL, ID_LOAD_TABLE},       {'O', wxMOD_CONTROL, ID_LOAD_SOURCE},
    {'S', wxMOD_CONTROL, ID_SAVE_TRANSLATION}, {'V', wxMOD_ALT, ID_PASTE},
    {'A', wxMOD_CONTROL, ID_SELECT_ALL},       {WXK_F4, wxMOD_ALT, ID_EXIT},
};

class TestModalHook : public wxTestingModalHook
{
public:
    TestModalHook(const char* file = nullptr, int line = 0, const char* func = nullptr)
        : wxTestingModalHook(file, line, func), m_where(file ? file : "?"), m_line(line)
    {
    }

protected:
    int Enter(wxDialog* dlg) override
    {
        const int id = wxTestingModalHook::Enter(dlg);
        return id == wxID_NONE ? wxID_CANCEL : id;
    }

    void ReportFailure(const wxString& msg) override
    {
        ADD_FAILURE_AT(m_where, m_line) << msg.utf8_string();
    }

private:
    const char* m_where;
    int m_line;
};

// Answers a file dialog with `path` (see GivePath) or with `id` alone, and hands its texts to the test.
class ExpectFileDialog : public wxExpectModalBase<wxFileDialog, ExpectFileDialog>
{
public:
    explicit ExpectFileDialog(const wxString& path, int id = wxID_OK, wxString* message = nullptr,
                              wxString* wildcard = nullptr, long* style = nullptr)
        : m_path(path), m_id(id), m_message(message), m_wildcard(wildcard), m_style(style)
    {
    }

protected:
    int OnInvoked(wxFileDialog* dlg) const override;

private:
    wxString m_path;
    int m_id;
    wxString* m_message;
    wxString* m_wildcard;
    long* m_style;
};

// Answers with `path` and, once the dialog has taken it, runs `then` before the handler sees the path:
// the moment a file can vanish or change under the program. GTK's dialogs take only paths that exist,
// so a path that fails is made to fail here.
class ExpectFileDialogThen : public ExpectFileDialog
{
public:
    ExpectFileDialogThen(const wxString& path, std::function<void()> then)
        : ExpectFileDialog(path), m_then(std::move(then))
    {
    }

protected:
    int OnInvoked(wxFileDialog* dlg) const override
    {
        const int id = ExpectFileDialog::OnInvoked(dlg);
        m_then();
        return id;
    }

private:
    std::function<void()> m_then;
};

// Answers a message dialog with OK and hands its texts to the test.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox>
{
public:
    ExpectMessageBox(wxString* message, wxString* caption = nullptr, long* style = nullptr)
        : m_message(message), m_caption(caption), m_style(style)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override;

private:
    wxString* m_message;
    wxString* m_caption;
    long* m_style;
};

// Answers the question about a translation not saved yet with `answer` (wxID_YES save, wxID_NO don't
// save, wxID_CANCEL) and hands its texts to the test. Any other message box is not the question.
class ExpectSaveQuestion : public wxExpectModalBase<wxMessageDialog, ExpectSaveQuestion>
{
public:
    struct Seen
    {
        int count = 0;
        wxString message;
        wxString caption;
        long style = 0;
        wxString yes, no, cancel;
        wxWindow* parent = nullptr;
    };

    explicit ExpectSaveQuestion(int answer, Seen* seen = nullptr) : m_answer(answer), m_seen(seen) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override;

private:
    int m_answer;
    Seen* m_seen;
};

// For a test whose earlier work is only there to be replaced: the question about it, where it comes,
// is answered "don't save".
inline ExpectSaveQuestion EarlierWorkDropped()
{
    return ExpectSaveQuestion(wxID_NO).Optional();
}

template <>
class wxExpectModal<wxFontDialog> : public wxExpectModalBase<wxFontDialog>
{
public:
    wxExpectModal(const wxFont& font, const wxColour& colour, int id = wxID_OK)
        : m_font(font), m_colour(colour), m_id(id)
    {
    }

protected:
    int OnInvoked(wxFontDialog* dlg) const override
    {
        if (m_id == wxID_OK)
        {
            dlg->GetFontData().SetChosenFont(m_font);
            dlg->GetFontData().SetColour(m_colour);
        }
        return m_id;
    }

private:
    wxFont m_font;
    wxColour m_colour;
    int m_id;
};

// While one lives, a dialog shown outside wxTEST_DIALOG shows as the platform shows it, for the test to
// answer with real input, instead of failing the test as unexpected.
class PlatformDialogsShown
{
public:
    PlatformDialogsShown();
    ~PlatformDialogsShown();
    PlatformDialogsShown(const PlatformDialogsShown&) = delete;
    PlatformDialogsShown& operator=(const PlatformDialogsShown&) = delete;
};

// What the display shows in `rect` (screen coordinates); an invalid image where it cannot be read.
wxImage ScreenImage(const wxRect& rect);

// Gives `window` the keyboard as a window manager does for a new window (Xvfb has none), for as long as
// it is there.
void GiveKeyboardTo(wxTopLevelWindow* window);

// The program's message for a file it cannot open, read or write, for the reason given.
wxString FileErrorText(const wxString& path, FileProblem reason);

// The names of everything in a folder, hidden ones too, sorted.
wxArrayString EverythingIn(const wxString& folder);

// A new empty folder in the temporary folder whose name starts with `prefix`, made with
// `permissions`; empty where it could not be made.
wxString MakeScratchFolder(const wxString& prefix, int permissions = wxS_DIR_DEFAULT);

// Puts `text` on the clipboard as plain text; a clipboard that does not take it fails the test.
void SetClipboardText(const wxString& text);

// A laid-out line of a pane: its range in the pane, its place and its size.
struct LineShape
{
    long start;
    long end;
    wxPoint position;
    wxSize size;
    bool operator==(const LineShape& other) const
    {
        return start == other.start && end == other.end && position == other.position && size == other.size;
    }
};

std::ostream& operator<<(std::ostream& out, const LineShape& line);

// Every line of every paragraph of the pane, in order, as laid out now.
std::vector<LineShape> LinesOf(wxRichTextCtrl* pane);

// Each test gets a freshly built main window, shown and known to the event filter.
class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sends the frame what the menu item or the button of `id` sends.
    void SendMenu(int id);
    void SendButton(int id);

    // "Очистить историю", the earlier work dropped unsaved if it is asked about.
    void ClearHistory();

    // Keys as the user types them, with the pointer moved over the left pane first.
    void TypeOverLeftPane(const char* text);
    void PressOverLeftPane(int key, int modifiers = wxMOD_NONE);

    // The file commands, answered with `path` as the user would pick it (a load drops the earlier work
    // unsaved if it is asked about).
    void LoadTable(const wxString& path, bool inverse);
    void LoadSource(const wxString& path);
    void Save(const wxString& path);

    // Runs a file command on `path` (changed by `then` once the dialog has taken it) and expects the
    // program's error box for that file, with the reason given.
    void ExpectFileError(int command, const wxString& path, FileProblem reason, std::function<void()> then = [] {});

    QuarnelFrame* m_frame = nullptr;

private:
    void PointAtLeftPane();

    wxUIActionSimulator m_keys;
};
