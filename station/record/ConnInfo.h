// The check of a connection string before it is used: every local user can read a command
// line, so a password written in it is refused (the password file or PGPASSWORD hold it
// instead). Nothing here prints or returns the string's values.
#pragma once

#include <string>

namespace fwu::record {

enum class ConnInfoCheck {
    kOk,
    kUnreadable,   // neither a URI nor key=value words that libpq can read
    kHasPassword,  // a password in it, as password=... or in a URI's user:password@
};

ConnInfoCheck CheckConnInfo(const std::string& conninfo);

// What to tell the user for a refused CONNINFO (naming the password file), without its text.
std::string ConnInfoAdvice(ConnInfoCheck check);

}  // namespace fwu::record
