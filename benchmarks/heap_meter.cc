/*
 * Keeps a running byte count and its high-water mark by wrapping glibc's allocator: the entry
 * points forward to the __libc_ functions and report blocks through Took() and Gave(). Sizes come
 * from malloc_usable_size, not from the request, so a block subtracts what it added.
 */
#include "benchmarks/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void Took(void* pointer) {
  if (pointer == nullptr) return;
  // fetch_add returns the old total, so the size is added again: 100 held plus a 24-byte block
  // gives 124.
  const size_t now = in_use.fetch_add(malloc_usable_size(pointer)) + malloc_usable_size(pointer);
  size_t seen = peak.load();
  // A failed exchange reloads `seen`, so the loop ends once another thread has set a peak at least
  // as high.
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
}

void Gave(void* pointer) {
  if (pointer != nullptr) in_use.fetch_sub(malloc_usable_size(pointer));
}

}  // namespace

size_t HeapInUse() { return in_use.load(); }
size_t HeapPeak() { return peak.load(); }
void ResetHeapPeak() { peak.store(in_use.load()); }

extern "C" {

void* malloc(size_t size) {
  void* pointer = __libc_malloc(size);
  Took(pointer);
  return pointer;
}

void* calloc(size_t count, size_t size) {
  void* pointer = __libc_calloc(count, size);
  Took(pointer);
  return pointer;
}

void* realloc(void* old, size_t size) {
  // Read first, as `old` may be gone after the call.
  const size_t before = old ? malloc_usable_size(old) : 0;
  void* pointer = __libc_realloc(old, size);
  if (pointer == nullptr && size != 0) return nullptr;  // `old` is untouched
  in_use.fetch_sub(before);
  Took(pointer);
  return pointer;
}

void free(void* pointer) {
  // Counted before the release, while the block's size can still be read.
  Gave(pointer);
  __libc_free(pointer);
}

void* memalign(size_t alignment, size_t size) {
  void* pointer = __libc_memalign(alignment, size);
  Took(pointer);
  return pointer;
}

void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* pointer = memalign(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *result = pointer;
  return 0;
}

}  // extern "C"
