/*
 * Checks a connection string with libpq's own parser, refusing one that carries a non-empty
 * password. The check also looks inside a dbname that is itself a connection string.
 * ConnInfoAdvice turns the verdict into advice that never quotes the string.
 */
#include "ConnInfo.h"

#include <memory>
#include <string_view>

#include <libpq-fe.h>

namespace fwu::record {

namespace {

struct OptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};

// Depth bounds a dbname that holds a connection string holding a dbname...
ConnInfoCheck Check(const std::string& conninfo, int depth) {
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, OptionsDeleter> options(
        PQconninfoParse(conninfo.c_str(), &error));
    // libpq's message may quote the string, password and all: it is dropped.
    PQfreemem(error);
    if (!options) return ConnInfoCheck::kUnreadable;
    // The parsed array ends at an entry with a null keyword, and options the string did not set
    // have a null value and are skipped.
    for (const PQconninfoOption* option = options.get(); option->keyword; ++option) {
        if (!option->val) continue;
        const std::string_view keyword = option->keyword;
        // libpq's parser also puts a URI's user:password@ password under this keyword, so one test
        // covers both forms; an empty password passes.
        if (keyword == "password" && *option->val) return ConnInfoCheck::kHasPassword;
        // libpq expands a dbname that is itself a connection string.
        const std::string value = option->val;
        const bool nested = value.starts_with("postgres://") ||
                            value.starts_with("postgresql://") ||
                            value.find('=') != std::string::npos;
        if (keyword == "dbname" && nested) {
            // Depths 0 to 2 may each hold a nested dbname, so three levels of nesting are read and
            // a fourth is refused as unreadable.
            if (depth > 2) return ConnInfoCheck::kUnreadable;
            const ConnInfoCheck inner = Check(value, depth + 1);
            if (inner != ConnInfoCheck::kOk) return inner;
        }
    }
    return ConnInfoCheck::kOk;
}

}  // namespace

ConnInfoCheck CheckConnInfo(const std::string& conninfo) { return Check(conninfo, 0); }

std::string ConnInfoAdvice(ConnInfoCheck check) {
    switch (check) {
        case ConnInfoCheck::kOk: return {};
        case ConnInfoCheck::kUnreadable:
            return "CONNINFO is not a connection string: give a URI "
                   "(postgresql://USER@HOST/DATABASE), key=value words (host=... dbname=...) or "
                   "service=NAME";
        case ConnInfoCheck::kHasPassword:
            return "CONNINFO holds a password, which every local user can read on the command "
                   "line: put it into the password file ~/.pgpass (or the file PGPASSFILE "
                   "names, mode 0600) and leave it out of CONNINFO";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace fwu::record
