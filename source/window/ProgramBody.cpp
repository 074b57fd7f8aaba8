// The main window: construction, the event table and the handlers of every command.
#include "ProgramBody.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <fstream>
#include <iterator>
#include <new>

#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/control.h>
#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/tooltip.h>
#include <wx/utils.h>

#include "FileAccess.h"
#include "HelpDialog.h"
#include "LongCommand.h"
#include "MemoryBudget.h"
#include "NarrowText.h"
#include "Pane.h"
#include "Platform.h"
#include "TabloomVersion.h"
#include "Translation.h"
#include "WindowMeasures.h"

wxBEGIN_EVENT_TABLE(QuarnelFrame, wxFrame)
    EVT_IDLE(QuarnelFrame::OnIdle)
    EVT_MENU(ID_LOAD_TABLE, QuarnelFrame::OnLoadTable)
    EVT_MENU(ID_LOAD_SOURCE, QuarnelFrame::OnLoadSource)
    EVT_MENU(ID_SAVE_TRANSLATION, QuarnelFrame::OnSaveTranslation)
    EVT_BUTTON(ID_CLEAR_HISTORY, QuarnelFrame::OnClearHistory)
    EVT_BUTTON(ID_ORIG_FONT, QuarnelFrame::OnOrigFont)
    EVT_BUTTON(ID_TRANS_FONT, QuarnelFrame::OnTransFont)
    EVT_MENU(ID_HELP, QuarnelFrame::OnHelp)
    EVT_MENU(ID_ABOUT, QuarnelFrame::OnAbout)
    EVT_MENU(ID_EXIT, QuarnelFrame::OnExit)
    EVT_MENU(ID_PASTE, QuarnelFrame::OnPaste)
    EVT_MENU(ID_SELECT_ALL, QuarnelFrame::OnSelectAll)
    EVT_CLOSE(QuarnelFrame::OnClose)
wxEND_EVENT_TABLE()

using namespace WindowMeasures;

namespace
{
// The button tooltips are Windows-1251 text, widened through the program's code page.
const char kOrigFontTip[] =
    "\xC7\xE4\xE5\xF1\xFC \xEC\xEE\xE6\xED\xEE \xF3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF8\xF0\xE8\xF4\xF2 "
    "\xEE\xF0\xE8\xE3\xE8\xED\xE0\xEB\xFC\xED\xEE\xE9 \xF0\xE0\xE1\xEE\xF7\xE5\xE9 \xEE\xE1\xEB\xE0\xF1\xF2\xE8.";
const char kTransFontTip[] =
    "\xC7\xE4\xE5\xF1\xFC \xEC\xEE\xE6\xED\xEE \xF3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC \xF8\xF0\xE8\xF4\xF2 "
    "\xEF\xE5\xF0\xE5\xE2\xEE\xE4\xE8\xEC\xEE\xE9 \xF0\xE0\xE1\xEE\xF7\xE5\xE9 \xEE\xE1\xEB\xE0\xF1\xF2\xE8.";
const char kClearTip[] =
    "\xCE\xF7\xE8\xF1\xF2\xE8\xF2\xFC \xE2\xE5\xF1\xFC \xF2\xE5\xEA\xF1\xF2 \xE2 \xF0\xE0\xE1\xEE\xF7\xE5\xE9 "
    "\xEE\xE1\xEB\xE0\xF1\xF2\xE8.";

const wxColour kBackground(209, 209, 209, 255);

void FixFontButtonWidth(wxButton* button)
{
    const wxSize size = AtLeastBestSize(button, button->FromDIP(wxSize(kFontButtonWidth, -1)));
    button->SetMinSize(size);
    button->SetMaxSize(size);
}
}

QuarnelFrame::QuarnelFrame(const wxString& title, const wxPoint& pos, const wxSize& size, long style)
    : wxFrame(nullptr, wxID_ANY, title, pos, FromDIP(size, nullptr), style),
      m_tableLoaded(false),
      m_separator("="),
      m_defaultPrefix(wxS("0x")),
      m_programTitle(title),
      m_mirrorRange(0, 0),
      m_busy(false),
      m_progressDelay(1000),
      m_progressStep(65536)
{
    SetSizeHints(FromDIP(wxSize(kMinWidth, kMinHeight)), wxDefaultSize, wxDefaultSize);
    SetBackgroundColour(kBackground);
    // A repaint of a pane repaints the window behind it too, and a device context made for a window
    // without a font and a text colour of its own asks the theme for them each time: on wxGTK a tenth
    // of a typed key's time at a megabyte. The window takes the theme's as its own, once; its children
    // do not inherit them.
    SetOwnFont(GetFont());
    SetOwnForegroundColour(GetForegroundColour());

    m_topSizer = new wxBoxSizer(wxHORIZONTAL);
    m_mainPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* columnSizer = new wxBoxSizer(wxVERTICAL);
    MakePanes();
    columnSizer->Add(m_panesPanel, 1, wxEXPAND | wxALL, 0);
    MakeStrip();
    // Horizontal centring means nothing to an expanded item in a vertical box (wx asserts on the pair),
    // so the strip is only expanded.
    columnSizer->Add(m_optionsPanel, 0, wxEXPAND | wxALL, 0);
    m_mainPanel->SetSizer(columnSizer);
    m_mainPanel->Layout();
    columnSizer->Fit(m_mainPanel);
    m_topSizer->Add(m_mainPanel, 1, wxEXPAND | wxALL, FromDIP(kFrameBorder));

    MakeMenus();
    SetMenuBar(m_menuBar);

    SetSizer(m_topSizer);
    Layout();
    FitWidthToStrip();
    Centre(wxBOTH);
}

