#include "KeyFolderAcl_windows.h"

#include <sddl.h>

#include <array>
#include <memory>
#include <string_view>

namespace fwu {

namespace {

// The accounts that may change trusted keys: SYSTEM, Administrators, TrustedInstaller.
// CREATOR OWNER is there because on an entry that applies to the object itself it grants
// nothing; it only stands for the creator in inherited entries.
constexpr std::array<const wchar_t*, 4> kAdministrators = {
    L"S-1-5-18", L"S-1-5-32-544",
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", L"S-1-3-0"};

// Creating, writing or deleting a file, or taking over the folder, is what a planted or
// removed key needs. FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY share these bits on a folder.
constexpr ACCESS_MASK kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_DELETE_CHILD |
                                      DELETE | WRITE_DAC | WRITE_OWNER;

struct LocalText {
    void operator()(wchar_t* text) const { ::LocalFree(text); }
};

std::string SidText(PSID sid) {
    wchar_t* raw = nullptr;
    if (!::ConvertSidToStringSidW(sid, &raw)) return "an account";
    const std::unique_ptr<wchar_t, LocalText> text(raw);
    std::string narrow;
    for (const wchar_t* c = raw; *c; ++c) narrow += static_cast<char>(*c);  // digits, S and -
    return narrow;
}

bool IsAdministrator(PSID sid, PSID administrator) {
    if (administrator && ::EqualSid(sid, administrator)) return true;
    wchar_t* raw = nullptr;
    if (!::ConvertSidToStringSidW(sid, &raw)) return false;
    const std::unique_ptr<wchar_t, LocalText> text(raw);
    for (const wchar_t* admin : kAdministrators) {
        if (std::wstring_view(raw) == admin) return true;
    }
    return false;
}

ACCESS_MASK EffectiveRights(ACCESS_MASK mask) {
    GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                               FILE_ALL_ACCESS};
    ::MapGenericMask(&mask, &mapping);
    return mask;
}

constexpr const char* kLockIt =
    "; let only administrators change it (the icacls commands in README.txt)";

// Why an entry of the access list lets someone else change it; empty when it does not.
std::string EntryDistrust(const ACE_HEADER* header, PSID administrator) {
    if (header->AceFlags & INHERIT_ONLY_ACE) return {};
    switch (header->AceType) {
        case ACCESS_DENIED_ACE_TYPE:
        case SYSTEM_AUDIT_ACE_TYPE:
        case SYSTEM_ALARM_ACE_TYPE: return {};
        case ACCESS_ALLOWED_ACE_TYPE: break;
        default: return "its access list has an entry of a kind that is not checked" + std::string(kLockIt);
    }
    const auto* allowed = reinterpret_cast<const ACCESS_ALLOWED_ACE*>(header);
    PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if (!(EffectiveRights(allowed->Mask) & kChangeRights) || IsAdministrator(sid, administrator)) return {};
    return "its access list lets " + SidText(sid) + " create, change or delete files" + kLockIt;
}

}  // namespace

std::string DescriptorDistrust(PSECURITY_DESCRIPTOR descriptor, PSID administrator) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!::GetSecurityDescriptorOwner(descriptor, &owner, &defaulted) || !owner) {
        return "it has no owner" + std::string(kLockIt);
    }
    if (!IsAdministrator(owner, administrator)) {
        return "owned by " + SidText(owner) + ", not by Administrators (S-1-5-32-544)" + kLockIt;
    }
    BOOL present = FALSE;
    PACL dacl = nullptr;
    if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) {
        return "it has no access list, so everyone may change it" + std::string(kLockIt);
    }
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry)) return "its access list cannot be read" + std::string(kLockIt);
        if (std::string why = EntryDistrust(static_cast<const ACE_HEADER*>(entry), administrator); !why.empty()) {
            return why;
        }
    }
    return {};
}

}  // namespace fwu
