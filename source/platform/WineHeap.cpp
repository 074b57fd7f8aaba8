// The C allocation functions of the Windows build, which under Wine take blocks from this program's
// own size classes instead of Wine's heap.
//
// Wine's heap (checked with Wine 8.0) looks for a block of a kilobyte or more by walking its list of
// free blocks of that size or larger until one is big enough. A big text leaves tens of thousands of
// such blocks free and asks for as many again, so the walk grew with the square of the text: a 1 MiB
// load spent nine tenths of its three minutes in that one loop. Windows' own heap keeps its free
// blocks in buckets by size and has no such walk, so there the program keeps the system's heap.
//
// Every block lives in one reservation of address space, in size classes four to a doubling; a freed
// block waits in its class's list for the next request of that class, and the pages of a freed large
// block go back to the system while it waits. A pointer from outside the reservation came from the C
// runtime's own allocation (strdup and the like inside it) and goes back to it.
#ifdef _WIN32

#include <windows.h>

#include <malloc.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using MallocFunction = void* (*)(size_t);
using FreeFunction = void (*)(void*);
using ReallocFunction = void* (*)(void*, size_t);
using CallocFunction = void* (*)(size_t, size_t);
using SizeFunction = size_t (*)(void*);

struct Runtime
{
    MallocFunction malloc = nullptr;
    FreeFunction free = nullptr;
    ReallocFunction realloc = nullptr;
    CallocFunction calloc = nullptr;
    SizeFunction size = nullptr;
};

constexpr size_t kHeader = 16;  // keeps the blocks aligned as malloc's are
constexpr size_t kPage = 4096;
constexpr size_t kReservation = size_t(1) << 40;
constexpr size_t kCommitStep = size_t(1) << 22;
// Blocks of this class size and up give their pages back while they wait in their list.
constexpr size_t kReturnedFrom = size_t(1) << 20;
constexpr int kClasses = 2 + 4 * 36;
constexpr std::uint32_t kMagic = 0x54424C4Du;

struct Header
{
    std::uint32_t sizeClass;
    std::uint32_t magic;
    std::uint64_t unused;
};
static_assert(sizeof(Header) == kHeader, "the header keeps the block aligned");

struct FreeBlock
{
    FreeBlock* next;
};

enum class Mode
{
    Unknown,
    OwnClasses,
    System
};

Mode g_mode = Mode::Unknown;
Runtime g_runtime;
SRWLOCK g_lock = SRWLOCK_INIT;
char* g_base = nullptr;
char* g_top = nullptr;        // the next block is carved from here
char* g_committed = nullptr;  // pages below this are committed
FreeBlock* g_free[kClasses] = {};

// 32 and 48 bytes, then four classes to a doubling from 64: every size a multiple of 16, so that
// every block stays aligned as malloc's are; the waste is at most a fifth of a block.
size_t ClassSize(int sizeClass)
{
    if (sizeClass < 2)
        return sizeClass == 0 ? 32 : 48;
    const int doubling = (sizeClass - 2) / 4;
    const size_t base = size_t(64) << doubling;
    return base + base / 4 * static_cast<size_t>((sizeClass - 2) % 4);
}

int ClassOf(size_t total)
{
    int sizeClass = 0;
    // A walk up a handful of classes at most for the usual sizes: doublings first, then quarters.
    while (sizeClass + 4 < kClasses && ClassSize(sizeClass + 4) <= total)
        sizeClass += 4;
    while (sizeClass < kClasses && ClassSize(sizeClass) < total)
        ++sizeClass;
    return sizeClass;
}

void Decide()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    HMODULE crt = GetModuleHandleW(L"msvcrt.dll");
    if (!crt)
        crt = LoadLibraryW(L"msvcrt.dll");
    g_runtime.malloc = reinterpret_cast<MallocFunction>(reinterpret_cast<void*>(GetProcAddress(crt, "malloc")));
    g_runtime.free = reinterpret_cast<FreeFunction>(reinterpret_cast<void*>(GetProcAddress(crt, "free")));
    g_runtime.realloc = reinterpret_cast<ReallocFunction>(reinterpret_cast<void*>(GetProcAddress(crt, "realloc")));
    g_runtime.calloc = reinterpret_cast<CallocFunction>(reinterpret_cast<void*>(GetProcAddress(crt, "calloc")));
    g_runtime.size = reinterpret_cast<SizeFunction>(reinterpret_cast<void*>(GetProcAddress(crt, "_msize")));
    if (wine)
    {
        g_base = static_cast<char*>(VirtualAlloc(nullptr, kReservation, MEM_RESERVE, PAGE_NOACCESS));
        g_top = g_committed = g_base;
    }
    g_mode = wine && g_base ? Mode::OwnClasses : Mode::System;
}

inline Mode CurrentMode()
{
    if (g_mode == Mode::Unknown)
        Decide();
    return g_mode;
}

