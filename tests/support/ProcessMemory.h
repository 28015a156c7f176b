#pragma once

#include <cstddef>
#include <string>

// A figure of /proc/self/status in bytes: VmRSS is the resident memory now,
// VmHWM its peak since the last resetPeakMemory().
size_t memoryStatus(const std::string& field);

// Starts a new peak for VmHWM.
void resetPeakMemory();
