// The smallest program that shows the heap walk the Windows build avoids under Wine: with many free
// blocks of 2 KB in the heap, each request for 3 KB (too big for any of them) takes time in
// proportion to their number. On Windows every line prints about the same time per request.
//
// Usage: heap_walk [largest count]; prints one line per count of free blocks.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv)
{
    const size_t largest = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64000;
    const HANDLE heap = GetProcessHeap();
    for (size_t count = largest / 8; count <= largest; count *= 2)
    {
        // Blocks of 2 KB side by side, every other one freed: the freed ones cannot merge.
        std::vector<void*> blocks(count * 2);
        for (void*& block : blocks)
            block = HeapAlloc(heap, 0, 2048);
        for (size_t i = 0; i < blocks.size(); i += 2)
            HeapFree(heap, 0, blocks[i]);

        const size_t requests = 2000;
        std::vector<void*> bigger(requests);
        const auto start = std::chrono::steady_clock::now();
        for (void*& block : bigger)
            block = HeapAlloc(heap, 0, 3072);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%zu free blocks of 2 KB: %.2f us per request for 3 KB\n", count, seconds / requests * 1e6);

        for (void* block : bigger)
            HeapFree(heap, 0, block);
        for (size_t i = 1; i < blocks.size(); i += 2)
            HeapFree(heap, 0, blocks[i]);
    }
    return 0;
}
