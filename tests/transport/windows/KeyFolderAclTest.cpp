// Who may change a trusted-keys folder or key file, judged from its security descriptor: a
// table of descriptors written as SDDL (Wine keeps access lists but does not enforce them),
// and once on a real folder whose descriptor the test sets.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "KeyFolderAcl_windows.h"
#include "SystemTrustedKeys.h"

namespace fwu {
namespace {

struct LocalMemory {
    void operator()(void* memory) const { ::LocalFree(memory); }
};
using Descriptor = std::unique_ptr<void, LocalMemory>;

Descriptor FromSddl(const wchar_t* sddl) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    EXPECT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &raw,
                                                                       nullptr))
        << "error " << ::GetLastError();
    return Descriptor(raw);
}

// The icacls commands of README.txt give this: Administrators the owner, inheritance off,
// full control for Administrators and SYSTEM, read and execute for Users.
constexpr const wchar_t* kLocked =
    L"O:BAG:SYD:PAI(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

TEST(KeyFolderAclTest, OnlyAdministratorsMayChangeATrustedFolder) {
    const struct {
        const char* name;
        const wchar_t* sddl;
        const char* distrust;  // a part of the reason; empty: trusted
    } cases[] = {
        {"locked", kLocked, ""},
        {"owned by SYSTEM, TrustedInstaller may write", L"O:SYD:P(A;;FA;;;SY)"
         L"(A;;FA;;;S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464)", ""},
        {"creator owner, inherited only", L"O:BAD:P(A;;FA;;;BA)(A;OICIIO;GA;;;CO)", ""},
        {"Users may only read", L"O:BAD:(A;;FA;;;BA)(A;;FR;;;BU)(A;;0x1200a9;;;WD)", ""},
        {"write for Users, inherited only", L"O:BAD:(A;;FA;;;BA)(A;OICIIO;FW;;;BU)", ""},
        {"as %ProgramData% hands down", L"O:SYD:AI(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
         L"(A;OICIIO;GA;;;CO)(A;OICI;0x1200a9;;;BU)(A;CI;0x100116;;;BU)",
         "its access list lets S-1-5-32-545 create, change or delete files"},
        {"Everyone generic write", L"O:BAD:(A;;FA;;;BA)(A;;GW;;;WD)", "lets S-1-1-0 create"},
        {"Authenticated Users modify", L"O:BAD:(A;;FA;;;BA)(A;OICI;0x1301bf;;;AU)", "lets S-1-5-11 create"},
        {"Users may change the access list", L"O:BAD:(A;;FA;;;BA)(A;;WD;;;BU)", "lets S-1-5-32-545"},
        {"Users may delete", L"O:BAD:(A;;FA;;;BA)(A;;SD;;;BU)", "lets S-1-5-32-545"},
        {"a deny does not count", L"O:BAD:(D;;FA;;;BU)(A;;FA;;;BA)(A;;FA;;;BU)", "lets S-1-5-32-545"},
        {"owned by a user", L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)",
         "owned by S-1-5-21-1-2-3-1001, not by Administrators (S-1-5-32-544)"},
        {"no owner", L"D:P(A;;FA;;;BA)", "it has no owner"},
        {"no access list", L"O:BA", "it has no access list, so everyone may change it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Descriptor descriptor = FromSddl(c.sddl);
        ASSERT_TRUE(descriptor);
        const std::string why = DescriptorDistrust(descriptor.get());
        if (*c.distrust == '\0') {
            EXPECT_EQ(why, "");
            continue;
        }
        EXPECT_NE(why.find(c.distrust), std::string::npos) << why;
        EXPECT_NE(why.find("the icacls commands in README.txt"), std::string::npos) << why;
    }
}

TEST(KeyFolderAclTest, ANullAccessListLetsEveryoneChangeIt) {
    SECURITY_DESCRIPTOR descriptor;
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    BYTE admins[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof admins;
    ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, admins, &size));
    ASSERT_TRUE(::SetSecurityDescriptorOwner(&descriptor, admins, FALSE));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    EXPECT_NE(DescriptorDistrust(&descriptor).find("no access list, so everyone may change it"),
              std::string::npos);
}

TEST(KeyFolderAclTest, AnAdministratorsOwnFolderIsTrusted) {
    PSID raw = nullptr;
    ASSERT_TRUE(::ConvertStringSidToSidW(L"S-1-5-21-1-2-3-1001", &raw));
    const std::unique_ptr<void, LocalMemory> administrator(raw);
    const wchar_t* owned = L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1001)";
    EXPECT_EQ(DescriptorDistrust(FromSddl(owned).get(), raw), "");
    EXPECT_NE(DescriptorDistrust(FromSddl(owned).get()).find("owned by S-1-5-21-1-2-3-1001"),
              std::string::npos);
    const wchar_t* others = L"O:S-1-5-21-1-2-3-1001D:P(A;;FA;;;BA)(A;;FA;;;S-1-5-21-1-2-3-1002)";
    EXPECT_NE(DescriptorDistrust(FromSddl(others).get(), raw).find("lets S-1-5-21-1-2-3-1002 create"),
              std::string::npos);
}

// The folder's access list in SDDL, as the system keeps it.
std::wstring KeptAccessList(const std::filesystem::path& folder) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, nullptr, nullptr, &raw) != ERROR_SUCCESS) {
        return {};
    }
    const Descriptor descriptor(raw);
    wchar_t* text = nullptr;
    if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(raw, SDDL_REVISION_1,
                                                                DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return {};
    }
    const std::unique_ptr<void, LocalMemory> kept(text);
    return text;
}

// A real folder, judged through its path by the descriptor the system keeps for it.
TEST(KeyFolderAclTest, AFolderIsJudgedByTheDescriptorTheSystemKeeps) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fwu-acl-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const auto apply = [&](const wchar_t* sddl) {
        const Descriptor descriptor = FromSddl(sddl);
        PACL dacl = nullptr;
        BOOL present = FALSE, defaulted = FALSE;
        ::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
        return ::SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                       DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, dacl, nullptr);
    };
    const auto kept = [&] {
        const std::wstring text = KeptAccessList(folder);
        return "kept: " + std::string(text.begin(), text.end());
    };
    // The running user owns the folder it made; as an administrator it may be trusted. Wine
    // keeps an access list as the folder's Unix permissions, so Everyone (the others) is the
    // account whose write access it keeps.
    ASSERT_EQ(apply(kLocked), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(KeyPathDistrust(folder), "") << kept();
    ASSERT_EQ(apply(L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;WD)"), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_NE(KeyPathDistrust(folder).find("lets S-1-1-0 create"), std::string::npos) << kept();
    std::filesystem::remove_all(folder);
    EXPECT_NE(KeyPathDistrust(folder).find("cannot be read (error 2)"), std::string::npos);
}

}  // namespace
}  // namespace fwu
