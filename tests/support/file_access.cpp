/*
 * Takes the two file-access override capabilities out of the calling thread's effective set on
 * construction and puts them back on destruction. Both steps read the current sets, change only
 * those bits and write the sets back, so other capabilities stay as they are.
 */
#include "support/file_access.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace mud::test {
namespace {

constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

struct Caps {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
};

Caps current() {
    Caps c;
    if (syscall(SYS_capget, &c.header, c.data) != 0) throw std::runtime_error("capget failed");
    return c;
}

void apply(Caps& c) {
    if (syscall(SYS_capset, &c.header, c.data) != 0) throw std::runtime_error("capset failed");
}

}  // namespace

PlayerFileAccess::PlayerFileAccess() {
    Caps c = current();
    if ((c.data[0].effective & kOverrides) == 0) return;
    c.data[0].effective &= ~kOverrides;
    apply(c);
    dropped_ = true;
}

PlayerFileAccess::~PlayerFileAccess() {
    if (!dropped_) return;
    Caps c = current();
    // Limited to the permitted set, because the kernel refuses effective bits outside it.
    c.data[0].effective |= c.data[0].permitted & kOverrides;
    apply(c);
}

std::vector<std::string> PlayerFileAccess::childPrefix() {
    if (geteuid() != 0) return {};
    return {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search", "--"};
}

}  // namespace mud::test
