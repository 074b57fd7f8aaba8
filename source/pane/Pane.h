// The panes as the rest of the program sees them, and the one header it includes from this part: a
// pane is made here, every write into it and every removal from it goes through here, and so does
// the checkpoint that a cancelled command takes a pane back to. The window keeps a pane as the
// rich-text control it is; what makes it quick for long texts stays inside this part.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>

#include <wx/font.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/window.h>

#include "PaneWriting.h"

class RichTextPane;

// A pane in `parent`, showing `font`. The user never edits a pane; every character in it is written
// by the program.
wxRichTextCtrl* CreatePane(wxWindow* parent, const wxFont& font);

// The pane that `control` is. Every control handed to this part is one CreatePane made: any other
// stops the program here, with a message, rather than being written the library's slow way.
RichTextPane& PaneOf(wxRichTextCtrl* control);

// Inserts `text` at the pane's insertion point and leaves the insertion point after it, exactly as
// wxRichTextCtrl::WriteText does, but as one batch: the pane is frozen and keeps no undo record.
// A long text goes to the control in parts; `carryOn`, when given, is asked after each part but the
// last with the characters written so far, and false stops the write there (the function then
// returns false, with those characters in the pane). An exception from the control or from `carryOn`
// (memory running out) leaves the pane frozen once more, with what was written so far.
bool WriteToPane(wxRichTextCtrl* pane, const wxString& text,
                 const std::function<bool(size_t written)>& carryOn = {});

// Removes the characters at positions from to to-1, as wxRichTextCtrl::Remove does.
void RemoveFromPane(wxRichTextCtrl* pane, long from, long to);

// Puts the pane's insertion point at `position`, where the next WriteToPane writes, leaving its
// selection and its default style alone (SetInsertionPoint drops the one and changes the other).
void SetWritePosition(wxRichTextCtrl* pane, long position);

// Scrolls each pane to its insertion point where that is out of view, and leaves it alone where it
// shows: after a key or a paste, what was just written stays in sight. Cheap enough for every key.
void ShowInsertionPoints(std::initializer_list<wxRichTextCtrl*> panes);

// While a long command writes into the panes, its progress dialog lets events through: the
// control's idle work (laying out, placing the caret) and its layout on a new size would then work
// on text half written. Held, the pane leaves its idle work, and a frozen one its new size until
// it is released.
void HoldPaneIdleWork(wxRichTextCtrl* pane, bool hold);
