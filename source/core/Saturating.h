// Sums and products of sizes that stop at the largest number instead of wrapping round: a size that
// large is refused anyway, where a wrapped one would pass as small.
#pragma once

#include <cstdint>

inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

inline std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b)
{
    return (b != 0 && a > UINT64_MAX / b) ? UINT64_MAX : a * b;
}
