// What a conversion costs in memory, and what the system has.
#include "MemoryBudget.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <wx/utils.h>

#ifdef __WINDOWS__
#include <wx/msw/wrapwin.h>

#include <psapi.h>
#elif defined(__linux__)
#include <sys/resource.h>
#include <sys/stat.h>
#endif

#include "Saturating.h"

namespace
{
// The peak growth of the resident memory as the benchmark's budget part measures it (wxGTK 3.2, 64-bit
// Linux): loading 1 and 10 MiB of text with chunks of 2, 4 and 18 characters gave about 168 bytes per
// entry and 24 per right-pane character, and since the history keeps its offsets in blocks, 1 and
// 10 MiB in hex mode take 258 and 2356 MB, five sixths of that. The budget's own margin is the
// quarter of the memory it leaves to the system.
// The Windows build's characters are half as wide (UTF-16) and its allocation functions its own: its
// commit charge grew by 205 and 1998 MB loading 1 and 10 MiB in hex mode under Wine (a fresh process
// each), two thirds of what the first Linux figures give.
#ifdef _WIN32
constexpr std::uint64_t kBytesPerEntry = 112;
constexpr std::uint64_t kBytesPerOutputCharacter = 16;
#else
constexpr std::uint64_t kBytesPerEntry = 140;
constexpr std::uint64_t kBytesPerOutputCharacter = 20;
#endif

// A 32-bit process runs out of address space long before a big machine runs out of memory.
constexpr std::uint64_t kAddressSpace32 = std::uint64_t(1536) << 20;

std::optional<std::uint64_t> g_availableOverride;

// The number at the start of `text` (after blanks); nothing when there is none, as for cgroup v2's "max".
std::optional<std::uint64_t> LeadingNumber(const std::string& text, size_t from = 0)
{
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    if (from >= text.size() || !std::isdigit(static_cast<unsigned char>(text[from])))
        return std::nullopt;
    std::uint64_t value = 0;
    for (; from < text.size() && std::isdigit(static_cast<unsigned char>(text[from])); ++from)
    {
        const unsigned digit = static_cast<unsigned>(text[from] - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// A "Name:   1234 kB" line of /proc/meminfo or /proc/self/status, in bytes.
std::optional<std::uint64_t> KilobyteField(const std::string& text, const char* name)
{
    const std::string key = std::string(name) + ":";
    for (size_t at = 0; at < text.size();)
    {
        const size_t end = std::min(text.find('\n', at), text.size());
        if (text.compare(at, key.size(), key) == 0)
        {
            const std::optional<std::uint64_t> kilobytes = LeadingNumber(text, at + key.size());
            if (!kilobytes)
                return std::nullopt;
            return SaturatingProduct(*kilobytes, 1024);
        }
        at = end + 1;
    }
    return std::nullopt;
}

void TakeSmaller(std::optional<std::uint64_t>& least, std::optional<std::uint64_t> figure)
{
    if (figure && (!least || *figure < *least))
        least = figure;
}

std::uint64_t LeftUnder(std::uint64_t limit, std::uint64_t used)
{
    return used >= limit ? 0 : limit - used;
}

#ifdef __linux__
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios_base::in | std::ios_base::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool IsFolder(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The process's control group and those above it, each with its limit and use. /proc/self/cgroup names
// the group from the root of its hierarchy; inside a container the mount shows the container's own group
// as the root, so a path that is not there is taken to be the mount's root.
std::vector<LinuxMemoryFacts::Cgroup> CgroupsOfThisProcess()
{
    std::vector<LinuxMemoryFacts::Cgroup> groups;
    std::istringstream lines(FileText("/proc/self/cgroup"));
    std::string line;
    while (std::getline(lines, line))
    {
        // "0::/path" for cgroup v2, "4:memory:/path" (or "4:cpu,memory:/path") for the v1 memory controller.
        const size_t first = line.find(':');
        const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        std::string mount, limitFile, usageFile;
        if (controllers.empty())
        {
            mount = "/sys/fs/cgroup";
            limitFile = "/memory.max";
            usageFile = "/memory.current";
        }
        else if (("," + controllers + ",").find(",memory,") != std::string::npos)
        {
            mount = "/sys/fs/cgroup/memory";
            limitFile = "/memory.limit_in_bytes";
            usageFile = "/memory.usage_in_bytes";
        }
        else
        {
            continue;
        }
        if (!IsFolder(mount + path))
            path.clear();
        while (!path.empty() && path.back() == '/')
            path.pop_back();
        for (;;)
        {
            const std::string folder = mount + path;
            LinuxMemoryFacts::Cgroup group{FileText(folder + limitFile), FileText(folder + usageFile)};
            if (!group.limit.empty())
                groups.push_back(group);
            if (path.empty())
                break;
            path.erase(path.rfind('/'));
        }
    }
    return groups;
}
#endif

// What the system itself says the process may still take; 0 when it cannot tell.
std::uint64_t SystemAvailableMemory()
{
#ifdef __WINDOWS__
    std::optional<std::uint64_t> least;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (GlobalMemoryStatusEx(&status))
    {
        // What may still be committed, the physical memory and the page file together, is what an
        // allocation takes; the address space left counts in a 32-bit process.
        TakeSmaller(least, status.ullAvailPageFile);
        TakeSmaller(least, status.ullAvailVirtual);
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof(job), nullptr))
    {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof(counters);
        const bool counted = GetProcessMemoryInfo(GetCurrentProcess(),
                                                  reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                                  sizeof(counters));
        const DWORD flags = job.BasicLimitInformation.LimitFlags;
        if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) && counted)
            TakeSmaller(least, LeftUnder(job.ProcessMemoryLimit, counters.PrivateUsage));
        // The job's use now is not told, only its peak, which is never less.
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY)
            TakeSmaller(least, LeftUnder(job.JobMemoryLimit, job.PeakJobMemoryUsed));
    }
    if (!least)
        return 0;
    return std::max<std::uint64_t>(*least, 1);
#elif defined(__linux__)
    LinuxMemoryFacts facts;
    facts.meminfo = FileText("/proc/meminfo");
    facts.status = FileText("/proc/self/status");
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        facts.addressSpaceLimit = static_cast<std::uint64_t>(limit.rlim_cur);
    facts.cgroups = CgroupsOfThisProcess();
    return AvailableOnLinux(facts);
#else
    const wxMemorySize free = wxGetFreeMemory();
    return free.GetValue() <= 0 ? 0 : static_cast<std::uint64_t>(free.GetValue());
#endif
}
}

