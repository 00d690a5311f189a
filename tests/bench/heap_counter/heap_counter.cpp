// For programs with one thread and no over-aligned allocations.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "heap_count.h"

// The C library's own allocator, under the names that it exports for this.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

// Blocks handed out before share_count has run are counted here, so live can be followed from the
// first allocation on.
bench::heap_count before_start;
bench::heap_count* live = &before_start;

[[gnu::constructor]] void share_count() {
    const char* path = getenv(bench::heap_count_variable);
    if (path == nullptr)
        abort();
    const int fd = open(path, O_RDWR);
    void* shared = mmap(nullptr, sizeof *live, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared == MAP_FAILED)
        abort();
    close(fd);
    // From here on the file holds the count. The copy that follows overwrites what the file held,
    // so a file used before starts from this process's figures.
    live = static_cast<bench::heap_count*>(shared);
    *live = before_start;
}

// A null block, from a failed allocation or free(nullptr), changes neither figure: the sign
// becomes 0, and so is the usable size of null.
void* counted(void* block, int sign) {
    live->blocks += block ? sign : 0;
    live->bytes += sign * static_cast<int64_t>(malloc_usable_size(block));
    return block;
}

} // namespace

void* malloc(size_t size) noexcept { return counted(__libc_malloc(size), +1); }
void* calloc(size_t count, size_t size) noexcept { return counted(__libc_calloc(count, size), +1); }
void* realloc(void* block, size_t size) noexcept {
    // The old block is taken off first, while its size can still be read.
    return counted(__libc_realloc(counted(block, -1), size), +1);
}
void free(void* block) noexcept { __libc_free(counted(block, -1)); }
