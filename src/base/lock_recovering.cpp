/*
 * Writes the warning a guard gives when its lock is poisoned.
 */
#include "base/lock_recovering.h"

#include "base/log.h"

namespace velmora {

void write_poison_recovery_line() { log_line("recovered from poisoned mutex (a prior task panicked while holding the lock)"); }

}  // namespace velmora
