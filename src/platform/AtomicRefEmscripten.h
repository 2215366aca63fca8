#pragma once

// Forced into every file of the WebAssembly build. Its library (the libc++ of Emscripten 3.1.6)
// has no std::atomic_ref yet; the tables load and store their words through one, so a minimal one
// over the compiler's atomic built-ins stands in. A later library brings its own, and this yields.
#include <atomic>
#include <version>

#if !defined(__cpp_lib_atomic_ref)
namespace std {

template <class T>
class atomic_ref {
public:
    explicit atomic_ref(T& object) noexcept : address(&object) {}
    T load(memory_order order = memory_order_seq_cst) const noexcept {
        return __atomic_load_n(address, static_cast<int>(order));
    }
    void store(T value, memory_order order = memory_order_seq_cst) const noexcept {
        __atomic_store_n(address, value, static_cast<int>(order));
    }

private:
    T* address;
};

}  // namespace std
#endif
