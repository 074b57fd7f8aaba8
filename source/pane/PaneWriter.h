// How the writer keeps a pane's text (the writes and removals themselves are declared in Pane.h).
#pragma once

#include <cstddef>

// The most characters one text object of a pane holds. The control measures a text object in one
// piece, with widths that wrap around past 2^21 pixels, and measures all of a paragraph's objects
// again whenever the paragraph changes; a pane's text is therefore kept as objects of at most this
// many characters, which neighbouring objects' differing invisible marks keep from being merged.
// Every edit walks a paragraph's objects a few times, in the library and here, so fewer and longer
// objects make a key quicker in a long paragraph; an edited object is measured again whole, so
// longer ones make it slower. At a megabyte, 2048 rather than 512 took a typed key's work in the
// writer from 6 to 2.6 ms.
constexpr size_t kPaneTextObjectLength = 2048;
