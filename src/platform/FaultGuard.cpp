#include "platform/FaultGuard.h"

#ifdef VARNOLT_FAULT_GUARD
#include <signal.h>

#include <atomic>
#include <iterator>
#include <mutex>

namespace {

// The escape of the guarded call this thread is in, or none; the signal handler reads it, so
// every store stays, in its place (the fences keep the call's own accesses between them).
thread_local sigjmp_buf* volatile escapeOfThisThread = nullptr;
constexpr int SIGNALS[] = {SIGSEGV, SIGBUS};
struct sigaction previous[std::size(SIGNALS)];

extern "C" void onFault(int signal) {
    sigjmp_buf* escape = escapeOfThisThread;
    if (escape != nullptr) {
        escapeOfThisThread = nullptr;
        siglongjmp(*escape, 1);
    }
    // Not in a guarded call: the fault is the program's own, for the handler that was there.
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
        if (SIGNALS[i] == signal) sigaction(signal, &previous[i], nullptr);
    raise(signal);
}

}  // namespace

void FaultGuard::install() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onFault;
        // Not blocked while handled: the escape leaves the handler without restoring a mask.
        action.sa_flags = SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(SIGNALS); ++i) sigaction(SIGNALS[i], &action, &previous[i]);
    });
}

void FaultGuard::enter(sigjmp_buf* escape) {
    escapeOfThisThread = escape;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void FaultGuard::leave() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    escapeOfThisThread = nullptr;
}

#else

void FaultGuard::install() {}

#endif
