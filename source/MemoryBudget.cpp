// What a conversion costs in memory, and what the system has.
#include "MemoryBudget.h"

#include <algorithm>

#include <wx/utils.h>

namespace
{
// Peak growth measured with wxGTK 3.2 on 64-bit Linux, loading and pasting megabytes of text in both
// modes (about 120 bytes per entry and 50 per right-pane character), rounded up by a third.
constexpr std::uint64_t kBytesPerEntry = 160;
constexpr std::uint64_t kBytesPerOutputCharacter = 64;

// A 32-bit process runs out of address space long before a big machine runs out of memory.
constexpr std::uint64_t kAddressSpace32 = std::uint64_t(1536) << 20;

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return (b != 0 && a > UINT64_MAX / b) ? UINT64_MAX : a * b;
}

std::optional<std::uint64_t> g_availableOverride;
}

std::uint64_t BytesNeededFor(const ConversionSize& size)
{
    const std::uint64_t entries = SaturatingProduct(size.entries, kBytesPerEntry);
    const std::uint64_t output = SaturatingProduct(size.outputLength, kBytesPerOutputCharacter);
    return entries > UINT64_MAX - output ? UINT64_MAX : entries + output;
}

std::uint64_t AvailableMemory()
{
    if (g_availableOverride)
        return *g_availableOverride;
    const wxMemorySize free = wxGetFreeMemory();
    if (free.GetValue() <= 0)
        return 0;
    std::uint64_t available = static_cast<std::uint64_t>(free.GetValue());
    if (sizeof(void*) < 8)
        available = std::min(available, kAddressSpace32);
    return available;
}

bool FitsInMemory(std::uint64_t needed, std::uint64_t available)
{
    return available == 0 || needed <= available / 4 * 3;
}

AvailableMemoryOverride::AvailableMemoryOverride(std::uint64_t bytes) : m_previous(g_availableOverride)
{
    g_availableOverride = bytes;
}

AvailableMemoryOverride::~AvailableMemoryOverride()
{
    g_availableOverride = m_previous;
}
