/*
 * On POSIX the keys folder sits under the build's configured sysconfdir, and a path is trusted
 * when stat shows it owned by root or the effective user and not writable by group or others. The
 * two helpers only format the text of a refusal.
 */
#include "SystemTrustedKeys.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fwu {

std::filesystem::path TrustedKeysFolder() {
    return std::filesystem::path(FWU_SYSCONFDIR) / "firmware-update" / "trusted-keys";
}

namespace {

// Gives "name (1001)" when the passwd database knows the uid, else just "1001".
std::string UserName(uid_t uid) {
    const passwd* user = ::getpwuid(uid);
    const std::string number = std::to_string(uid);
    return user && user->pw_name ? std::string(user->pw_name) + " (" + number + ")" : number;
}

std::string ModeText(mode_t mode) {
    char text[8];
    // Keeps only the permission, setuid, setgid and sticky bits as four octal digits, so a
    // directory with mode 040775 shows as 0775.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

}  // namespace

std::string KeyPathDistrust(const std::filesystem::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return std::string("cannot be examined: ") + std::strerror(errno);
    }
    const uid_t running = ::geteuid();
    if (status.st_uid != 0 && status.st_uid != running) {
        return "owned by user " + UserName(status.st_uid) + ", not by root or " +
               UserName(running) + " who runs the program";
    }
    if (status.st_mode & (S_IWGRP | S_IWOTH)) {
        return std::string("writable by ") + (status.st_mode & S_IWOTH ? "others" : "its group") +
               " (mode " + ModeText(status.st_mode) + "); make it writable only by its owner "
               "(chmod go-w)";
    }
    return {};
}

}  // namespace fwu
