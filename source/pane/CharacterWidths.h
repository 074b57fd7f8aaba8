// Text widths summed from remembered widths of characters and of pairs of characters.
#pragma once

#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/string.h>

// Measuring a text asks the toolkit to shape it: on wxGTK a Pango layout per call, half a megabyte
// load's time when every character of both panes is measured once. A text in a simple script shapes
// as the sum of its characters' widths, each first character of a pair moved by the pair's kerning,
// so once a font's characters and pairs are known a text's extents are sums.
//
// Every width and every pair is taken from the device's own measure of that character or pair, and a
// pair that does anything but kern (a ligature, a mark, a change to the second character) is never
// summed; neither is a font whose widths are not whole pixels, where sums would round differently.
// Where the sums cannot be trusted the caller measures the usual way.
namespace CharacterWidths
{
// The right edge of each character of text as dc.GetPartialTextExtents gives it for font at the
// DC's scale, with the character height and descent of "X" that wxRichTextPlainText::GetRangeSize
// gives with them. False where the text must be measured by the device.
bool Extents(wxDC& dc, const wxFont& font, const wxString& text, std::vector<int>& extents, int& height,
             int& descent);

// Forgets every font's widths (the fonts a system offers or its settings may change).
void Forget();

// Whether two fonts are the same. Comparing two fonts compares their descriptions, made as text
// each time, which took most of a load's time when done for each text object; copies of one font
// share its data, and the fonts of a pane's objects are copies from the buffer's font table.
inline bool SameFont(const wxFont& a, const wxFont& b)
{
    return a.GetRefData() == b.GetRefData() || a == b;
}
}
