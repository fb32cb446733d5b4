// A store-then-load handshake between two threads where one side runs very often and the other
// rarely: the putter of every record against the history's writer going to sleep.
//
// Each side stores its flag, then loads the other's; with both orderings sequentially
// consistent, at least one of them sees the other's store. That costs the frequent side a
// locked instruction, some 12 ns, on every record. Linux's membarrier(2) lets the rare side pay
// for both: it makes every running thread of the process pass a full barrier, so the frequent
// side only has to keep its store before its load in the compiled code. Where membarrier(2) is
// missing (an old kernel, a sandbox that filters it), both sides are sequentially consistent.
#pragma once

#include <atomic>

class AsymmetricFence {
 public:
  // Registers the process for membarrier(2)'s expedited barrier; once per process suffices,
  // and asking again is harmless.
  AsymmetricFence();

  // The frequent side's store, ordered before its sequentially consistent loads that follow.
  template <typename T>
  void LightStore(std::atomic<T>& flag, T value) const {
    if (expedited_) {
      flag.store(value, std::memory_order_release);
      std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
      flag.store(value, std::memory_order_seq_cst);
    }
  }

  // The rare side's store, ordered before its sequentially consistent loads that follow: a
  // system call of about a microsecond. False when the barrier could not be made: the frequent
  // side may not have seen the store, and the rare side must not rely on it.
  template <typename T>
  bool HeavyStore(std::atomic<T>& flag, T value) const {
    flag.store(value, std::memory_order_seq_cst);
    return !expedited_ || Barrier();
  }

 private:
  bool Barrier() const;

  bool expedited_ = false;
};
