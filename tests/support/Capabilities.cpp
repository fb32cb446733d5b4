#include "support/Capabilities.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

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
  for (int capability : capabilities) caps[CAP_TO_INDEX(capability)].effective &= ~CAP_TO_MASK(capability);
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