void QuarnelFrame::MakePanes()
{
    m_panesPanel = new wxPanel(m_mainPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    auto* panesSizer = new wxBoxSizer(wxHORIZONTAL);
    const wxFont origFont(18, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                          wxFONTENCODING_DEFAULT);
    const wxFont transFont(18, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxEmptyString,
                           wxFONTENCODING_DEFAULT);
    UsePlainScrollBars();
    m_origText = CreatePane(m_panesPanel, origFont);
    panesSizer->Add(m_origText, 1, wxEXPAND | wxALL, FromDIP(kPaneBorder));
    m_transText = CreatePane(m_panesPanel, transFont);
    panesSizer->Add(m_transText, 1, wxEXPAND | wxALL, FromDIP(kPaneBorder));
    m_panesPanel->SetSizer(panesSizer);
    m_panesPanel->Layout();
    panesSizer->Fit(m_panesPanel);
}

void QuarnelFrame::MakeStrip()
{
    m_optionsPanel = new wxPanel(m_mainPanel, wxID_ANY, wxDefaultPosition,
                                 FromDIP(wxSize(kMinWidth, kStripHeight)), wxBORDER_THEME | wxTAB_TRAVERSAL);
    m_optionsPanel->SetBackgroundColour(kBackground);
    m_optionsPanel->SetMinSize(FromDIP(wxSize(kMinWidth, kStripHeight)));
    m_optionsPanel->SetMaxSize(FromDIP(wxSize(-1, kStripHeight)));
    auto* optionsSizer = new wxBoxSizer(wxHORIZONTAL);
    const int gap = FromDIP(kStripBorder);

    m_prefixLabel = new wxStaticText(m_optionsPanel, wxID_ANY, wxS("Добавить текст впереди "), wxDefaultPosition,
                                     wxDefaultSize, 0);
    m_prefixLabel->Wrap(-1);
    LeaveRoomAfterLabel(m_prefixLabel);
    optionsSizer->Add(m_prefixLabel, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, gap);

    m_prefixText = new wxTextCtrl(m_optionsPanel, wxID_ANY, m_defaultPrefix, wxDefaultPosition,
                                  FromDIP(wxSize(kPrefixWidth, -1)), 0);
    m_prefixText->SetToolTip(wxS("Здесь можно указать, какой текст будет добавляться перед выводимым."));
    optionsSizer->Add(m_prefixText, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, gap);

    m_inverseCheck = new wxCheckBox(m_optionsPanel, wxID_ANY, wxS("Режим \"обратной\" таблицы "), wxDefaultPosition,
                                    wxDefaultSize, wxALIGN_RIGHT);
    m_inverseCheck->SetToolTip(
        wxS("Включение/выключение режима \"обратной\" таблицы, т.е. если нормальный вид таблицы:\n0xFF=x,\n"
            "то обратный вид:\nx=0xFF.\nВключать/выключать этот параметр нужно непосредственно перед загрузкой "
            "таблицы."));
    optionsSizer->Add(m_inverseCheck, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);

    m_origFontButton = new wxButton(m_optionsPanel, ID_ORIG_FONT, wxS("Ориг. шрифт"), wxDefaultPosition,
                                    FromDIP(wxSize(kFontButtonWidth, -1)), 0);
    m_origFontButton->SetToolTip(W1251(kOrigFontTip));
    FixFontButtonWidth(m_origFontButton);
    optionsSizer->Add(m_origFontButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxTOP | wxBOTTOM, gap);

    m_transFontButton = new wxButton(m_optionsPanel, ID_TRANS_FONT, wxS("Перевод. шрифт"), wxDefaultPosition,
                                     FromDIP(wxSize(kFontButtonWidth, -1)), 0);
    m_transFontButton->SetToolTip(W1251(kTransFontTip));
    FixFontButtonWidth(m_transFontButton);
    optionsSizer->Add(m_transFontButton, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT | wxTOP | wxBOTTOM, gap);

    m_clearButton = new wxButton(m_optionsPanel, ID_CLEAR_HISTORY, wxS("Очистить историю"), wxDefaultPosition,
                                 wxDefaultSize, 0);
    m_clearButton->SetToolTip(W1251(kClearTip));
    optionsSizer->Add(m_clearButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, gap);

    m_optionsPanel->SetSizer(optionsSizer);
    m_optionsPanel->Layout();
}

void QuarnelFrame::MakeMenus()
{
    m_menuBar = new wxMenuBar(0);
    m_menuBar->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
    m_menuBar->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW));

    m_fileMenu = new wxMenu();
    m_fileMenu->Append(new wxMenuItem(m_fileMenu, ID_LOAD_TABLE, wxS("Загрузить таблицу\tCtrl-T"), wxEmptyString,
                                      wxITEM_NORMAL));
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(new wxMenuItem(m_fileMenu, ID_LOAD_SOURCE, wxS("Загрузить исходный текст\tCtrl-O"),
                                      wxEmptyString, wxITEM_NORMAL));
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(new wxMenuItem(m_fileMenu, ID_SAVE_TRANSLATION, wxS("Сохранить трансляцию символов\tCtrl-S"),
                                      wxEmptyString, wxITEM_NORMAL));
    m_fileMenu->AppendSeparator();
    m_fileMenu->Append(new wxMenuItem(m_fileMenu, ID_EXIT, wxS("Выход\tAlt-F4"), wxEmptyString, wxITEM_NORMAL));
    m_menuBar->Append(m_fileMenu, wxS("Файл"));

    m_editMenu = new wxMenu();
    m_editMenu->Append(new wxMenuItem(m_editMenu, ID_PASTE, wxS("Вставить\tAlt-V"), wxEmptyString, wxITEM_NORMAL));
    m_editMenu->Append(new wxMenuItem(m_editMenu, ID_SELECT_ALL, wxS("Выделить всё\tCtrl-A"), wxEmptyString,
                                      wxITEM_NORMAL));
    m_menuBar->Append(m_editMenu, wxS("Правка"));

    m_helpMenu = new wxMenu();
    m_helpMenu->Append(new wxMenuItem(m_helpMenu, ID_HELP, wxS("Как пользоваться программой?"), wxEmptyString,
                                      wxITEM_NORMAL));
    m_helpMenu->Append(new wxMenuItem(m_helpMenu, ID_ABOUT, wxS("О программе..."), wxEmptyString, wxITEM_NORMAL));
    m_menuBar->Append(m_helpMenu, wxS("Помощь"));
}

