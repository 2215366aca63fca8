#pragma once

// Guarded memory for one shared library: each block it allocates ends where a page the process may
// not touch begins, so that a write (or read) past the block's end faults at once instead of
// spoiling other memory unseen; a freed block is unmapped, so a later use faults too.
//
// Meant for a child process that tries the library out on untrusted input and then ends: the
// blocks cost two pages or more each, and the redirection stays for the rest of the process.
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
