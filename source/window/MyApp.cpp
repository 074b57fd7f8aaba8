// Start-up of the program and the application-wide filter that turns typed characters into translation.
#include "MyApp.h"

#include <algorithm>
#include <memory>
#include <string>

#include <wx/accel.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/translation.h>

#include "NarrowText.h"
#include "Pane.h"
#include "Platform.h"
#include "ProgramBody.h"
#include "Translation.h"

namespace
{
// Takes back the character before the left pane's insertion point and its chunk in the right pane.
void TakeBackCharacter(QuarnelFrame& frame)
{
    if (!IsMouseInWindow(frame.m_origText))
        return;
    if (frame.m_history.empty())
        return;
    const long c = frame.m_origText->GetCaretPosition();
    if (c < 0)
        return;
    if (frame.m_origText->HasSelection())
        return;
    // Once the history no longer holds one entry per character, the character has no chunk to
    // find; removing anything then would only tear the panes further apart.
    if (static_cast<size_t>(c) >= frame.m_history.size())
        return;

    const long offset = static_cast<long>(ChunkOffset(frame.m_history, static_cast<size_t>(c)));
    const long length = static_cast<long>(frame.m_history[c].length());
    RemoveFromPane(frame.m_origText, c, c + 1);
    RemoveFromPane(frame.m_transText, offset, offset + length);
    frame.EraseHistory(static_cast<int>(c), static_cast<int>(c) + 1);
    ShowInsertionPoints({frame.m_origText, frame.m_transText});
}

// Writes the characters of `keyBytes` at the left pane's insertion point and their chunks where the
// chunks of the characters before them end, wherever the right pane's own insertion point is.
void TranslateKeys(QuarnelFrame& frame, const std::string& keyBytes)
{
    // Where the characters go, as WriteToPane finds it: a selection that takes in the final paragraph
    // end leaves the insertion point past the text.
    const long insertion = std::min(frame.m_origText->GetInsertionPoint(), frame.m_origText->GetLastPosition());
    const size_t index = std::min(static_cast<size_t>(std::max(0L, insertion)), frame.m_history.size());
    WriteToPane(frame.m_origText, WidenString(keyBytes));
    const wxString prefix = frame.GetPrefix();
    wxString chunks;
    for (size_t i = 0; i < keyBytes.size(); ++i)
    {
        const wxString chunk =
            OutputChunk(frame.m_tableLoaded, frame.m_table, keyBytes[i], WidenByte(keyBytes[i]), prefix);
        frame.m_history.Insert(index + i, chunk);
        chunks += chunk;
    }
    SetWritePosition(frame.m_transText, static_cast<long>(frame.m_history.Offset(index)));
    WriteToPane(frame.m_transText, chunks);
    ShowInsertionPoints({frame.m_origText, frame.m_transText});
}

// How long typed keys wait for the next one before they are written: well under a frame of the
// screen, well over the gaps between the keys of a burst.
constexpr int kTypingPauseMs = 5;

// The command of the enabled menu item whose accelerator the key press is, or wxID_NONE.
int MenuCommandOfKey(const wxMenuBar& menuBar, const wxKeyEvent& key)
{
    static_assert(int(wxACCEL_ALT) == int(wxMOD_ALT) && int(wxACCEL_CTRL) == int(wxMOD_CONTROL)
                      && int(wxACCEL_SHIFT) == int(wxMOD_SHIFT),
                  "accelerator flags and key modifiers differ in this wxWidgets");
    const int modifiers = key.GetModifiers() & (wxMOD_ALT | wxMOD_CONTROL | wxMOD_SHIFT);
    for (size_t menu = 0; menu < menuBar.GetMenuCount(); ++menu)
    {
        for (auto node = menuBar.GetMenu(menu)->GetMenuItems().GetFirst(); node; node = node->GetNext())
        {
            const wxMenuItem* item = node->GetData();
            const std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            if (accel && item->IsEnabled() && accel->GetKeyCode() == key.GetKeyCode()
                && (accel->GetFlags() & (wxACCEL_ALT | wxACCEL_CTRL | wxACCEL_SHIFT)) == modifiers)
                return item->GetId();
        }
    }
    return wxID_NONE;
}

bool IsKeyEvent(wxEventType type)
{
    return type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR || type == wxEVT_CHAR_HOOK;
}

bool BelongsTo(const wxObject* object, const QuarnelFrame& frame)
{
    const auto* window = wxDynamicCast(object, wxWindow);
    return window && wxGetTopLevelParent(const_cast<wxWindow*>(window)) == &frame;
}

// The strip's controls that a typed Space or Return would press.
bool IsPressableControl(const wxObject* object, const QuarnelFrame& frame)
{
    return object && (object == frame.m_origFontButton || object == frame.m_transFontButton
                      || object == frame.m_clearButton || object == frame.m_inverseCheck);
}
}

