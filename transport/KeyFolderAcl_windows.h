// Whether a trusted-keys folder or key file is safe from everyone but administrators, judged
// from its security descriptor. Apart from reading the descriptor, so that tests can give it
// descriptors built from SDDL strings: Wine keeps access lists but does not enforce them.
#pragma once

#include <windows.h>

#include <string>

namespace fwu {

// Empty when only administrators may change what `descriptor` guards: its owner is SYSTEM,
// Administrators, TrustedInstaller or `administrator`, and no allowing entry of its access
// list that applies to it gives anyone else a right to create, write or delete files, or to
// change the access list or the owner. Otherwise why not ("its access list lets S-1-5-32-545
// create, change or delete files"), with what to do. Deny entries are not counted in its
// favour. `administrator`: one more account known to be an administrator (the running user
// when it is one), or null.
std::string DescriptorDistrust(PSECURITY_DESCRIPTOR descriptor, PSID administrator = nullptr);

}  // namespace fwu
