/*
 * Wraps Linux membarrier: the constructor registers the process for private expedited barriers
 * where the kernel offers them, and Barrier issues one.
 */
#include "history/AsymmetricFence.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long Membarrier(int command) { return syscall(SYS_membarrier, command, 0, 0); }

bool RegisterExpedited() {
  // A negative answer means membarrier is unavailable; otherwise both commands' bits must be set.
  const long commands = Membarrier(MEMBARRIER_CMD_QUERY);
  if (commands < 0 || !(commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) ||
      !(commands & MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED))
    return false;
  return Membarrier(MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED) == 0;
}

}  // namespace

AsymmetricFence::AsymmetricFence() : expedited_(RegisterExpedited()) {}

// Once registered, the barrier has no documented failure.
bool AsymmetricFence::Barrier() const { return Membarrier(MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0; }
