#pragma once

// Memory of the benchmark process, from the kernel's own figures.

#include <QByteArray>
#include <QFile>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace bench {

// A figure of /proc/self/status ("VmRSS:", "VmHWM:") in MB; 0 when it cannot be read.
inline double memoryMB(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Starts the peak resident set afresh. Freed heap goes back to the system first, so the peak
// starts from what is really in use.
inline void resetPeakMemory()
{
    malloc_trim(0);
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd >= 0) {
        benchmark::DoNotOptimize(::write(fd, "5", 1));
        ::close(fd);
    }
}

} // namespace bench
