#pragma once

// Guarded memory for one shared library: each block it allocates ends where a page the process may
// not touch begins, so that a write (or read) past the block's end faults at once instead of
// spoiling other memory unseen; a freed block is made untouchable, so a later use faults too
// (until a new block takes its pages).
//
// Meant for a library that allocates little and reads untrusted input: each block costs a page
// or more and takes two of the system's mappings, so past a limit of live blocks the rest come
// from the system's heap; the redirection stays for the rest of the process. A forked child
// allocates at the same addresses as its parent would, in the same order.
class GuardedHeap {
public:
    // Sends the malloc and free calls of the loaded library whose file name contains `library` to
    // guarded blocks (blocks it allocated before keep going to the system's free). False when no
    // such library is loaded, it calls neither, or this system cannot redirect them.
    static bool redirect(const char* library);

    // A guarded block of `size` bytes, aligned to 8, and its release; what the redirection uses.
    static void* allocate(unsigned long size);
    static void release(void* block);
};
