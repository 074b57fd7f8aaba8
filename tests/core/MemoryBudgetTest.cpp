// Tests of the memory budget of a conversion: what a size costs, where the line between fitting and
// being refused lies, and the system's figure with and without an override.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#ifdef __UNIX__
#include <unistd.h>
#endif

#include "MemoryBudget.h"

namespace
{
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ConversionSize Size(std::uint64_t entries, std::uint64_t outputLength)
{
    ConversionSize size;
    size.entries = entries;
    size.outputLength = outputLength;
    return size;
}
}

// Each entry and each right-pane character costs something, the costs add up, and sizes too big for
// any memory come out as the largest figure instead of wrapping around to a small one.
TEST(BytesNeededFor, GrowsWithEntriesAndOutputAndSaturates)
{
    EXPECT_EQ(BytesNeededFor(Size(0, 0)), 0u);
    const std::uint64_t entry = BytesNeededFor(Size(1, 0));
    const std::uint64_t character = BytesNeededFor(Size(0, 1));
    EXPECT_GT(entry, 0u);
    EXPECT_GT(character, 0u);
    EXPECT_EQ(BytesNeededFor(Size(1000, 3000)), 1000 * entry + 3000 * character);

    const struct
    {
        const char* name;
        ConversionSize size;
    } huge[] = {
        { "entries beyond counting", Size(kMax, 0) },
        { "output beyond counting", Size(0, kMax) },
        { "entries whose cost wraps around", Size(kMax / entry + 1, 0) },
        { "output whose cost wraps around", Size(0, kMax / character + 1) },
        { "two halves that wrap around together", Size(kMax / 2 / entry + 1, kMax / 2 / character + 1) },
    };
    for (const auto& c : huge)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BytesNeededFor(c.size), kMax);
    }
}

// Three quarters of what is available may be used; an unknown figure (0) refuses nothing.
TEST(FitsInMemory, AllowsThreeQuartersOfWhatIsAvailable)
{
    const std::uint64_t gib = std::uint64_t(1) << 30;
    const struct
    {
        std::uint64_t needed;
        std::uint64_t available;
        bool fits;
    } cases[] = {
        { 0, 4 * gib, true },
        { 3 * gib, 4 * gib, true },
        { 3 * gib + 1, 4 * gib, false },
        { kMax, 4 * gib, false },
        { 0, 3, true },
        { 1, 3, false },
        { kMax, 0, true },
        { 1, 0, true },
        { kMax / 4 * 3, kMax, true },
        { kMax / 4 * 3 + 1, kMax, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.needed << " bytes needed, " << c.available << " available");
        EXPECT_EQ(FitsInMemory(c.needed, c.available), c.fits);
    }
}

TEST(AvailableMemory, IsTheSystemsFigureUnlessOverridden)
{
    // More than any machine here has, so that the system's figure cannot be taken for it.
    const std::uint64_t overridden = std::uint64_t(1) << 60;
    {
        AvailableMemoryOverride outer(overridden);
        EXPECT_EQ(AvailableMemory(), overridden);
        {
            AvailableMemoryOverride inner(0);
            EXPECT_EQ(AvailableMemory(), 0u);
        }
        EXPECT_EQ(AvailableMemory(), overridden);
    }
#ifdef __UNIX__
    // Without an override the figure is the system's: known, and no more than the machine has.
    const std::uint64_t physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_GT(AvailableMemory(), 0u);
    EXPECT_LE(AvailableMemory(), physical);
#endif
}