void UseRussianLibraryTexts()
{
    // wxLocale would load the catalogue too, but it sets the C locale, and with it the conversions
    // and the number formats of the whole process.
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLANGUAGE_RUSSIAN);
    translations->AddStdCatalog();
    wxTranslations::Set(translations);
}

MyApp::MyApp() : m_frame(nullptr), m_typingPause(this)
{
    Bind(wxEVT_TIMER, &MyApp::OnTypingPause, this, m_typingPause.GetId());
}

bool MyApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    UseRussianLibraryTexts();

    m_frame = new QuarnelFrame(wxS("Tabloom"), wxDefaultPosition, wxSize(800, 500),
                               wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL);
    const wxIcon icon = LoadResourceIcon(wxGetTranslation(wxS("IDI_ICON1")));
    if (icon.IsOk())
        m_frame->SetIcon(icon);
    m_frame->Show(true);
    return true;
}

int MyApp::FilterEvent(wxEvent& event)
{
    // Every event goes on to its window, except a key that runs a menu command and a key converted into
    // the panes.
    const wxEventType type = event.GetEventType();
    if (!m_frame || m_frame->IsBeingDeleted() || IsScheduledForDestruction(m_frame))
        return Event_Skip;
    if (!m_typedAhead.empty() && !MayPassTypedKeys(event))
        WriteTypedKeys();
    // While a long command runs, its progress dialog lets events through with the panes half written:
    // no key is converted then, and none reaches the window's own controls. The dialog's own keys
    // (Escape, its Cancel button's) go on to it.
    if (m_frame->m_busy && IsKeyEvent(type))
        return BelongsTo(event.GetEventObject(), *m_frame) ? Event_Processed : Event_Skip;
    if (type == wxEVT_BUTTON || type == wxEVT_CHECKBOX)
    {
        ReturnFocusAfterClick(static_cast<const wxCommandEvent&>(event));
        return Event_Skip;
    }
    if (type == wxEVT_KEY_DOWN)
    {
        NoteKeyDown(static_cast<const wxKeyEvent&>(event));
        if (RunMenuShortcut(event))
            return Event_Processed;
    }
    if (type != wxEVT_CHAR && !IsCharacterWithoutCharEvent(event))
        return Event_Skip;
    const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
    const bool backspace = key.GetKeyCode() == 8;
    // Arrows, Home, End, Page Up and Down, Insert, the function keys: wx sends their character events
    // wherever the focused window leaves them alone, but they stand for no character.
    if (!backspace && !KeyCodeHasCharacter(key.GetKeyCode()))
        return Event_Skip;
    if (!IsMouseInWindow(m_frame->m_origText))
        return Event_Skip;
    if (backspace)
        TakeBackCharacter(*m_frame);
    // A character the code page has no byte for has no code either; it is left out, as a key without
    // a character is, rather than converted as some other byte.
    else if (KeyHasCodePageByte(key.GetKeyCode(), key.GetUnicodeKey()))
    {
        // A key close behind the one before is one of a burst, and waits for the burst's pause; a
        // key on its own (and a key the program made itself, with no time from the system) is
        // written at once.
        const long time = key.GetTimestamp();
        const bool inBurst = !m_typedAhead.empty() || (time != 0 && time - m_lastKeyTime < kTypingPauseMs);
        m_lastKeyTime = time;
        m_typedAhead += KeyByteOfKey(key.GetKeyCode(), key.GetUnicodeKey());
        if (inBurst && time != 0)
            m_typingPause.StartOnce(kTypingPauseMs);
        else
            WriteTypedKeys();
    }
    // A key over the left pane is the panes' alone: the focused control, the prefix field perhaps, must
    // not type or delete it too. wxGTK then stops the entry's insertion of the input method's text and
    // the entry's own Backspace; wxMSW keeps WM_CHAR from the control.
    return Event_Processed;
}

