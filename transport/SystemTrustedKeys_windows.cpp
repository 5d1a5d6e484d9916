/*
 * On Windows the keys folder lies under the ProgramData known folder, and a path is judged by
 * reading its owner and DACL and passing them to DescriptorDistrust. The running user's SID goes
 * along as one more administrator when the process token lists Administrators among its groups.
 * Small helpers free the descriptor with LocalFree and close the token handle when they go out of
 * scope.
 */
#include "SystemTrustedKeys.h"

#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "KeyFolderAcl_windows.h"

namespace fwu {

std::filesystem::path TrustedKeysFolder() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    // A failed lookup leaves the path empty, and the caller gets it as is.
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

struct Handle {
    explicit Handle(HANDLE h) : handle(h) {}
    ~Handle() { if (handle) ::CloseHandle(handle); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE handle;
};

std::vector<BYTE> TokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    // An empty buffer means that the size query or the read failed.
    if (size == 0 || !::GetTokenInformation(token, what, buffer.data(), size, &size)) buffer.clear();
    return buffer;
}

// The running user's SID when that user is a member of Administrators, also while UAC lets
// the membership only deny (an administrator's program that is not elevated); else empty.
// A folder that administrator owns is as safe as one Administrators owns.
std::vector<BYTE> RunningAdministrator() {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
    const Handle token(raw);
    const std::vector<BYTE> groups = TokenInformation(token.handle, TokenGroups);
    const std::vector<BYTE> user = TokenInformation(token.handle, TokenUser);
    if (groups.empty() || user.empty()) return {};
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD adminsSize = sizeof admins;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &adminsSize)) return {};
    const auto* list = reinterpret_cast<const TOKEN_GROUPS*>(groups.data());
    // Membership is matched by SID only and the group attributes are not looked at, so a deny-only
    // Administrators entry counts too.
    for (DWORD i = 0; i < list->GroupCount; ++i) {
        if (!::EqualSid(list->Groups[i].Sid, admins)) continue;
        PSID sid = reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
        const BYTE* start = static_cast<const BYTE*>(sid);
        // Copies the SID out, because it points into the `user` buffer, which ends with this
        // function.
        return std::vector<BYTE>(start, start + ::GetLengthSid(sid));
    }
    return {};
}

}  // namespace

std::string KeyPathDistrust(const std::filesystem::path& path) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    const DWORD error = ::GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &raw);
    if (error != ERROR_SUCCESS) {
        return "its security descriptor cannot be read (error " + std::to_string(error) + ")";
    }
    // Frees the descriptor once DescriptorDistrust has used it.
    const std::unique_ptr<void, LocalMemory> descriptor(raw);
    // Kept in a local so that the SID outlives the call that points into it.
    std::vector<BYTE> administrator = RunningAdministrator();
    return DescriptorDistrust(raw, administrator.empty() ? nullptr : administrator.data());
}

}  // namespace fwu
