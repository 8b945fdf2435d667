// Counts the bytes that the process holds from malloc, and the most it held,
// by standing in for malloc and its family. Link it only into programs that
// measure: it replaces the allocator's entry points for the whole process.
#ifndef DOMAIN_NAMES_BENCHMARKS_HEAP_METER_H_
#define DOMAIN_NAMES_BENCHMARKS_HEAP_METER_H_

#include <cstddef>

// Bytes held from malloc now.
size_t HeapInUse();

// The most bytes held since the last ResetHeapPeak().
size_t HeapPeak();

// Starts a new peak from what is held now.
void ResetHeapPeak();

#endif  // DOMAIN_NAMES_BENCHMARKS_HEAP_METER_H_
