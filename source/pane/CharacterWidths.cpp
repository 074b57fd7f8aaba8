// Remembered widths of characters and pairs of characters per font, and text extents summed from them.
#include "CharacterWidths.h"

#include "LibraryInternals.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace
{
// Latin, Greek and Cyrillic letters, digits, punctuation and symbols that stand alone: one glyph per
// character, shaped left to right with no more than pair kerning in the fonts we know. Everything
// else (controls, tabs, combining marks, zero-width and direction marks, other scripts, surrogates)
// is measured by the device.
constexpr wchar_t kSimpleLimit = 0x2150;

bool IsSimple(wchar_t c)
{
    return (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0x2AF && c != 0xAD) || (c >= 0x370 && c <= 0x3FF) ||
           (c >= 0x400 && c <= 0x52F && !(c >= 0x483 && c <= 0x489)) || (c >= 0x1E00 && c <= 0x1FFF) ||
           (c >= 0x2010 && c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) || (c >= 0x20A0 && c <= 0x20BF) ||
           (c >= 0x2100 && c < kSimpleLimit);
}

// Kerning is trusted between two letters only: a digit, a space or a mark takes its script from its
// neighbours, so alone with one neighbour it may be shaped with another script's kerning than in a
// text.
bool IsLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7) ||
           (c >= 0x386 && c <= 0x3FF && c != 0x387) || (c >= 0x400 && c <= 0x481) || (c >= 0x48A && c <= 0x52F) ||
           (c >= 0x1E00 && c <= 0x1EFF);
}

constexpr int kUnknown = INT_MIN;
constexpr int kRefused = INT_MIN + 1;
constexpr wchar_t kDirectPairLimit = 0x80;

// How many characters and pairs one text may have measured before it is measured as a whole: a
// measure of a pair costs about as much as one of a few dozen characters, and a text of many new
// pairs is quicker measured whole while the pairs are learnt a few at a time.
constexpr int kLearningPerText = 24;

// Widths whole pixels, as text is measured on a device whose font metrics are hinted. Otherwise the
// device rounds running sums of fractions, which whole-pixel sums would not reproduce.
constexpr size_t kWholePixelRun = 1024;

struct FontWidths
{
    wxFont font;
    double scaleX = 1.0, scaleY = 1.0;
    std::type_index device = typeid(void);
    bool usable = false;
    int height = 0;
    int descent = 0;
    std::vector<int> widths = std::vector<int>(kSimpleLimit, kUnknown);
    std::vector<int> directPairs = std::vector<int>(kDirectPairLimit * kDirectPairLimit, kUnknown);
    std::unordered_map<std::uint32_t, int> pairs;

    int& Pair(wchar_t first, wchar_t second)
    {
        if (first < kDirectPairLimit && second < kDirectPairLimit)
            return directPairs[static_cast<size_t>(first) * kDirectPairLimit + static_cast<size_t>(second)];
        const auto key = static_cast<std::uint32_t>(first) << 16 | static_cast<std::uint32_t>(second);
        return pairs.try_emplace(key, kUnknown).first->second;
    }
};

std::vector<std::unique_ptr<FontWidths>>& Fonts()
{
    static std::vector<std::unique_ptr<FontWidths>> fonts;
    return fonts;
}

FontWidths& WidthsOf(wxDC& dc, const wxFont& font)
{
    double scaleX = 1.0, scaleY = 1.0;
    dc.GetUserScale(&scaleX, &scaleY);
    const std::type_index device = typeid(*dc.GetImpl());
    auto& fonts = Fonts();
    for (size_t i = 0; i < fonts.size(); ++i)
    {
        FontWidths& known = *fonts[i];
        if (known.scaleX == scaleX && known.scaleY == scaleY && known.device == device &&
            CharacterWidths::SameFont(known.font, font))
        {
            // The font asked for last is the one asked for next, nearly always.
            if (i != 0)
                std::swap(fonts[i], fonts[0]);
            return *fonts[0];
        }
    }

    // The height and descent wxRichTextPlainText::GetRangeSize gives (LibraryInternals.h, 11).
    auto widths = std::make_unique<FontWidths>();
    widths->font = font;
    widths->scaleX = scaleX;
    widths->scaleY = scaleY;
    widths->device = device;
    dc.SetFont(font);
    widths->height = dc.GetCharHeight();
    wxCoord width = 0, height = 0, descent = 0;
    dc.GetTextExtent(wxS("X"), &width, &height, &descent);
    widths->descent = static_cast<int>(descent);
    wxArrayInt run;
    if (dc.GetPartialTextExtents(wxString(wxS('0'), kWholePixelRun), run) && run.size() == kWholePixelRun &&
        run[0] > 0)
    {
        widths->usable = true;
        for (size_t i = 0; i < run.size() && widths->usable; ++i)
            widths->usable = run[i] == static_cast<int>(i + 1) * run[0];
    }
    fonts.insert(fonts.begin(), std::move(widths));
    return *fonts[0];
}

// Measures what is not known yet; counts against the text's allowance.
int WidthOf(wxDC& dc, FontWidths& widths, wchar_t c, int& allowance)
{
    int& width = widths.widths[static_cast<size_t>(c)];
    if (width == kUnknown && allowance-- > 0)
    {
        dc.SetFont(widths.font);
        wxArrayInt one;
        width = dc.GetPartialTextExtents(wxString(c), one) && one.size() == 1 && one[0] > 0 ? one[0] : kRefused;
    }
    return width;
}

int KerningOf(wxDC& dc, FontWidths& widths, wchar_t first, wchar_t second, int& allowance)
{
    int& kerning = widths.Pair(first, second);
    if (kerning == kUnknown && allowance-- > 0)
    {
        dc.SetFont(widths.font);
        const wchar_t both[] = {first, second};
        wxArrayInt two;
        kerning = kRefused;
        if (dc.GetPartialTextExtents(wxString(both, 2), two) && two.size() == 2 &&
            two[1] - two[0] == widths.widths[static_cast<size_t>(second)])
        {
            const int moved = two[0] - widths.widths[static_cast<size_t>(first)];
            if (moved == 0 || (IsLetter(first) && IsLetter(second)))
                kerning = moved;
        }
    }
    return kerning;
}
}

namespace CharacterWidths
{
bool Extents(wxDC& dc, const wxFont& font, const wxString& text, std::vector<int>& extents, int& height, int& descent)
{
    if (!font.IsOk() || text.empty())
        return false;
    FontWidths& widths = WidthsOf(dc, font);
    if (!widths.usable)
        return false;

    const size_t length = text.length();
    const wchar_t* chars = text.wc_str();
    for (size_t i = 0; i < length; ++i)
    {
        if (!IsSimple(chars[i]))
            return false;
    }

    int allowance = kLearningPerText;
    extents.resize(length);
    int x = 0;
    for (size_t i = 0; i < length; ++i)
    {
        const int width = WidthOf(dc, widths, chars[i], allowance);
        if (width < 0)
            return false;
        x += width;
        if (i + 1 < length)
        {
            if (WidthOf(dc, widths, chars[i + 1], allowance) < 0)
                return false;
            const int kerning = KerningOf(dc, widths, chars[i], chars[i + 1], allowance);
            if (kerning == kUnknown || kerning == kRefused)
                return false;
            x += kerning;
        }
        extents[i] = x;
    }
    height = widths.height;
    descent = widths.descent;
    return true;
}

void Forget()
{
    Fonts().clear();
}
}