void QuarnelFrame::FitWidthToStrip()
{
    // The strip's controls were sized for Windows; where the theme's controls need more room than
    // the window's least width, the window grows (and may not shrink) so that every label stays whole.
    const int stripWidth = m_optionsPanel->GetSizer()->GetMinSize().x + m_optionsPanel->GetWindowBorderSize().x;
    const int decoration = GetSize().x - GetClientSize().x;
    const int needed = stripWidth + 2 * FromDIP(kFrameBorder) + std::max(decoration, 0);
    if (needed <= FromDIP(kMinWidth))
        return;
    m_optionsPanel->SetMinSize(wxSize(stripWidth, FromDIP(kStripHeight)));
    SetSizeHints(wxSize(needed, FromDIP(kMinHeight)), wxDefaultSize, wxDefaultSize);
    if (GetSize().x < needed)
        SetSize(wxSize(needed, GetSize().y));
    Layout();
}

LongCommandFrame QuarnelFrame::ForLongCommand()
{
    return {*this, m_origText, m_transText, m_busy, m_progressDelay, m_progressStep, m_progressWatch};
}

wxString QuarnelFrame::GetPrefix() const
{
    return m_prefixText->GetValue();
}

void QuarnelFrame::EraseHistory(int first, int second)
{
    m_history.Erase(static_cast<size_t>(first), static_cast<size_t>(second));
}

// History, selection mirroring and clearing.

void QuarnelFrame::OnIdle(wxIdleEvent&)
{
    // A long command's progress dialog lets idle passes through while the panes may be half written.
    if (m_busy)
        return;
    // Whatever a pane did to its default style since the last pass, the chosen one comes back.
    m_origText->SetDefaultStyle(m_origStyle);
    m_transText->SetDefaultStyle(m_transStyle);
    // No further idle event is asked for: wx sends one after every batch of user input, which is
    // all the mirror has to follow, and asking for more would keep a processor core busy forever.
    if (m_origText->HasSelection())
        MirrorSelection();
    // The left selection gone, its mirror goes too; a selection made in the right pane itself stays.
    else if (m_transText->HasSelection() && m_transText->GetSelectionRange() == m_mirrorRange)
        m_transText->SelectNone();
}

void QuarnelFrame::OnClearHistory(wxCommandEvent&)
{
    if (!MayLeaveTranslation(wxS("очисткой")))
        return;
    m_history.clear();
    m_origText->Clear();
    m_transText->Clear();
}

void QuarnelFrame::MirrorSelection()
{
    // The range is worked out only when the selection or the text has changed since: the length test
    // copies the whole left text and the range sums every entry before the selection's end, and
    // setting the same selection again repaints the right pane, which brings the next idle pass at
    // once, so that a standing selection kept a processor core busy.
    const wxRichTextRange selection = m_origText->GetSelectionRange();
    const bool textChanged = m_origText->IsModified() || m_history.size() != m_mirroredEntries
                             || m_origText->GetLastPosition() != m_mirroredEnd;
    if (textChanged)
    {
        m_origText->GetBuffer().Modify(false);
        m_mirroredEntries = m_history.size();
        m_mirroredEnd = m_origText->GetLastPosition();
        m_mirrorFits = m_history.size() == m_origText->GetValue().length();
    }
    if (!m_mirrorFits)
    {
        m_mirroredSelection = wxRichTextRange(-2, -2);
        return;
    }
    bool changed = false;
    if (textChanged || selection != m_mirroredSelection)
    {
        m_mirroredSelection = selection;
        const std::pair<long, long> range = MirrorRange(m_history, selection.GetStart(), selection.GetEnd());
        const wxRichTextRange mirrored(range.first, range.second);
        // A mirror the right pane no longer shows (cleared, written into or deselected since) is a new one.
        changed = mirrored != m_mirrorRange || m_transText->GetSelectionRange() != mirrored;
        m_mirrorRange = mirrored;
    }
    else if (m_transText->GetSelectionRange() == m_appliedSelection)
    {
        return;
    }
    else
    {
        changed = m_transText->GetSelectionRange() != m_mirrorRange;
    }
    m_transText->SetSelectionRange(m_mirrorRange);
    m_appliedSelection = m_transText->GetSelectionRange();
    // Shown once, when it changes: scrolling on every pass would fight the user scrolling the pane.
    if (changed)
        m_transText->ShowPosition(m_mirrorRange.GetStart());
}

// Files and clipboard.

