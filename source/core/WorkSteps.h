// How a long job of the display-free code lets its caller show how far it is and stop it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>

struct WorkSteps
{
    // Units of work (bytes, characters) between two questions; 0 asks none.
    size_t every = 0;
    // Asked with the units done so far; false stops the job.
    std::function<bool(size_t done)> carryOn;

    // Where the step that starts at `at` ends, within a job of `count` units.
    size_t StepEnd(size_t at, size_t count) const
    {
        return every == 0 || !carryOn ? count : at + std::min(every, count - at);
    }

    // Whether the job goes on once `done` units of `count` are done. The end of the job is not asked
    // about: nothing is left to stop.
    bool GoOn(size_t done, size_t count) const { return done >= count || !carryOn || carryOn(done); }

    // Runs `work(from, to)` over the job's `count` units step by step; false when the work failed
    // (returned false) or the steps stopped it.
    template <typename Work>
    bool Run(size_t count, Work work) const
    {
        for (size_t at = 0; at < count;)
        {
            const size_t end = StepEnd(at, count);
            if (!work(at, end))
                return false;
            at = end;
            if (!GoOn(at, count))
                return false;
        }
        return true;
    }
};
