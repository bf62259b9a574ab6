#include "PrivateNetwork.h"

#include "VirtualDisplay.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

namespace {
bool entered = false;
std::string problem = "not tried";

bool writeFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

std::string failed(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool loopbackUp(std::string& why) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = failed("socket");
        return false;
    }
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags = short(request.ifr_flags | IFF_UP);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok)
        why = failed("bringing the loopback up");
    ::close(fd);
    return ok;
}

// The capabilities a user namespace gave are not the test's: without them
// the test meets file permissions as the user it runs as.
bool dropCapabilities(std::string& why) {
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capset, &header, data) != 0) {
        why = failed("capset");
        return false;
    }
    return true;
}
} // namespace

bool enterPrivateNetwork(std::string& why) {
    if (entered)
        return true;
    // A program that starts its own display starts it here, in the shared
    // network, where its number is unique among every program's displays;
    // one started inside a private network could take a number another
    // display holds, and the two would remove each other's sockets.
    VirtualDisplay::require();
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    // Root makes one as it is; anyone else inside a user namespace of its own.
    bool ownUsers = false;
    if (::unshare(CLONE_NEWNET) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            why = failed("unshare");
            return false;
        }
        ownUsers = true;
    }
    if (ownUsers) {
        // The same user and group inside, so files keep their owner.
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
            why = failed("mapping the user");
            return false;
        }
    }
    if (!loopbackUp(why))
        return false;
    if (ownUsers && !dropCapabilities(why))
        return false;
    entered = true;
    return true;
}

bool inPrivateNetwork() {
    return entered;
}

const std::string& privateNetworkProblem() {
    return problem;
}

void PrivateNetworkEnvironment::SetUp() {
    std::string why;
    if (enterPrivateNetwork(why))
        problem.clear();
    else
        problem = why;
}

} // namespace testsupport