namespace
{
// The file dialogs' texts are Windows-1251 narrow text, widened through the program's code page.
const char kTableMessage[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xF2\xE0\xE1\xEB\xE8\xF6\xF3 \xF1\xE8\xEC\xE2\xEE\xEB\xFC\xED\xFB\xF5 "
    "\xEF\xEE\xF1\xEB\xE5\xE4\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xED\xEE\xF1\xF2\xE5\xE9...";
// The open dialogs offer every file as a second choice ("Все файлы (*.*)"), so that a table or a text
// with another extension can be chosen without renaming it.
const char kTableWildcard[] = "\xD4\xE0\xE9\xEB\xFB \xF2\xE0\xE1\xEB\xE8\xF6 (*.txt, *.tbl)|*.txt;*.tbl|"
                              "\xC2\xF1\xE5 \xF4\xE0\xE9\xEB\xFB (*.*)|*.*";
const char kSourceMessage[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xF4\xE0\xE9\xEB \xE4\xEB\xFF \xE7\xE0\xE3\xF0\xF3\xE7\xEA\xE8 "
    "\xE8\xF1\xF5\xEE\xE4\xED\xEE\xE3\xEE \xF2\xE5\xEA\xF1\xF2\xE0";
const char kSaveMessage[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xF4\xE0\xE9\xEB \xE4\xEB\xFF \xF1\xEE\xF5\xF0\xE0\xED\xE5\xED\xE8\xFF "
    "\xEF\xE5\xF0\xE5\xE2\xEE\xE4\xE0";
const char kTextWildcard[] = "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9 \xF4\xE0\xE9\xEB (*.txt)|*.txt";
const char kSourceWildcard[] = "\xD2\xE5\xEA\xF1\xF2\xEE\xE2\xFB\xE9 \xF4\xE0\xE9\xEB (*.txt)|*.txt|"
                               "\xC2\xF1\xE5 \xF4\xE0\xE9\xEB\xFB (*.*)|*.*";

// Asks for a file; false when the user did not answer OK.
bool AskForFile(wxWindow* parent, const char* message, const char* wildcard, long style, wxString& path)
{
    wxFileDialog dialog(parent, wxGetTranslation(W1251(message)), wxS("./"), wxEmptyString,
                        wxGetTranslation(W1251(wildcard)), style, wxDefaultPosition, wxDefaultSize, wxS("filedlg"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

// A path as a message box shows it: one too long for the screen loses its middle, so that the box stays
// within the screen and both the folder's start and the file's name are seen.
wxString ShownPath(const wxString& path)
{
    const int widest = wxGetDisplaySize().x / 2;
    wxScreenDC dc;
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    if (dc.GetTextExtent(path).x <= widest)
        return path;
    return wxControl::Ellipsize(path, dc, wxELLIPSIZE_MIDDLE, widest, wxELLIPSIZE_FLAGS_NONE);
}

// The file error box, with the reason the system gave on a line of its own when there is one.
void ShowFileError(const wxString& path, const FileFailure& failure = FileFailure())
{
    wxString message = wxS("Что-то не так с файлом \"") + ShownPath(path) + wxS("\"!");
    const wxString reason = FileFailureText(failure);
    if (!reason.empty())
        message += wxS("\n") + reason;
    wxMessageBox(message, wxS("Ошибочка!"), wxOK | wxCENTRE);
}

// Asks for a table or source file and opens it; false when the user did not answer OK or the file could
// not be opened, which the user has then been told.
bool AskAndOpen(wxWindow* parent, const char* message, const char* wildcard, wxString& path, std::ifstream& in)
{
    if (!AskForFile(parent, message, wildcard, wxFD_OPEN, path))
        return false;
    FileFailure failure;
    if (OpenForReading(in, path, &failure))
        return true;
    ShowFileError(path, failure);
    return false;
}

// A table that converts nothing gives no sign of it while typing: the user is told once, at loading,
// with what most likely went wrong.
void ShowUselessTable(wxWindow* parent, const wxString& path, const TableReading& reading, bool inverse)
{
    wxString message = wxS("Таблица \"") + ShownPath(path) + wxS("\" загружена, но ни один символ по ней не переведётся: ");
    switch (reading.trouble)
    {
    case TableTrouble::NoEntries:
        message += wxS("в ней нет ни одной записи.");
        break;
    case TableTrouble::OtherMode:
        message += wxS("в ней нет ни одной записи для одного символа.\n\nПохоже, она записана в виде ");
        message += inverse ? wxS("\"HEX=CHAR\": снимите") : wxS("\"CHAR=HEX\": поставьте");
        message += wxS(" флажок \"Режим \"обратной\" таблицы\" и загрузите её снова.");
        break;
    default:
        message += wxS("в ней нет ни одной записи для одного символа.\n\n");
        // A Unicode file was read: its characters are what Windows-1251 lacks.
        if (reading.encoding == TableEncoding::Windows1251)
            message += wxS("Похоже, она в кодировке, которую программа не читает. Читаются таблицы в ANSI "
                           "(Windows-1251), в UTF-8 и в UTF-16 с меткой порядка байтов.");
        else
            message += wxS("Похоже, её символов нет в кодовой странице Windows-1251.");
        message += wxS(" Записи из нескольких символов программа хранит, но не использует.");
        break;
    }
    wxMessageBox(message, wxS("Таблица ничего не переводит"), wxOK | wxICON_WARNING | wxCENTRE, parent);
}

// The rich-text control turns every CR into a paragraph break, but a CR LF pair written at once into a
// single one. Written chunk by chunk, a chunk ending in a CR and the next beginning with an LF make two;
// a batch must match. (A CR LF line end of a source is one character, whose echo is one LF.) Changed in
// place: the text may be tens of megabytes.
void AsWrittenCharByChar(wxString& text)
{
    if (text.find(wxS('\r')) != wxString::npos)
        text.Replace(wxS("\r"), wxS("\n"));
}

// What a command did to the history goes again unless the command is done, also when an allocation
// fails on the way: the entries it inserted, or the whole history it replaced; a history that was empty
// gives back the room it took as well.
class HistoryTakeBack
{
public:
    explicit HistoryTakeBack(History& history) : m_history(history), m_before(history.size()) {}
    ~HistoryTakeBack()
    {
        if (m_open && std::uncaught_exceptions() > 0)
            TakeBack();
    }
    HistoryTakeBack(const HistoryTakeBack&) = delete;
    HistoryTakeBack& operator=(const HistoryTakeBack&) = delete;

    // wxString has no moving constructor, so the entries are swapped into place rather than copied.
    void Replace(std::vector<wxString>& entries)
    {
        m_replaced.swap(m_history);
        m_replacing = true;
        m_history.swap(entries);
    }
    void Insert(size_t index, std::vector<wxString>& entries)
    {
        const size_t added = entries.size();
        m_history.Insert(index, entries);
        m_index = index;
        m_added = added;
    }

    void TakeBack()
    {
        m_open = false;
        if (m_replacing)
            m_history.swap(m_replaced);
        else if (m_before == 0)
            m_history.clear();
        else
            m_history.Erase(m_index, m_index + m_added);
    }
    void Done() { m_open = false; }

private:
    History& m_history;
    size_t m_before;
    History m_replaced;
    bool m_replacing = false;
    size_t m_index = 0;
    size_t m_added = 0;
    bool m_open = true;
};

// Puts a whole converted text in place as if each character had been converted on its own: echoes into
// the left pane at its insertion point, chunks into the history at the same index and into the right
// pane where the chunks of the characters before it end. A source load (`replace`) takes the place of
// both panes and the history instead. Each part is let go as soon as it is in place, so that the parts
// of a big conversion are not all held twice at once. False when the command was cancelled: the panes
// and the history are then as they were before.
bool PutConvertedInPlace(QuarnelFrame& frame, ConvertedText& converted, bool replace, LongCommand& command)
{
    AsWrittenCharByChar(converted.echo);
    AsWrittenCharByChar(converted.output);
    // A pane's text goes in in parts, and is then laid out in one piece that takes some three times as
    // long and lets no question through; the progress counts it so.
    const size_t echoDone = 4 * converted.echo.length();
    const size_t total = echoDone + 4 * converted.output.length();
    const size_t historyBefore = frame.m_history.size();

    // Each pane's first part takes a while: the dialog may have to show before it.
    if (!command.Step(0, total))
        return false;
    PaneWriting left(frame.m_origText, replace);
    const size_t index = std::min(static_cast<size_t>(std::max(0L, left.Start())), historyBefore);
    if (!left.Write(converted.echo, [&](size_t written) { return command.Step(written, total); }))
    {
        left.TakeBack();
        return false;
    }
    wxString().swap(converted.echo);
    if (!command.Step(echoDone, total))
    {
        left.TakeBack();
        return false;
    }

    HistoryTakeBack history(frame.m_history);
    if (replace)
        history.Replace(converted.chunks);
    else
        history.Insert(index, converted.chunks);
    std::vector<wxString>().swap(converted.chunks);

    // An empty right pane has nothing to keep for a Cancel.
    PaneWriting right(frame.m_transText, replace && !frame.m_transText->IsEmpty(),
                      replace ? 0 : static_cast<long>(frame.m_history.Offset(index)));
    const bool rightWritten =
        right.Write(converted.output, [&](size_t written) { return command.Step(echoDone + written, total); });
    // A Cancel pressed while the right pane was laid out is taken too.
    if (!rightWritten || !command.Step(total, total))
    {
        right.TakeBack();
        // The entries before the command's are untouched by it.
        history.TakeBack();
        left.TakeBack();
        return false;
    }
    wxString().swap(converted.output);
    right.Done();
    history.Done();
    left.Done();
    return true;
}

// The character at `index` of `text` as a message names it: itself, its code point and its place,
// counted from 1.
wxString DescribeCharacter(const wxString& text, size_t index)
{
    wxString shown(text[index]);
    unsigned long code = text[index].GetValue();
    // Where wxString holds UTF-16, a character beyond U+FFFF is a pair of units.
    if (code >= 0xD800 && code < 0xDC00 && index + 1 < text.length())
    {
        const unsigned long low = text[index + 1].GetValue();
        if (low >= 0xDC00 && low < 0xE000)
        {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            shown += text[index + 1];
        }
    }
    return wxS("«") + shown + wxS("» (") + wxString::Format(wxS("U+%04lX"), code) + wxS(", позиция ")
           + wxString::Format(wxS("%lu"), static_cast<unsigned long>(index + 1)) + wxS(")");
}

void ShowUnsavableCharacter(const wxString& text, size_t index, const wxString& path)
{
    wxString message = wxS("В переводе есть символ ") + DescribeCharacter(text, index)
                       + wxS(", которого нет в кодировке Windows-1251.\nНичего не сохранено: файл \"") + ShownPath(path)
                       + wxS("\" не тронут.");
    wxMessageBox(message, wxS("Ошибочка!"), wxOK | wxCENTRE | wxICON_ERROR);
}

// A character without a byte in the code page has no code: the text it is in is not pasted at all,
// rather than pasted with a stand-in that the user might not notice.
void ShowUnpastableCharacter(const wxString& text, size_t index)
{
    wxString message = wxS("В тексте из буфера обмена есть символ ") + DescribeCharacter(text, index)
                       + wxS(", которого нет в кодировке Windows-1251.\nНичего не вставлено.");
    wxMessageBox(message, wxS("Ошибочка!"), wxOK | wxCENTRE | wxICON_ERROR);
}

// What the user is told of a conversion that would exhaust the memory, or nothing when it fits; `what`
// names the text ("Файл ..."), `notDone` what did not happen.
wxString MemoryRefusal(const ConversionSize& size, const wxString& what, const wxString& notDone)
{
    const std::uint64_t needed = BytesNeededFor(size);
    const std::uint64_t available = AvailableMemory();
    if (FitsInMemory(needed, available))
        return wxString();
    const auto megabytes = [](std::uint64_t bytes) {
        return wxString::Format(wxS("%llu"), static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20));
    };
    return what + wxS(" слишком велик: для него нужно около ") + megabytes(needed) + wxS(" МБ памяти, а свободно около ")
           + megabytes(available) + wxS(" МБ.\n") + notDone;
}

// What the user is told when the memory ran out all the same, once everything was given back: what the
// command needed by its estimate and what there is now.
wxString OutOfMemoryMessage(std::uint64_t needed, const wxString& notDone)
{
    const auto megabytes = [](std::uint64_t bytes) {
        return wxString::Format(wxS("%llu"), static_cast<unsigned long long>((bytes + (1 << 20) - 1) >> 20));
    };
    wxString message = wxS("Не хватило памяти: для этого нужно около ") + megabytes(needed) + wxS(" МБ");
    const std::uint64_t available = AvailableMemory();
    if (available != 0)
        message += wxS(", а программе доступно около ") + megabytes(available) + wxS(" МБ");
    return message + wxS(".\n") + notDone + wxS(" Всё осталось как было.");
}

// Shown once the busy pointer has gone, as the box wants the ordinary one.
void ShowMemoryRefusal(const wxString& message)
{
    wxMessageBox(message, wxS("Ошибочка!"), wxOK | wxCENTRE | wxICON_ERROR);
}

// How long a paste waits for the clipboard's owner to answer, each time it asks.
constexpr int kClipboardPatience = 3000;

// Gets the clipboard's text; false when the clipboard cannot be opened or holds no text, or when its
// owner did not answer in time (`silent` then tells so).
bool ReadClipboardText(wxString& text, bool& silent)
{
    silent = false;
    switch (AskClipboardOwnerForText(text, kClipboardPatience))
    {
    case ClipboardAnswer::Text:
        text.Replace(wxS("\r\n"), wxS("\n"));
        return true;
    case ClipboardAnswer::NoText:
        return false;
    case ClipboardAnswer::NoAnswer:
        silent = true;
        return false;
    case ClipboardAnswer::NotAsked:
        break;
    }
    wxLogNull quiet;
    wxClipboardLocker clipboard;
    if (!clipboard)
        return false;
    // Some X programs offer their text only as UTF-8; on Windows plain text is always offered with it.
    if (!wxTheClipboard->IsSupported(wxDF_TEXT) && !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return false;
    wxTextDataObject data;
    // A failed read leaves the text empty, which pastes nothing.
    wxTheClipboard->GetData(data);
    text = data.GetText();
    // Line breaks arrive as single LFs, as the Windows clipboard gives them; X passes CR LF on unchanged.
    text.Replace(wxS("\r\n"), wxS("\n"));
    return true;
}
}

void QuarnelFrame::OnLoadTable(wxCommandEvent&)
{
    wxString path;
    std::ifstream in;
    // A table that cannot be read whole leaves the one in use as it was: typing goes on as before, where
    // an emptied or half-read table would pass the user's next keys through unconverted.
    if (!AskAndOpen(this, kTableMessage, kTableWildcard, path, in))
        return;
    const bool inverse = m_inverseCheck->GetValue();
    CharTable table;
    errno = 0;
    const TableReading reading = ReadTableFile(in, m_separator, inverse, table);
    const int readError = errno;
    if (!reading.complete)
    {
        ShowFileError(path, ReadFailure(readError));
        return;
    }
    m_table.swap(table);
    m_tableLoaded = true;
    SetTitle(m_programTitle + wxS(" — ") + wxFileName(path).GetFullName());
    if (reading.trouble != TableTrouble::Works)
        ShowUselessTable(this, path, reading, inverse);
}

void QuarnelFrame::OnLoadSource(wxCommandEvent&)
{
    // Asked before the file is chosen, as the question is about the work on the screen: a save would
    // otherwise open its file dialog right after the open dialog was answered.
    if (!MayLeaveTranslation(wxS("загрузкой нового текста")))
        return;
    wxString path;
    std::ifstream in;
    if (!AskAndOpen(this, kSourceMessage, kSourceWildcard, path, in))
        return;
    // A file too big for the memory is refused before it is read, where every byte costs an entry, and
    // again once its conversion is measured, as a long code can make a small file huge.
    const wxString tooBig = wxS("Файл \"") + ShownPath(path) + wxS("\"");
    const wxString notLoaded = wxS("Ничего не загружено.");
    ConversionSize fileSize;
    fileSize.entries = ListedFileSize(path);
    wxString refusal = MemoryRefusal(fileSize, tooBig, notLoaded);
    if (!refusal.empty())
    {
        ShowMemoryRefusal(refusal);
        return;
    }
    bool complete = true;
    FileFailure failure;
    std::uint64_t needed = BytesNeededFor(fileSize);
    // Memory that runs out all the same, in the conversion or in the panes, takes everything back as
    // Cancel does; the box comes once the command's memory is given back.
    try
    {
        LongCommand command(ForLongCommand(), wxS("Загрузка исходного текста"));
        command.BeginPart(wxS("Чтение файла..."), 0, 5);
        if (!command.Step(0, 1))
            return;
        std::string bytes;
        errno = 0;
        complete = ReadAllBytes(in, bytes);
        if (!complete)
            failure = ReadFailure(errno);
        in.close();
        // Nothing can edit the prefix field while this handler runs, so one read serves every byte.
        const wxString prefix = GetPrefix();
        const ConversionSize measured = MeasureSourceBytes(bytes.data(), bytes.size(), m_tableLoaded, m_table, prefix);
        needed = BytesNeededFor(measured);
        refusal = MemoryRefusal(measured, tooBig, notLoaded);
        if (refusal.empty())
        {
            command.BeginPart(wxS("Перевод символов..."), 5, 20);
            ConvertedText converted;
            if (!ConvertSourceBytes(bytes.data(), bytes.size(), m_tableLoaded, m_table, prefix, converted,
                                    command.Steps(bytes.size())))
                return;
            std::string().swap(bytes);
            command.BeginPart(wxS("Вывод в окна..."), 20, 100);
            if (!PutConvertedInPlace(*this, converted, true, command))
                return;
        }
    }
    catch (const std::bad_alloc&)
    {
        refusal = OutOfMemoryMessage(needed, notLoaded);
    }
    if (!refusal.empty())
        ShowMemoryRefusal(refusal);
    else if (!complete)
        ShowFileError(path, failure);
}

bool QuarnelFrame::SaveTranslation()
{
    wxString path;
    // The platform's dialog asks before an existing file is replaced; a no leaves it open to choose again.
    if (!AskForFile(this, kSaveMessage, kTextWildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT, path))
        return false;
    wxString text;
    std::string narrow;
    size_t badIndex = 0;
    bool narrowed = false, saved = false;
    bool outOfMemory = false;
    FileFailure failure;
    // The text is held wide, narrowed and with its line ends at once.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(std::max(0L, m_transText->GetLastPosition())) * (sizeof(wxChar) + 3);
    try
    {
        LongCommand command(ForLongCommand(), wxS("Сохранение перевода"));
        command.BeginPart(wxS("Чтение перевода..."), 0, 10);
        if (!command.Step(0, 1))
            return false;
        text = m_transText->GetValue();
        // Everything is converted before the file is touched: a character without a byte would otherwise
        // cost the user the file's old contents for nothing.
        command.BeginPart(wxS("Перевод в кодировку Windows-1251..."), 10, 40);
        narrowed = NarrowString(text, narrow, &badIndex, command.Steps(text.length()));
        if (command.Cancelled())
            return false;
        if (narrowed)
        {
            command.BeginPart(wxS("Запись в файл..."), 40, 100);
            const std::string bytes = WithLineEnds(narrow);
            saved = ReplaceFileContents(path, bytes, command.Steps(bytes.size()), &failure);
            // A cancelled save leaves the old file as it was, and no temporary file beside it.
            if (command.Cancelled())
                return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        // The temporary file went with the writing; the old file is as it was.
        outOfMemory = true;
    }
    if (outOfMemory)
        ShowMemoryRefusal(OutOfMemoryMessage(needed, wxS("Ничего не сохранено.")));
    else if (!narrowed)
        ShowUnsavableCharacter(text, badIndex, path);
    else if (!saved)
        ShowFileError(path, failure);
    if (!narrowed || !saved)
        return false;
    // Nothing typed can have reached the pane while the save ran: the text saved is the pane's.
    m_transText->GetBuffer().Modify(false);
    return true;
}

void QuarnelFrame::OnSaveTranslation(wxCommandEvent&)
{
    SaveTranslation();
}

bool QuarnelFrame::MayLeaveTranslation(const wxString& before)
{
    // Every write into the right pane and every removal from it marks its buffer modified, a save
    // clears the mark, and a cancelled command puts back the mark it found. A new window, or one
    // whose translation was taken back to nothing, has nothing to lose.
    if (!m_transText->IsModified() || m_transText->GetLastPosition() <= 0)
        return true;
    wxMessageDialog question(this, wxS("Перевод изменён и не сохранён.\nСохранить его перед ") + before + wxS("?"),
                             wxS("Tabloom"), wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_QUESTION | wxCENTRE);
    question.SetYesNoCancelLabels(wxS("Сохранить"), wxS("Не сохранять"), wxS("Отмена"));
    switch (question.ShowModal())
    {
    case wxID_YES:
        return SaveTranslation();
    case wxID_NO:
        return true;
    default:
        // Cancel, Escape and the question's own close box.
        return false;
    }
}

void QuarnelFrame::OnPaste(wxCommandEvent&)
{
    wxString text;
    wxString refusal;
    std::uint64_t needed = 0;
    try
    {
        bool silent = false;
        if (!ReadClipboardText(text, silent))
        {
            if (silent)
                wxMessageBox(wxString::Format(wxS("Буфер обмена не ответил: программа, которой принадлежит его "
                                                  "содержимое, не отдала текст за %d с.\nНичего не вставлено."),
                                              kClipboardPatience / 1000),
                             wxS("Ошибочка!"), wxOK | wxCENTRE | wxICON_ERROR);
            return;
        }
        {
            std::string narrow;
            size_t badIndex = 0;
            if (!NarrowString(text, narrow, &badIndex))
            {
                ShowUnpastableCharacter(text, badIndex);
                return;
            }
        }
        ConversionSize length;
        length.entries = text.length();
        needed = BytesNeededFor(length);
        LongCommand command(ForLongCommand(), wxS("Вставка текста"));
        command.BeginPart(wxS("Перевод символов..."), 0, 20);
        if (!command.Step(0, text.length()))
            return;
        // Nothing can edit the prefix field while this handler runs, so one read serves every character.
        const wxString prefix = GetPrefix();
        const ConversionSize measured = MeasurePastedText(text, m_tableLoaded, m_table, prefix);
        needed = BytesNeededFor(measured);
        refusal = MemoryRefusal(measured, wxS("Текст в буфере обмена"), wxS("Ничего не вставлено."));
        if (refusal.empty())
        {
            ConvertedText converted;
            if (!ConvertPastedText(text, m_tableLoaded, m_table, prefix, converted, command.Steps(text.length())))
                return;
            command.BeginPart(wxS("Вывод в окна..."), 20, 100);
            if (!PutConvertedInPlace(*this, converted, false, command))
                return;
        }
    }
    catch (const std::bad_alloc&)
    {
        wxString().swap(text);
        refusal = OutOfMemoryMessage(needed, wxS("Ничего не вставлено."));
    }
    if (refusal.empty())
        ShowInsertionPoints({m_origText, m_transText});
    else
        ShowMemoryRefusal(refusal);
}

void QuarnelFrame::OnSelectAll(wxCommandEvent&)
{
    m_transText->SelectAll();
}

// Fonts, help, About and Exit.

namespace
{
// A font choice takes every font attribute, its size in points as the dialog offers it, never in pixels.
constexpr int kPaneFontFlags = wxTEXT_ATTR_FONT & ~wxTEXT_ATTR_FONT_PIXEL_SIZE;
static_assert(kPaneFontFlags == 0x0E00007C, "the font flags changed meaning in this wxWidgets");

wxString HelpText()
{
    return wxS(
        "1. Для чего нужна эта программа?\n"
        "Эта программа создана для быстрой конвертации из одной символьной последовательности в другую, "
        "проще говоря, для замены символов на основе данных из таблицы символьных последовательностей.\n"
        "\n"
        "2. Как её использовать?\n"
        "Всё просто - вам нужна таблица символов(см. test.tbl или test_inv.tbl). Загружаете "
        "таблицу(Файл->Загрузить таблицу), затем вводите текст в левую колонку. Если таблица создана "
        "правильно, символы, заданные в таблице, будет заменять собой вводимые. Пока таблица не "
        "загружена, программа показывает HEX-значение введённого символа.\n"
        "Чтобы сгенерировать символьную последовательность из текстового файла, сначала нужно загрузить "
        "таблицу, затем загрузить текст(Файл->Загрузить исходный текст)\n"
        "Чтобы сохранить результат работы программы, зайдите Файл->Сохранить трансляцию символов, затем "
        "укажите файл сохранения.\n"
        "\n"
        "3. Что за функция \"Добавить текст впереди\"?\n"
        "Эта функция добавляет заданный вами текст перед выходным, т.е. если у вас 4E=a и задано "
        "выводить символ '>' перед выводом, то, если вы введёте 'а', программа выдаст \">4E\". "
        "По-умолчанию, перед каждым символом вывода добавляется '0x'.\n"
        "\n"
        "4. Что за функция \"Режим \"обратной\" таблицы\"?\n"
        "Если в обычной таблице символы должны быть прописаны как hex=буква(см. test.tbl), то в "
        "\"обратной\" таблице наоборот, буква=hex(см. test_inv.tbl).\n"
        "\n"
        "5. Поддержка шрифтов?\n"
        "Чтобы сменить шрифт в левой колонке, нажмите кнопку \"Ориг. шрифт\". Для смены в правой колонке "
        "- \"Перевод. шрифт\".\n"
        "\n"
        "6. Есть важные примечания?\n"
        " - Программа не предназначена для работы с большими объёмами текста, т.е. не рекомендуется "
        "загружать огромные файлы с исходным текстом. Хотя, файлы по 5000 символов обрабатываются без "
        "проблем, не паникуйте, просто подождите, пока обработаются символы.\n"
        " - \"Режим \"обратной\" таблицы\" должен быть включён/выключен непосредственно перед загрузкой "
        "таблицы!\n"
        " - Программа заменяет только те символы, которые указаны в таблице. Те, что не указаны, будут "
        "выводиться, как обычно.\n"
        " - Таблицы не должны содержать пробелов и табуляций. Синтаксис прост:\n"
        "HEX=CHAR или CHAR=HEX\n"
        " - Файл таблицы должен быть в кодировке ANSI, потому что Windows до сих пор нормально не "
        "поддерживает Юникод.\n"
        "\n");
}
}

void QuarnelFrame::ChoosePaneFont(wxRichTextAttr& style, wxRichTextCtrl* pane)
{
    // A fresh dialog on its own defaults every time: nothing of an earlier choice is offered again.
    wxFontDialog dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxFontData& data = dialog.GetFontData();
    style.SetFont(data.GetChosenFont(), kPaneFontFlags);
    // GTK's font chooser has no colour and hands back the unset colour it was given; the Windows
    // dialog shows that as black and returns black, so it means black here too.
    const wxColour& colour = data.GetColour();
    style.SetTextColour(colour.IsOk() ? colour : *wxBLACK);
    // Only text written from now on takes the new look; what the pane holds keeps its own.
    pane->SetDefaultStyle(style);
}

void QuarnelFrame::OnOrigFont(wxCommandEvent&)
{
    ChoosePaneFont(m_origStyle, m_origText);
}

void QuarnelFrame::OnTransFont(wxCommandEvent&)
{
    ChoosePaneFont(m_transStyle, m_transText);
}

void QuarnelFrame::OnHelp(wxCommandEvent&)
{
    // A message box grows with its text, past the bottom of a small screen, its OK button with it.
    HelpDialog(this, wxS("Как пользоваться программой?"), HelpText()).ShowModal();
}

void QuarnelFrame::OnAbout(wxCommandEvent&)
{
    const wxString version =
        wxString::Format(wxS("%d.%d.%d"), TABLOOM_VERSION_MAJOR, TABLOOM_VERSION_MINOR, TABLOOM_VERSION_PATCH);
    const wxString message = wxS("Tabloom v") + version + wxS("\n\n") + wxS("Разработчики Tabloom");
    wxMessageDialog(this, message, wxS("О программе..."), wxCENTRE | wxICON_INFORMATION).ShowModal();
}

void QuarnelFrame::OnExit(wxCommandEvent&)
{
    // The close handler asks about an unsaved translation and may keep the window.
    Close(false);
}

void QuarnelFrame::OnClose(wxCloseEvent& event)
{
    // While a long command writes the panes its dialog keeps the window from the user, but the
    // system may still ask it to close; it stays until the command is done.
    if (event.CanVeto() && (m_busy || !MayLeaveTranslation(wxS("выходом"))))
    {
        event.Veto();
        return;
    }
    event.Skip();
}
