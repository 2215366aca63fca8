#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

// Storage of the large hash tables: aligned to 2 MB and, where the system offers it, backed by
// huge pages, so that a random probe costs one cache miss and not a page-table walk as well.
// Only where the memory lives changes; the vectors hold the same values.
template <typename T>
class TableAllocator {
public:
    using value_type = T;
    static constexpr std::size_t HUGE_PAGE = 2 * 1024 * 1024;

    TableAllocator() = default;
    template <typename U>
    TableAllocator(const TableAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (bytes < HUGE_PAGE) {
            void* p = std::malloc(bytes == 0 ? 1 : bytes);
            if (p == nullptr) throw std::bad_alloc();
            return static_cast<T*>(p);
        }
        const std::size_t rounded = (bytes + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void* p = std::aligned_alloc(HUGE_PAGE, rounded);
        if (p == nullptr) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refusal leaves ordinary pages
#endif
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <typename U>
    bool operator==(const TableAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const TableAllocator<U>&) const noexcept {
        return false;
    }
};
