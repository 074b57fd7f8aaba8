// The main window's fixed measures, shared by the window and its tests.
#pragma once

// In device-independent pixels (96 to the inch). The window turns them into the screen's pixels with
// FromDIP, so that at 150 % or 200 % it keeps its proportions and its texts still fit; wxGTK's pixels
// are independent already and GTK scales them itself.
namespace WindowMeasures
{
constexpr int kMinWidth = 800;
constexpr int kMinHeight = 500;
constexpr int kStripHeight = 80;
constexpr int kFontButtonWidth = 100;
constexpr int kPrefixWidth = 80;
// Around the outer panel, around each pane, and around the strip's controls.
constexpr int kFrameBorder = 1;
constexpr int kPaneBorder = 2;
constexpr int kStripBorder = 10;
}
