/*
 * Changes the calling thread's credentials for one object's life and puts them back when it is
 * destroyed. WithoutCapabilities reads the thread's capability sets with capget, clears chosen
 * bits in the effective words only, writes the sets back with capset, and keeps the old effective
 * words for its destructor. AsUser saves the supplementary groups, installs new ones, switches the
 * file-system gid and uid, and checks the switch by reading the ids back.
 */
#include "support/Capabilities.h"

#include <linux/capability.h>
#include <sys/types.h>

#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// A version 3 header with pid 0 names the calling thread; the call fills two 32-bit data structs
// that cover capabilities 0 to 63.
bool Get(__user_cap_data_struct* caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, caps) == 0;
}

bool Set(__user_cap_data_struct* caps) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, caps) == 0;
}

}  // namespace

WithoutCapabilities::WithoutCapabilities(std::initializer_list<int> capabilities) {
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
  if (!Get(caps)) return;
  saved_[0] = caps[0].effective;
  saved_[1] = caps[1].effective;
  // CAP_TO_INDEX picks the word and CAP_TO_MASK the bit: capability 33 clears bit 1 of caps[1].
  for (int capability : capabilities) caps[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
  // The permitted bits stay set, so the destructor can raise the effective ones again.
  dropped_ = Set(caps);
}

WithoutCapabilities::~WithoutCapabilities() {
  if (!dropped_) return;
  __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3]{};
  if (!Get(caps)) return;
  caps[0].effective = saved_[0];
  caps[1].effective = saved_[1];
  Set(caps);
}

namespace {

// The current file-system user or group id: setting an invalid one changes nothing and
// returns it.
long FileSystemId(long call) { return ::syscall(call, -1); }

}  // namespace

AsUser::AsUser(unsigned uid, unsigned gid, std::initializer_list<unsigned> groups) {
  const long count = ::syscall(SYS_getgroups, 0, nullptr);
  if (count < 0) return;
  std::vector<gid_t> saved(static_cast<std::size_t>(count));
  if (::syscall(SYS_getgroups, saved.size(), saved.data()) != count) return;
  savedGroups_.assign(saved.begin(), saved.end());
  const std::vector<gid_t> list(groups.begin(), groups.end());
  if (::syscall(SYS_setgroups, list.size(), list.data()) != 0) return;
  ::syscall(SYS_setfsgid, gid);
  ::syscall(SYS_setfsuid, uid);
  // The results of the set calls are not checked; reading the ids back is what decides Taken.
  taken_ = FileSystemId(SYS_setfsuid) == static_cast<long>(uid) && FileSystemId(SYS_setfsgid) == static_cast<long>(gid);
}

AsUser::~AsUser() {
  // Back to root: the file-system ids first, which gives the capabilities back, then the groups.
  ::syscall(SYS_setfsuid, 0);
  ::syscall(SYS_setfsgid, 0);
  const std::vector<gid_t> saved(savedGroups_.begin(), savedGroups_.end());
  ::syscall(SYS_setgroups, saved.size(), saved.data());
}
