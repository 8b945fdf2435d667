#include "src/words/thread_waits.h"

#include <sched.h>

namespace words {

bool MayRunOnSeveralCpus() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  // Fails only where there are more CPUs than a cpu_set_t holds.
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return std::thread::hardware_concurrency() > 1;
  return CPU_COUNT(&cpus) > 1;
}

}  // namespace words
