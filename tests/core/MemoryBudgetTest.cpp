// Tests of the memory budget of a conversion: what a size costs, where the line between fitting and
// being refused lies, and the system's figure with and without an override.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#if defined(__unix__)
#include <sys/resource.h>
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
#if defined(__unix__)
    // Without an override the figure is the system's: known, and no more than the machine has.
    const std::uint64_t physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    EXPECT_GT(AvailableMemory(), 0u);
    EXPECT_LE(AvailableMemory(), physical);
#endif
}

// The figure from Linux's own texts: the least of the free memory, the address space left under the
// process's limit and each control group's room, whichever of them the texts tell.
TEST(AvailableOnLinux, IsTheLeastOfFreeMemoryAddressSpaceAndControlGroups)
{
    const std::uint64_t mib = std::uint64_t(1) << 20;
    const std::string meminfo = "MemTotal:       24678064 kB\nMemFree:         1000000 kB\n"
                                "MemAvailable:    8388608 kB\nBuffers:           12345 kB\n";
    // 8 GiB free; the process has 600 MiB of address space.
    const std::string status = "Name:\ttabloom\nVmPeak:\t  900000 kB\nVmSize:\t  614400 kB\nVmRSS:\t  100000 kB\n";
    using Cgroups = std::vector<LinuxMemoryFacts::Cgroup>;
    const struct
    {
        const char* name;
        std::string meminfo;
        std::string status;
        std::uint64_t addressSpaceLimit;
        Cgroups cgroups;
        std::uint64_t available;
    } cases[] = {
        { "free memory alone", meminfo, status, 0, {}, 8192 * mib },
        { "an address-space limit far above", meminfo, status, std::uint64_t(64) << 30, {}, 8192 * mib },
        { "an address-space limit of 2500 MB", meminfo, status, 2500000000u, {},
          (2500000000u - 600 * mib) / 3 * 2 },
        { "an address-space limit already reached", meminfo, status, 600 * mib, {}, 1 },
        { "an address-space limit below the size", meminfo, status, 500 * mib, {}, 1 },
        { "an address-space limit, the size untold", meminfo, "Name:\tx\n", 1200 * mib, {}, 800 * mib },
        { "cgroup v2 without a limit", meminfo, status, 0, { { "max\n", "123456789\n" } }, 8192 * mib },
        { "cgroup v2 with a limit", meminfo, status, 0, { { "2147483648\n", "1073741824\n" } }, 1024 * mib },
        { "cgroup v2 over its limit", meminfo, status, 0, { { "1073741824\n", "1073745920\n" } }, 1 },
        { "a parent group with the lower room", meminfo, status, 0,
          { { "max\n", "500000000\n" }, { "4294967296\n", "3221225472\n" }, { "max\n", "9999999999\n" } },
          1024 * mib },
        { "cgroup v1 without a limit", meminfo, status, 0, { { "9223372036854771712\n", "3895988224\n" } },
          8192 * mib },
        { "cgroup v1 with a limit", meminfo, status, 0, { { "3221225472\n", "1073741824\n" } }, 2048 * mib },
        { "all three, the group the least", meminfo, status, 4000 * mib, { { "1572864000\n", "524288000\n" } },
          1000 * mib },
        { "all three, the address space the least", meminfo, status, 1200 * mib,
          { { "1572864000\n", "524288000\n" } }, 400 * mib },
        { "no free memory told, only a limit", "MemTotal: 100 kB\n", status, 1200 * mib, {}, 400 * mib },
        { "a limit's use untold", meminfo, status, 0, { { "2147483648\n", "" } }, 2048 * mib },
        { "nothing told", "", "", 0, {}, 0 },
        { "unreadable figures", "MemAvailable: lots\n", status, 0, { { "", "" } }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LinuxMemoryFacts facts;
        facts.meminfo = c.meminfo;
        facts.status = c.status;
        facts.addressSpaceLimit = c.addressSpaceLimit;
        facts.cgroups = c.cgroups;
        EXPECT_EQ(AvailableOnLinux(facts), c.available);
    }
}

#if defined(__linux__)
// The program's own figure follows its own address-space limit: lowered, the figure falls to what the
// limit leaves; given back, it is what it was.
TEST(AvailableMemory, FollowsTheProcessesAddressSpaceLimit)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    const std::uint64_t before = AvailableMemory();
    ASSERT_GT(before, 0u);
    std::ifstream statusFile("/proc/self/status");
    const std::string status((std::istreambuf_iterator<char>(statusFile)), std::istreambuf_iterator<char>());
    const size_t at = status.find("VmSize:");
    ASSERT_NE(at, std::string::npos);
    const std::uint64_t size = std::stoull(status.substr(at + 7)) * 1024;
    const std::uint64_t room = std::uint64_t(256) << 20;
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(size + room);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const std::uint64_t limited = AvailableMemory();
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    // Two thirds of the room count; the process may have grown a little between the two looks at its size.
    EXPECT_LE(limited, room / 3 * 2);
    EXPECT_GT(limited, room / 2);
    EXPECT_GT(before, room);
}
#endif
