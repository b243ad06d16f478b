#include "core/work_pool.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace quarrow {

// Workers work ahead of the owner: where the system lets a thread lower its
// own priority, they give way to it when the processor is busy.
void giveWayToTheOwner() {
#if defined(__linux__)
    const auto self = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0) (void)setpriority(PRIO_PROCESS, self, std::min(nice + kWorkerNiceness, 19));
#endif
}

} // namespace quarrow
