// How much memory a conversion takes once it is in the panes and the history, and whether the system
// has that much to give: a load or paste that would exhaust the memory is refused before it starts,
// because running out halfway ends the program and takes whatever the panes held with it.
#pragma once

#include <cstdint>
#include <optional>

#include "Translation.h"

// Peak bytes a conversion of this size takes: each history entry with its left-pane character, and each
// right-pane character with its measurements and the copies made on the way.
std::uint64_t BytesNeededFor(const ConversionSize& size);

// Bytes the system can give the program now; 0 when it cannot tell.
std::uint64_t AvailableMemory();

// False when `needed` bytes are more than three quarters of `available`, so the rest of the system keeps
// some. When the available memory is unknown (0), everything fits.
bool FitsInMemory(std::uint64_t needed, std::uint64_t available);

// While it lives, AvailableMemory() answers `bytes` whatever the system has, so that what is refused does
// not depend on the machine the tests run on.
class AvailableMemoryOverride
{
public:
    explicit AvailableMemoryOverride(std::uint64_t bytes);
    ~AvailableMemoryOverride();
    AvailableMemoryOverride(const AvailableMemoryOverride&) = delete;
    AvailableMemoryOverride& operator=(const AvailableMemoryOverride&) = delete;

private:
    std::optional<std::uint64_t> m_previous;
};
