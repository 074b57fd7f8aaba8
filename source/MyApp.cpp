// Start-up of the program and the application-wide filter that turns typed characters into translation.
#include "MyApp.h"

#include <string>

#include <wx/event.h>
#include <wx/intl.h>

#include "NarrowText.h"
#include "PaneWriter.h"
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
}

void TranslateKey(QuarnelFrame& frame, char keyByte)
{
    const std::string tableKey(1, keyByte);
    WriteToPane(frame.m_origText, WidenString(tableKey));
    // The prefix is read afresh for each copy: the history's and the pane's.
    AppendToHistory(frame.m_history,
                    OutputChunk(frame.m_tableLoaded, frame.m_table, keyByte, WidenByte(keyByte), frame.GetPrefix()));
    WriteToPane(frame.m_transText,
                OutputChunk(frame.m_tableLoaded, frame.m_table, keyByte, WidenByte(keyByte), frame.GetPrefix()));
}
}

bool MyApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;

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
    // Every event goes on to its window whatever happens here; the panes are read-only, so the
    // window inserts nothing itself.
    if ((event.GetEventType() != wxEVT_CHAR && !IsCharacterWithoutCharEvent(event)) || !m_frame)
        return Event_Skip;
    const wxKeyEvent& key = static_cast<const wxKeyEvent&>(event);
    if (key.GetKeyCode() == 8)
    {
        TakeBackCharacter(*m_frame);
        return Event_Skip;
    }
    if (!IsMouseInWindow(m_frame->m_origText))
        return Event_Skip;
    TranslateKey(*m_frame, KeyByteOfKey(key.GetKeyCode(), key.GetUnicodeKey()));
    return Event_Skip;
}