inline bool IsOwn(const void* block)
{
    const char* at = static_cast<const char*>(block);
    return g_base && at >= g_base && at < g_base + kReservation;
}

inline Header* HeaderOf(void* block)
{
    return reinterpret_cast<Header*>(static_cast<char*>(block) - kHeader);
}

size_t RoundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

// Under the lock.
void* TakeBlock(size_t size)
{
    if (size > kReservation / 2)
        return nullptr;
    const int sizeClass = ClassOf(size + kHeader);
    const size_t classSize = ClassSize(sizeClass);
    char* start = nullptr;
    if (FreeBlock* waiting = g_free[sizeClass])
    {
        g_free[sizeClass] = waiting->next;
        start = reinterpret_cast<char*>(waiting);
        if (classSize >= kReturnedFrom &&
            !VirtualAlloc(start + kPage, classSize - kPage, MEM_COMMIT, PAGE_READWRITE))
        {
            waiting->next = g_free[sizeClass];
            g_free[sizeClass] = waiting;
            return nullptr;
        }
    }
    else
    {
        // Large blocks start on a page, so that all but their first page can be given back.
        char* at = classSize >= kReturnedFrom ? g_base + RoundUp(static_cast<size_t>(g_top - g_base), kPage) : g_top;
        if (static_cast<size_t>(at - g_base) + classSize > kReservation)
            return nullptr;
        char* end = at + classSize;
        if (end > g_committed)
        {
            const size_t more = RoundUp(static_cast<size_t>(end - g_committed), kCommitStep);
            const size_t room = kReservation - static_cast<size_t>(g_committed - g_base);
            const size_t commit = more < room ? more : room;
            if (!VirtualAlloc(g_committed, commit, MEM_COMMIT, PAGE_READWRITE))
                return nullptr;
            g_committed += commit;
        }
        start = at;
        g_top = end;
    }
    auto* header = reinterpret_cast<Header*>(start);
    header->sizeClass = static_cast<std::uint32_t>(sizeClass);
    header->magic = kMagic;
    return start + kHeader;
}

// Under the lock. The block waits in its class's list, its pages back with the system if it is large.
void PutInFreeList(void* block)
{
    Header* header = HeaderOf(block);
    const int sizeClass = static_cast<int>(header->sizeClass);
    char* start = reinterpret_cast<char*>(header);
    const size_t classSize = ClassSize(sizeClass);
    if (classSize >= kReturnedFrom)
        VirtualFree(start + kPage, classSize - kPage, MEM_DECOMMIT);
    auto* waiting = reinterpret_cast<FreeBlock*>(start);
    waiting->next = g_free[sizeClass];
    g_free[sizeClass] = waiting;
}

size_t UsableSize(void* block)
{
    return ClassSize(static_cast<int>(HeaderOf(block)->sizeClass)) - kHeader;
}

class Lock
{
public:
    Lock() { AcquireSRWLockExclusive(&g_lock); }
    ~Lock() { ReleaseSRWLockExclusive(&g_lock); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
};
}

extern "C" {
void* malloc(size_t size)
{
    if (CurrentMode() == Mode::System)
        return g_runtime.malloc(size);
    void* block;
    {
        Lock lock;
        block = TakeBlock(size);
    }
    if (!block)
        errno = ENOMEM;
    return block;
}

void free(void* block)
{
    if (!block)
        return;
    if (CurrentMode() == Mode::System || !IsOwn(block))
    {
        g_runtime.free(block);
        return;
    }
    Lock lock;
    PutInFreeList(block);
}

void* calloc(size_t count, size_t size)
{
    if (CurrentMode() == Mode::System)
        return g_runtime.calloc(count, size);
    if (size != 0 && count > SIZE_MAX / size)
    {
        errno = ENOMEM;
        return nullptr;
    }
    void* block = malloc(count * size);
    if (block)
        std::memset(block, 0, count * size);
    return block;
}

void* realloc(void* block, size_t size)
{
    if (CurrentMode() == Mode::System || (block && !IsOwn(block)))
        return g_runtime.realloc(block, size);
    if (!block)
        return malloc(size);
    if (size == 0)
    {
        free(block);
        return nullptr;
    }
    const size_t usable = UsableSize(block);
    // A block keeps its place while the new size fits and does not waste most of it.
    if (size <= usable && size > usable / 2)
        return block;
    void* moved = malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, size < usable ? size : usable);
    free(block);
    return moved;
}

// The C runtime's header declares it imported from the runtime; this definition takes its place all
// the same, and nothing of the program asks the runtime's own.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
size_t _msize(void* block)
{
    if (CurrentMode() == Mode::System || !IsOwn(block))
        return g_runtime.size(block);
    return UsableSize(block);
}
#pragma GCC diagnostic pop
}

#endif
