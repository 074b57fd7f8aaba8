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
};
