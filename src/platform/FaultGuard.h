#pragma once

#if defined(__unix__) || defined(__APPLE__)
#include <csetjmp>
#define VARNOLT_FAULT_GUARD 1
#endif

// Runs calls into code that may fault on bad data (a library reading a file that was cut short
// after it was opened) so that a fault comes back as a failed call instead of ending the program:
// a read or write the process may not make (SIGSEGV, SIGBUS). The call is left where it faulted,
// with nothing undone, so it is for code that holds no lock or other state a caller relies on at
// that moment. An abort (a failed assertion, a heap found corrupt) is not caught: it ends the
// program, guarded call or not. A fault outside a guarded call goes to the handler that was there
// before. Where the system has no such signals, a call simply runs.
class FaultGuard {
public:
    // Takes those signals from now on, for the whole process; again is harmless.
    static void install();

#ifdef VARNOLT_FAULT_GUARD
    // Runs `call` on this thread; false when it faulted.
    template <class Call>
    static bool run(Call&& call) {
        sigjmp_buf escape;
        if (sigsetjmp(escape, 0) != 0) return false;
        enter(&escape);
        call();
        leave();
        return true;
    }

private:
    static void enter(sigjmp_buf* escape);
    static void leave();
#else
    template <class Call>
    static bool run(Call&& call) {
        call();
        return true;
    }
#endif
};
