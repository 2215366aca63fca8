#include "platform/GuardedHeap.h"

#if defined(__linux__) && defined(__ELF__)
#include <dlfcn.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// The blocks come from one reservation of address space that no page of is touchable until a
// block is cut from it; each block is followed by a page that stays untouchable, and a freed
// block becomes untouchable again until a block of its length takes its pages.
// 4 GB of a 64-bit address space, 256 MB of a 32-bit one.
constexpr std::size_t RESERVED =
    static_cast<std::size_t>(sizeof(void*) >= 8 ? std::uint64_t{1} << 32 : std::uint64_t{1} << 28);
// Each live block is two mappings to the system, which allows a process some 65000: past this
// many the rest come from the system's heap, leaving room for the files the library maps.
constexpr int MOST_BLOCKS = 16384;
int liveBlocks = 0;
// Freed blocks' pages, by start and length, for blocks of the same length to use again: what the
// library frees when it unloads comes back when it loads again. Full, a freed range stays unused.
struct FreeRange {
    std::uintptr_t start;
    std::size_t length;
};
constexpr int MOST_FREE = 4096;
FreeRange freeRanges[MOST_FREE];
int freeCount = 0;
// Just before each block: where its touchable pages start and how long they are.
struct BlockHead {
    std::uintptr_t start;
    std::size_t length;
};

std::uintptr_t reserved = 0;
std::uintptr_t next = 0;
std::size_t page = 0;
// Where the system's malloc and free are, as the libraries' relocations hold them.
void* systemMalloc = nullptr;
void* systemFree = nullptr;

bool ours(const void* block) {
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    return reserved != 0 && at >= reserved && at < reserved + RESERVED;
}

extern "C" void* guardedMalloc(std::size_t size) { return GuardedHeap::allocate(size); }
extern "C" void guardedFree(void* block) { GuardedHeap::release(block); }

struct Redirection {
    const char* library;
    void* fromMalloc;
    void* fromFree;
    int replaced;
    bool found;
};

// Rewrites, in the library's relocated data, every word that holds the address of malloc or free.
int redirectLibrary(dl_phdr_info* info, std::size_t, void* data) {
    auto& redirection = *static_cast<Redirection*>(data);
    if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, redirection.library) == nullptr) return 0;
    redirection.found = true;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_GNU_RELRO && !(header.p_type == PT_LOAD && (header.p_flags & PF_W) != 0)) continue;
        const std::uintptr_t start = info->dlpi_addr + header.p_vaddr;
        const std::uintptr_t end = start + header.p_memsz;
        const std::uintptr_t first = start & ~(page - 1);
        const std::uintptr_t last = (end + page - 1) & ~(page - 1);
        if (mprotect(reinterpret_cast<void*>(first), last - first, PROT_READ | PROT_WRITE) != 0) continue;
        for (std::uintptr_t at = (start + 7) & ~std::uintptr_t{7}; at + sizeof(void*) <= end; at += sizeof(void*)) {
            void** word = reinterpret_cast<void**>(at);
            if (*word == redirection.fromMalloc) {
                *word = reinterpret_cast<void*>(&guardedMalloc);
                ++redirection.replaced;
            } else if (*word == redirection.fromFree) {
                *word = reinterpret_cast<void*>(&guardedFree);
                ++redirection.replaced;
            }
        }
    }
    return 1;
}

// The reservation and the system's own malloc and free, once; false when they cannot be had.
bool prepare() {
    if (reserved != 0) return true;
    page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    if (page == 0 || (page & (page - 1)) != 0) return false;
    void* const mallocAddress = dlsym(RTLD_DEFAULT, "malloc");
    void* const freeAddress = dlsym(RTLD_DEFAULT, "free");
    if (mallocAddress == nullptr || freeAddress == nullptr) return false;
    void* region = mmap(nullptr, RESERVED, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED) return false;
    systemMalloc = mallocAddress;
    systemFree = freeAddress;
    reserved = next = reinterpret_cast<std::uintptr_t>(region);
    return true;
}

}  // namespace

bool GuardedHeap::redirect(const char* library) {
    if (!prepare()) return false;
    Redirection redirection{library, systemMalloc, systemFree, 0, false};
    dl_iterate_phdr(redirectLibrary, &redirection);
    return redirection.found && redirection.replaced > 0;
}

void* GuardedHeap::allocate(unsigned long size) {
    if (!prepare()) return std::malloc(size == 0 ? 1 : size);
    const std::size_t rounded = (static_cast<std::size_t>(size) + 7) & ~std::size_t{7};
    const std::size_t length = (rounded + sizeof(BlockHead) + page - 1) & ~(page - 1);
    // Out of reserved room or blocks (or asked for more than it holds): the system's heap, unguarded.
    if (size == 0 || rounded < size || length > RESERVED || liveBlocks >= MOST_BLOCKS)
        return std::malloc(size == 0 ? 1 : size);
    // The last freed range of this length, else fresh room.
    std::uintptr_t start = 0;
    for (int i = freeCount - 1; i >= 0; --i) {
        if (freeRanges[i].length != length) continue;
        start = freeRanges[i].start;
        freeRanges[i] = freeRanges[--freeCount];
        break;
    }
    const bool fresh = start == 0;
    if (fresh) {
        if (next + length + page > reserved + RESERVED) return std::malloc(size);
        start = next;
    }
    if (mprotect(reinterpret_cast<void*>(start), length, PROT_READ | PROT_WRITE) != 0) return std::malloc(size);
    if (fresh) next += length + page;
    void* block = reinterpret_cast<void*>(start + length - rounded);
    auto* head = static_cast<BlockHead*>(block) - 1;
    head->start = start;
    head->length = length;
    ++liveBlocks;
    return block;
}

void GuardedHeap::release(void* block) {
    if (block == nullptr) return;
    if (!ours(block)) {
        std::free(block);
        return;
    }
    // A head spoilt by a write before its block leaves the block as it is.
    const BlockHead* head = static_cast<const BlockHead*>(block) - 1;
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
    if (head->start % page != 0 || head->start < reserved || head->start >= at || head->length % page != 0 ||
        head->start + head->length < at || head->start + head->length > reserved + RESERVED)
        return;
    // Mapped afresh: the pages go back to the system, zeroed and untouchable until used again.
    const std::uintptr_t start = head->start;
    const std::size_t length = head->length;
    if (mmap(reinterpret_cast<void*>(start), length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED,
             -1, 0) == MAP_FAILED)
        return;
    --liveBlocks;
    if (freeCount < MOST_FREE) freeRanges[freeCount++] = {start, length};
}

#else

#include <cstdlib>

bool GuardedHeap::redirect(const char*) { return false; }
void* GuardedHeap::allocate(unsigned long size) { return std::malloc(size == 0 ? 1 : size); }
void GuardedHeap::release(void* block) { std::free(block); }

#endif
