// The counting allocator of the allocation tests: every operator new of the binary adds one to
// allocationCount, so a test can take the count before and after a hot path.
#include <cstdint>
#include <cstdlib>
#include <new>

std::int64_t allocationCount = 0;

namespace {

void* allocate(std::size_t size) {
    ++allocationCount;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
