// Where this system keeps the trusted keys of every program: minisign .pub files in one
// folder, installed by an administrator. Linux: <sysconfdir>/firmware-update/trusted-keys
// (/etc/... for a /usr install); Windows: %ProgramData%\Firmware Update\trusted-keys.
#pragma once

#include <filesystem>
#include <string>

#include "TrustSources.h"

namespace fwu {

std::filesystem::path TrustedKeysFolder();

// Why someone else than an administrator (or the user running the program) may change `path`,
// the keys folder or a key file, so that it is not trusted; empty when it may be trusted.
// POSIX, as ssh's StrictModes: owned by root or the user running, writable by no group and
// no others. Windows: owned by an administrator, and its access list lets nobody else create,
// change or delete files.
std::string KeyPathDistrust(const std::filesystem::path& path);

// The system's folder with the system's check, for AssembleTrustPolicy; the program adds the
// key files the user names and whether a signature is required.
TrustSources SystemTrustSources();

}  // namespace fwu
