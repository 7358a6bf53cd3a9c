#include "ColumnBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace db::detail {

namespace {

#ifdef __linux__
constexpr size_t hugePage = size_t(2) << 20;
constexpr size_t mapFrom = size_t(64) << 10; // smaller blocks come from the heap
constexpr size_t mapStep = size_t(64) << 10;

// A zeroed mapping starting on a huge-page boundary, so that the system can back it with huge pages
// once it is large: a million-row column then costs a few hundred page faults instead of some
// hundred thousand.
void* mapAligned(size_t bytes)
{
    void* p = mmap(nullptr, bytes + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const uintptr_t start = (uintptr_t(p) + hugePage - 1) & ~uintptr_t(hugePage - 1);
    const size_t head = size_t(start - uintptr_t(p));
    if (head)
        munmap(p, head);
    if (hugePage - head)
        munmap(reinterpret_cast<char*>(start) + bytes, hugePage - head);
    return reinterpret_cast<void*>(start);
}
#endif

} // namespace

void ZeroBlock::grow(size_t atLeast)
{
    if (atLeast <= bytes)
        return;
#ifdef __linux__
    if (atLeast >= mapFrom) {
        const size_t step = atLeast >= hugePage ? hugePage : mapStep;
        const size_t want = (atLeast + step - 1) & ~(step - 1);
        if (!mapped) {
            void* p = mapAligned(want);
            if (bytes)
                std::memcpy(p, data, bytes);
            std::free(data);
            data = p;
        } else if (mremap(data, bytes, want, 0) == MAP_FAILED) {
            // No room to grow where it is: its pages move to a new place, nothing is copied.
            void* q = mapAligned(want);
            if (mremap(data, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, q) == MAP_FAILED) {
                std::memcpy(q, data, bytes);
                munmap(data, bytes);
            }
            data = q;
        }
        // Huge pages only for blocks that fill them: a smaller one would take a whole page.
        if (want >= hugePage)
            madvise(data, want, MADV_HUGEPAGE);
        bytes = want;
        mapped = true;
        return;
    }
#endif
    void* p = std::realloc(data, atLeast);
    if (!p)
        throw std::bad_alloc();
    std::memset(static_cast<char*>(p) + bytes, 0, atLeast - bytes);
    data = p;
    bytes = atLeast;
}

void ZeroBlock::release()
{
#ifdef __linux__
    if (mapped) {
        munmap(data, bytes);
        *this = {};
        return;
    }
#endif
    std::free(data);
    *this = {};
}

} // namespace db::detail
