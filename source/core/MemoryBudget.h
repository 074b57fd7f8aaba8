// How much memory a conversion takes once it is in the panes and the history, and whether the system
// has that much to give: a load or paste that would exhaust the memory is refused before it starts,
// because running out halfway ends the program and takes whatever the panes held with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Translation.h"

// Peak bytes a conversion of this size takes: each history entry with its left-pane character, and each
// right-pane character with its measurements and the copies made on the way.
std::uint64_t BytesNeededFor(const ConversionSize& size);

// Bytes the system can give the program now; 0 when it cannot tell. Free memory is not all: a process
// limited in its address space or by its control group runs out long before the machine does.
std::uint64_t AvailableMemory();

// What Linux tells of the memory, as the texts of its files, for AvailableOnLinux.
struct LinuxMemoryFacts
{
    std::string meminfo;                  // /proc/meminfo
    std::string status;                   // /proc/self/status
    std::uint64_t addressSpaceLimit = 0;  // the soft RLIMIT_AS; 0 when there is none
    // Each control group from the process's own up to the root: its limit and its use, either as
    // cgroup v2 gives them (memory.max, "max" for none; memory.current) or as v1 does
    // (memory.limit_in_bytes; memory.usage_in_bytes).
    struct Cgroup
    {
        std::string limit;
        std::string usage;
    };
    std::vector<Cgroup> cgroups;
};

// The smallest of what the facts leave: the free memory (MemAvailable), two thirds of the address space
// left under the limit (the limit less VmSize), and each control group's limit less its use. 0 when none
// is known.
std::uint64_t AvailableOnLinux(const LinuxMemoryFacts& facts);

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
