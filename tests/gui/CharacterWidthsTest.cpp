// Text extents summed from remembered character and pair widths are the device's own, or are refused.
#include "GuiTest.h"

#include <vector>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "CharacterWidths.h"

namespace
{
struct Case
{
    const char* name;
    const wchar_t* text;
    bool summed;  // must be answered from remembered widths once they are learnt
};

const Case kCases[] = {
    {"Russian prose", L"Привет, мир! Съешь же ещё этих мягких французских булок, да выпей чаю.", true},
    {"hex codes", L"0x610x620xFFFFFFEF0xFFFFFFFD0x0D0x0A0x200x7E", true},
    {"English with kerning pairs", L"AVATAR Tokyo WAVE, \"Yes\" LT Te Va.", true},
    {"mixed scripts", L"Мир World 12.5% — «кавычки» 'q' (x)", true},
    {"ligatures", L"office fluffy affine waffle fjord", false},
    {"a tab", L"left\tright", false},
    {"a combining mark", L"cafe\u0301 noe\u0308l", false},
    {"right to left", L"abc \u05E9\u05DC\u05D5\u05DD def", false},
    {"a direction mark", L"abc\u200Fdef", false},
};

// Whatever the sums answer must be what the device measures. Where the sums are required, a case
// marked summed must be answered after a few tries (each try may learn a few more pairs).
void Check(wxDC& dc, const wxFont& font, const std::string& where, bool sumsRequired)
{
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(where + ", " + c.name + ", " + font.GetNativeFontInfoUserDesc().utf8_string());
        const wxString text(c.text);
        std::vector<int> extents;
        int height = 0, descent = 0;
        bool answered = false;
        for (int attempt = 0; attempt < 40 && !answered; ++attempt)
            answered = CharacterWidths::Extents(dc, font, text, extents, height, descent);

        dc.SetFont(font);
        wxArrayInt expected;
        ASSERT_TRUE(dc.GetPartialTextExtents(text, expected));
        if (answered)
        {
            ASSERT_EQ(std::vector<int>(expected.begin(), expected.end()), extents);
            EXPECT_EQ(height, dc.GetCharHeight());
            wxCoord width = 0, xHeight = 0, xDescent = 0;
            dc.GetTextExtent(wxS("X"), &width, &xHeight, &xDescent);
            EXPECT_EQ(descent, xDescent);
        }
        if (sumsRequired && c.summed)
        {
            EXPECT_TRUE(answered) << "measured by the device every time";
        }
    }
}
}

TEST_F(FrameTest, SummedTextWidthsAreTheDevicesOwn)
{
    CharacterWidths::Forget();
    // The panes' own fonts must be summed wherever the text allows it: that is what makes a big load
    // quick.
    const wxFont paneFonts[] = {m_frame->m_origText->GetFont(), m_frame->m_transText->GetFont()};
    wxClientDC pane(m_frame->m_transText);
    wxBitmap bitmap(200, 50);
    wxMemoryDC memory(bitmap);
    for (const wxFont& font : paneFonts)
    {
        Check(pane, font, "pane", true);
        Check(memory, font, "bitmap", true);
    }

    // Other fonts need not be summed (a font may kern digits), nor a scaled drawing whose widths are
    // fractions of pixels, but nothing may differ from the device.
    const wxFont others[] = {
        wxFont(11, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
        wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD),
        wxFont(30, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL),
    };
    for (const wxFont& font : others)
        Check(pane, font, "pane", false);
    pane.SetUserScale(1.37, 1.37);
    for (const wxFont& font : paneFonts)
        Check(pane, font, "scaled pane", false);
}
