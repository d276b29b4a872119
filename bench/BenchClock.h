#pragma once

#include <sys/resource.h>

// CPU time this process has used so far, user and system, in seconds.
inline double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& a_Tv) {
        return static_cast<double>(a_Tv.tv_sec) + static_cast<double>(a_Tv.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