std::uint64_t AvailableOnLinux(const LinuxMemoryFacts& facts)
{
    std::optional<std::uint64_t> least;
    TakeSmaller(least, KilobyteField(facts.meminfo, "MemAvailable"));
    if (facts.addressSpaceLimit != 0)
    {
        // Without the process's size the whole limit is what is known to be left at most. The address
        // space grows faster than the memory in use, which the costs above measure: the allocator takes
        // it in large aligned pieces, and a first load of 1 MiB grew it by 466 MB for 299 MB in use. So
        // two thirds of the room count.
        const std::optional<std::uint64_t> size = KilobyteField(facts.status, "VmSize");
        TakeSmaller(least, LeftUnder(facts.addressSpaceLimit, size.value_or(0)) / 3 * 2);
    }
    for (const LinuxMemoryFacts::Cgroup& group : facts.cgroups)
    {
        const std::optional<std::uint64_t> limit = LeadingNumber(group.limit);
        if (limit)
            TakeSmaller(least, LeftUnder(*limit, LeadingNumber(group.usage).value_or(0)));
    }
    if (!least)
        return 0;
    // Nothing left is still a known figure, never "cannot tell".
    return std::max<std::uint64_t>(*least, 1);
}

std::uint64_t BytesNeededFor(const ConversionSize& size)
{
    const std::uint64_t entries = SaturatingProduct(size.entries, kBytesPerEntry);
    const std::uint64_t output = SaturatingProduct(size.outputLength, kBytesPerOutputCharacter);
    return SaturatingAdd(entries, output);
}

std::uint64_t AvailableMemory()
{
    if (g_availableOverride)
        return *g_availableOverride;
    std::uint64_t available = SystemAvailableMemory();
    if (available == 0)
        return 0;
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
