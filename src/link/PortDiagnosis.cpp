/*
 * Turns a failed serial-port open into one line a user can act on, by looking at the device node
 * and at /proc. PortOpenAdvice hands network port names to NetworkOpenAdvice and otherwise chooses
 * by errno: permission errors read the node's group and mode, and busy errors look for the holder
 * through PortHolder, which tries /proc/locks first and falls back to walking every process's open
 * descriptors. The CSerial overload picks the RS-485 advice or the open advice from the port's
 * last error, and WithAdvice puts any advice under a message as a second line.
 */
#include "link/PortDiagnosis.h"

#include "link/NetworkPort.h"
#include "link/Serial.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

std::string GroupName(gid_t gid)
{
    // A gid with no group entry yields null here; its number is shown instead.
    if (const group* entry = ::getgrgid(gid)) return entry->gr_name;
    return std::to_string(gid);
}

std::string ProcessName(pid_t pid)
{
    // When the process has ended or its comm cannot be read the stream fails and the name stays
    // empty, which BusyAdvice then leaves out.
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:19:4 0 EOF", the device as hexadecimal
// major:minor of the file system and the inode in decimal.
std::optional<pid_t> LockHolder(const struct stat& node)
{
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> number >> kind)) continue;
        // A waiter line carries "->" before its kind, so one more field is read to keep the
        // columns in step.
        if (kind == "->") fields >> kind; // a waiter, listed under the lock it waits for
        // Lines without a positive pid are skipped, since no process can be named for them.
        if (!(fields >> mode >> access >> pid >> where) || pid <= 0) continue;
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        // The example "00:19:4" gives major 0, minor 0x19 (25) and inode 4.
        if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3) continue;
        // This matches the file system that holds the node (st_dev), not the device the node
        // stands for.
        if (major == ::major(node.st_dev) && minor == ::minor(node.st_dev) && inode == node.st_ino)
            return pid_t(pid);
    }
    return std::nullopt;
}

std::optional<pid_t> OpenFileHolder(const struct stat& node)
{
    DIR* proc = ::opendir("/proc");
    if (!proc) return std::nullopt;
    std::optional<pid_t> holder;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only entries whose whole name is a decimal number are process directories; names such as
        // "self" stop strtol early and are skipped.
        if (*end != '\0' || pid <= 0) continue;
        const std::string fdDir = "/proc/" + std::string(entry->d_name) + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        // A descriptor directory that cannot be opened is skipped, so a holder in it goes unseen.
        if (!fds) continue;
        while (const dirent* fd = ::readdir(fds)) {
            struct stat target
            {};
            // stat follows the descriptor's link to the file it names; "." and ".." are passed
            // over.
            if (fd->d_name[0] == '.' || ::stat((fdDir + "/" + fd->d_name).c_str(), &target) != 0)
                continue;
            // Device, inode and the device number the node stands for together tell that the
            // descriptor is this very node.
            if (target.st_rdev == node.st_rdev && target.st_ino == node.st_ino &&
                target.st_dev == node.st_dev) {
                holder = pid_t(pid);
                break;
            }
        }
        ::closedir(fds);
        // The first process found is the answer; the scan stops there.
        if (holder) break;
    }
    ::closedir(proc);
    return holder;
}

std::string PermissionAdvice(const std::string& path)
{
    struct stat node
    {};
    if (::stat(path.c_str(), &node) != 0) return "Permission denied: " + path;
    const std::string group = GroupName(node.st_gid);
    // Joining the group only helps when the group may both read and write and is not gid 0;
    // otherwise only the owner is named.
    if ((node.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP) || node.st_gid == 0)
        return "Permission denied: " + path + " may be opened by its owner only";
    return "Permission denied: " + path + " belongs to the group " + group +
           "; join it with \"sudo usermod -aG " + group + " $USER\", then log in again";
}

std::string BusyAdvice(const std::string& path)
{
    const std::optional<pid_t> holder = PortHolder(path);
    if (!holder) return "Busy: another program holds " + path + "; close it and try again";
    // Every panel of the program opens its port for itself: the holder may be this very
    // process, and closing it would close the panel asking too.
    if (*holder == ::getpid())
        return "Busy: " + path +
               " is open in another panel of VRK; disconnect it there (UnConnect) and try again";
    const std::string name = ProcessName(*holder);
    return "Busy: " + path + " is held by process " + std::to_string(*holder) +
           (name.empty() ? "" : " (" + name + ")") + "; close it and try again";
}

} // namespace

std::optional<pid_t> PortHolder(const std::string& devicePath)
{
    struct stat node
    {};
    if (::stat(devicePath.c_str(), &node) != 0) return std::nullopt;
    // The lock names the process that took it, which may have passed the descriptor on and
    // ended (flock(1) does); then the process with the device open is the holder.
    const std::optional<pid_t> locker = LockHolder(node);
    // A signal of 0 only tests that the process exists; EPERM means it exists but belongs to
    // another user, so it still counts.
    if (locker && (::kill(*locker, 0) == 0 || errno == EPERM)) return locker;
    return OpenFileHolder(node);
}

std::string PortOpenAdvice(const std::string& devicePath, int error)
{
    // Network names are handled before errno, since their errors mean other things.
    if (IsNetworkPortName(devicePath)) return NetworkOpenAdvice(devicePath, error);
    switch (error) {
    // No error gives empty advice, so WithAdvice leaves the message alone.
    case 0:
        return {};
    case EACCES:
    case EPERM:
        return PermissionAdvice(devicePath);
    case EBUSY:
    // EWOULDBLOCK is what a non-blocking lock attempt gives when another holds the lock, so it is
    // treated as busy.
    case EWOULDBLOCK:
        return BusyAdvice(devicePath);
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return "No such device: " + devicePath + " is not there; is the adapter plugged in?";
    case ENOTTY:
        return "Not a serial port: " + devicePath;
    default:
        return devicePath + ": " + std::strerror(error);
    }
}

std::string Rs485Advice(const std::string& devicePath, int error)
{
    if (IsNetworkPortName(devicePath))
        return "No RS-485 mode on a network port: the device server at " + devicePath +
               " drives its own line; connect without RS-485";
    // These errors say the driver refused the RS-485 request itself, not that the setting was
    // wrong.
    if (error == ENOTTY || error == EINVAL || error == ENOTSUP)
        return "RS-485 mode cannot be set on " + devicePath +
               ": its driver does not support it; an adapter that switches direction by itself "
               "needs no RS-485 mode, connect without it";
    return "RS-485 mode cannot be set on " + devicePath + ": " + std::strerror(error);
}

std::string PortOpenAdvice(const std::string& devicePath, const CSerial& port)
{
    // The port's own result code is turned into an errno so both advice functions can share the
    // errno cases.
    const int error = SerialResult::ToErrno(port.GetLastError());
    return port.Rs485Refused() ? Rs485Advice(devicePath, error) : PortOpenAdvice(devicePath, error);
}

std::string NoPortsAdvice()
{
    return "No serial port found: plug the USB serial adapter in, or try vrk --simulate";
}

std::string WithAdvice(const std::string& message, const std::string& advice)
{
    // An empty advice adds no blank line.
    return advice.empty() ? message : message + "\n" + advice;
}
