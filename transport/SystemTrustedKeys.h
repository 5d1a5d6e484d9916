// Where this system keeps the trusted keys of every program: minisign .pub files in one
// folder, installed by an administrator. Linux: <sysconfdir>/firmware-update/trusted-keys
// (/etc/... for a /usr install); Windows: %ProgramData%\Firmware Update\trusted-keys.
#pragma once

#include <filesystem>

namespace fwu {

std::filesystem::path TrustedKeysFolder();

}  // namespace fwu
