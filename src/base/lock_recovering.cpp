#include "base/lock_recovering.h"

#include <cstdio>

namespace velmora {

void write_poison_recovery_line() {
  // One unbuffered write so lines from several threads never interleave mid-line.
  std::fputs("[velmora] recovered from poisoned mutex (a prior task panicked while holding the lock)\n", stderr);
}

}  // namespace velmora
