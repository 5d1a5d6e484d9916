#include "SystemTrustedKeys.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <memory>

#include "KeyFolderAcl_windows.h"

namespace fwu {

std::filesystem::path TrustedKeysFolder() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder) == S_OK) {
        path = std::filesystem::path(folder) / L"Firmware Update" / L"trusted-keys";
    }
    CoTaskMemFree(folder);  // also when the call failed, as its contract asks
    return path;
}

namespace {

struct LocalMemory {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

}  // namespace

std::string KeyPathDistrust(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD error = ::GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &raw);
    if (error != ERROR_SUCCESS) {
        return "its security descriptor cannot be read (error " + std::to_string(error) + ")";
    }
    const std::unique_ptr<void, LocalMemory> descriptor(raw);
    return DescriptorDistrust(raw);
}

}  // namespace fwu