void MyApp::WriteTypedKeys()
{
    m_typingPause.Stop();
    if (m_typedAhead.empty())
        return;
    // Taken first: writing sends events of its own, which must not write the same keys again.
    std::string keys;
    keys.swap(m_typedAhead);
    if (m_frame && !m_frame->IsBeingDeleted())
        TranslateKeys(*m_frame, keys);
}

void MyApp::OnTypingPause(wxTimerEvent&)
{
    WriteTypedKeys();
}

// What may be handled while typed keys wait: what neither reads nor changes the panes, the history,
// the table or the prefix (a repaint, the pointer's moving, the idle pass), and the next key of the
// burst. A key that is not converted may move the insertion point or go into the prefix field, a
// key with Ctrl or Alt may run a command, Backspace takes back the character before the insertion
// point: the keys typed before such a key are written first.
bool MyApp::MayPassTypedKeys(const wxEvent& event) const
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_PAINT || type == wxEVT_ERASE_BACKGROUND || type == wxEVT_NC_PAINT || type == wxEVT_IDLE
        || type == wxEVT_UPDATE_UI || type == wxEVT_MOTION || type == wxEVT_SET_CURSOR || type == wxEVT_ENTER_WINDOW
        || type == wxEVT_LEAVE_WINDOW || type == wxEVT_TIMER || type == wxEVT_KEY_UP)
        return true;
    if (type != wxEVT_KEY_DOWN && type != wxEVT_CHAR && type != wxEVT_CHAR_HOOK)
        return false;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    if ((key.GetModifiers() & (wxMOD_CONTROL | wxMOD_ALT)) != 0 || code == WXK_BACK
        || !KeyCodeHasCharacter(code))
        return false;
    return !m_frame->m_busy && IsMouseInWindow(m_frame->m_origText);
}

bool MyApp::RunMenuShortcut(wxEvent& event)
{
    // On Windows the menu's accelerators take a key press before the focused window sees it, so it
    // never becomes a character. wxGTK offers the key to the focused window first and makes a
    // character of it before the menu gets its turn (Ctrl-S typed 0x13 and saved); taking it here,
    // before either, makes both the same.
    if (!BelongsTo(event.GetEventObject(), *m_frame) || !m_frame->IsEnabled())
        return false;
    const int command = MenuCommandOfKey(*m_frame->m_menuBar, static_cast<const wxKeyEvent&>(event));
    return command != wxID_NONE && m_frame->ProcessCommand(command);
}

void MyApp::NoteKeyDown(const wxKeyEvent& key)
{
    const int code = key.GetKeyCode();
    const bool presses =
        code == WXK_SPACE || code == WXK_RETURN || code == WXK_NUMPAD_SPACE || code == WXK_NUMPAD_ENTER;
    m_keyedControl = presses ? wxDynamicCast(key.GetEventObject(), wxWindow) : nullptr;
}

void MyApp::ReturnFocusAfterClick(const wxCommandEvent& event)
{
    // A clicked button or check box would keep the focus, and the next Space or Return typed over the
    // left pane would press it again: clear both panes, open a font dialog, flip inverse mode. The focus
    // goes back where a typed key presses nothing, before the command runs, so that a dialog it opens
    // hands the focus back there too. A control pressed from the keyboard (reached with Tab) keeps it.
    // The mouse is not asked: wxGTK reports no mouse press on a check box.
    const bool fromKeyboard = m_keyedControl && event.GetEventObject() == m_keyedControl.get();
    m_keyedControl = nullptr;
    if (!fromKeyboard && IsPressableControl(event.GetEventObject(), *m_frame))
        m_frame->m_origText->SetFocus();
}
