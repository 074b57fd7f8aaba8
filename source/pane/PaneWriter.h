// The one way text enters or leaves a pane: every write, typed, pasted or loaded, and every removal
// goes through here, which keeps any amount of text quick to show and to edit.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>

#include <wx/richtext/richtextctrl.h>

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

// Scrolls each pane to its insertion point where that is out of view, and leaves it alone where it
// shows: after a key or a paste, what was just written stays in sight. Cheap enough for every key.
void ShowInsertionPoints(std::initializer_list<wxRichTextCtrl*> panes);

// The most characters one text object of a pane holds. The control measures a text object in one
// piece, with widths that wrap around past 2^21 pixels, and measures all of a paragraph's objects
// again whenever the paragraph changes; a pane's text is therefore kept as objects of at most this
// many characters, which neighbouring objects' differing invisible marks keep from being merged.
// Every edit walks a paragraph's objects a few times, in the library and here, so fewer and longer
// objects make a key quicker in a long paragraph; an edited object is measured again whole, so
// longer ones make it slower. At a megabyte, 2048 rather than 512 took a typed key's work in the
// writer from 6 to 2.6 ms.
constexpr size_t kPaneTextObjectLength = 2048;

// Puts the pane's insertion point at `position`, where the next WriteToPane writes, leaving its
// selection and its default style alone (SetInsertionPoint drops the one and changes the other).
void SetWritePosition(wxRichTextCtrl* pane, long position);
