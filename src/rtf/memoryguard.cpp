#include "rtf/memoryguard.h"

#include <limits>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#else
#include <cstdlib>
#endif

namespace rtf {

namespace {

constexpr qsizetype Margin = qsizetype(32) << 20;
// A document takes about ten times its RTF in memory; growing a table by
// reallocation briefly needs a table's size again.
constexpr qsizetype PerInputByte = 8;

} // namespace

bool roomFor(qsizetype bytes)
{
    if (bytes <= 0)
        return true;
#ifdef Q_OS_UNIX
    // A mapping counts against the address-space limit and the kernel's
    // overcommit check as an allocation does, but costs no pages and, unlike
    // a malloc() that is freed at once, cannot be optimised away.
    void *p = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    ::munmap(p, size_t(bytes));
    return true;
#else
    void *volatile p = std::malloc(size_t(bytes));
    std::free(p);
    return p != nullptr;
#endif
}

qsizetype roomToGrow(qsizetype inputBytes)
{
    const qsizetype most = (std::numeric_limits<qsizetype>::max() - Margin) / PerInputByte;
    return Margin + PerInputByte * qBound(qsizetype(0), inputBytes, most);
}

} // namespace rtf
