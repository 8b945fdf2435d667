// The test process's threads and the CPUs it may run on, for the tests of
// the classes that use a second thread only where there is a second CPU.
// Tests only.
#ifndef DOMAIN_NAMES_TESTING_CPUS_H_
#define DOMAIN_NAMES_TESTING_CPUS_H_

#include <gtest/gtest.h>
#include <sched.h>

#include <cstddef>
#include <filesystem>
#include <iterator>

namespace test_support {

// The threads of this process, as the system lists them.
inline size_t ThreadsOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// Whether the calling thread may run on more than one CPU.
inline bool SeveralCpusAllowed() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  return sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1;
}

// Restricts the calling thread to one CPU for as long as it lives.
class OnOneCpu {
 public:
  OnOneCpu() {
    CPU_ZERO(&before_);
    EXPECT_EQ(sched_getaffinity(0, sizeof before_, &before_), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
      if (CPU_ISSET(cpu, &before_)) {
        CPU_SET(cpu, &one);
        break;
      }
    }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  }
  ~OnOneCpu() { sched_setaffinity(0, sizeof before_, &before_); }
  OnOneCpu(const OnOneCpu&) = delete;
  OnOneCpu& operator=(const OnOneCpu&) = delete;

 private:
  cpu_set_t before_;
};

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_CPUS_H_
