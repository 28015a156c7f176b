#pragma once

#include <chrono>
#include <cstddef>

// What one run of one contender measured.
struct Sample {
    // From execute to the first 50 rows in hand, and to every row read.
    double firstMs = 0;
    double allMs = 0;
    size_t rows = 0;
    // Bytes of the cells' text as the driver gives it.
    size_t textBytes = 0;
    // Growth of the resident set's peak over the run, rows held at the end.
    size_t peakBytes = 0;
    // Round trips to the server: to connect, from execute to the first rows,
    // and from there to every row read.
    size_t connectTrips = 0;
    size_t firstTrips = 0;
    size_t restTrips = 0;
    // Reading in idle time: how long the event loop was held at a time, the
    // median and the longest.
    double holdMedianMs = 0;
    double holdLongestMs = 0;
};

// Round trips counted in laps, from its making on.
class TripCount {
public:
    TripCount();
    // The round trips since the last lap, or since the making.
    size_t lap();

private:
    size_t mark_;
};

class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double milliseconds() const
    {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// The peak of the process's resident set since the last reset, and a reset
// of that peak to the present size (Linux: /proc/self/status VmHWM and
// /proc/self/clear_refs).
size_t peakResidentBytes();
size_t residentBytes();
void resetPeakResident();

// Keeps a value the compiler would otherwise see as unused.
void keep(size_t value);
