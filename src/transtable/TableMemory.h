#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>

#include "platform/Platform.h"

// Storage of the large hash tables: aligned to 2 MB and, where the system offers it, backed by
// huge pages, so that a random probe costs one cache miss and not a page-table walk as well (the
// platform layer knows how each system gives them). Small tables come from malloc.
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
        void* p = Platform::allocateLarge(bytes, HUGE_PAGE);
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    // The count is the one allocate was given, so it tells which of the two gave the memory.
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < HUGE_PAGE)
            std::free(p);
        else
            Platform::freeLarge(p);
    }

    template <typename U>
    bool operator==(const TableAllocator<U>&) const noexcept {
        return true;
    }
    template <typename U>
    bool operator!=(const TableAllocator<U>&) const noexcept {
        return false;
    }
};
