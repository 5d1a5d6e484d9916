#include "SystemTrustedKeys.h"

#include <windows.h>
#include <shlobj.h>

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

}  // namespace fwu
