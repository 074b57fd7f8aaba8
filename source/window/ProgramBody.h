// The main window: its controls, menus, command ids, event table and all of the program's state.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "History.h"

class wxGenericProgressDialog;
struct LongCommandFrame;

enum
{
    ID_LOAD_TABLE = 7486,
    ID_LOAD_SOURCE,
    ID_SAVE_TRANSLATION,
    ID_ORIG_FONT,
    ID_TRANS_FONT,
    ID_CLEAR_HISTORY,
    ID_HELP,
    ID_ABOUT,
    ID_EXIT,
    ID_SELECT_ALL,
    ID_PASTE
};

class QuarnelFrame : public wxFrame
{
public:
    QuarnelFrame(const wxString& title, const wxPoint& pos, const wxSize& size, long style);

    wxString GetPrefix() const;
    void EraseHistory(int first, int second);
    // The File menu's commands, and closing the window, which asks before unsaved work is lost.
    void OnLoadTable(wxCommandEvent& event);
    void OnLoadSource(wxCommandEvent& event);
    void OnSaveTranslation(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    wxPanel* m_mainPanel;
    wxPanel* m_panesPanel;
    wxRichTextCtrl* m_origText;
    wxRichTextCtrl* m_transText;
    wxPanel* m_optionsPanel;
    wxStaticText* m_prefixLabel;
    wxTextCtrl* m_prefixText;
    wxCheckBox* m_inverseCheck;
    wxMenuBar* m_menuBar;
    wxMenu* m_fileMenu;
    wxMenu* m_helpMenu;
    wxMenu* m_editMenu;
    wxBoxSizer* m_topSizer;
    wxButton* m_origFontButton;
    wxButton* m_transFontButton;
    wxButton* m_clearButton;
    // What the strip's buttons do.
    void OnClearHistory(wxCommandEvent& event);
    void OnOrigFont(wxCommandEvent& event);
    void OnTransFont(wxCommandEvent& event);

    wxRichTextAttr m_origStyle;
    wxRichTextAttr m_transStyle;
    bool m_tableLoaded;
    std::string m_separator;
    wxString m_defaultPrefix;
    // The window's title before any table: a loaded table's file name is added to it.
    wxString m_programTitle;
    std::map<std::string, std::string> m_table;
    History m_history;
    wxRichTextRange m_mirrorRange;

    // True while a long command (load, paste, save) runs: its progress dialog lets events through, and
    // then no typed key may be converted and no idle pass may touch the panes.
    bool m_busy;
    // How many milliseconds a long command runs before its progress dialog shows, and how many units of
    // work (bytes, characters) go between two looks at the dialog.
    long m_progressDelay;
    size_t m_progressStep;
    // The Edit and Help menus' commands, and the idle pass, which mirrors the left pane's selection
    // in the right pane.
    void OnPaste(wxCommandEvent& event);
    void OnSelectAll(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    // Called at every step the shown dialog has taken, after its Update: the tests answer the dialog
    // there, in the middle of the command, as a user would.
    std::function<void(wxGenericProgressDialog&)> m_progressWatch;


private:
    // The window's parts, made in this order by the constructor: the two panes, the strip below them
    // (the prefix field, the inverse table's check box, the font and clearing buttons), the menus.
    void MakePanes();
    void MakeStrip();
    void MakeMenus();
    void FitWidthToStrip();

    // What a long command works with of this window.
    LongCommandFrame ForLongCommand();

    // Typing, history and mirroring.
    void MirrorSelection();

    // What the mirror was last worked out from, so that an idle pass with nothing changed costs
    // nothing: the left pane's selection, the history's size and the left pane's end. A change of the
    // left pane's text is told by its buffer's modified flag, which every write and removal sets and
    // the mirror clears.
    wxRichTextRange m_mirroredSelection = wxRichTextRange(-2, -2);
    size_t m_mirroredEntries = 0;
    long m_mirroredEnd = -1;
    // Whether the history had one entry per character of the left pane then.
    bool m_mirrorFits = false;
    // The right pane's selection as the pane reported it once the mirror was applied; anything else
    // there (a click, select all) is replaced again.
    wxRichTextRange m_appliedSelection = wxRichTextRange(-2, -2);

    // Files and clipboard.
    // Asks for a file and saves the translation there; true only when every byte was written.
    bool SaveTranslation();
    // Whether the command about to take the translation away (`before` says which, as in "перед
    // выходом") may go on: a changed translation is first offered for saving.
    bool MayLeaveTranslation(const wxString& before);

    // Fonts and help.
    void ChoosePaneFont(wxRichTextAttr& style, wxRichTextCtrl* pane);

    wxDECLARE_EVENT_TABLE();
};
