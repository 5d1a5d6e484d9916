/*
 * Checks that CheckConnInfo finds a password in every connection-string form the table covers:
 * key=value words, URIs with user:password or a password query parameter, and either form nested
 * as a dbname or quoted value. It also checks that text that does not parse is kUnreadable, and
 * that the advice for a found password names both ways to use a password file.
 */
#include "ConnInfo.h"

#include <gtest/gtest.h>

namespace fwu::record {
namespace {

struct Case {
    const char* conninfo;
    ConnInfoCheck wanted;
};

TEST(ConnInfo, PasswordsAreFoundInEveryFormLibpqReads) {
    // An empty password after the colon counts as none. A string that cannot be parsed is reported
    // as kUnreadable, never as kOk.
    const Case cases[] = {
        {"host=db user=station dbname=line1", ConnInfoCheck::kOk},
        {"postgresql://station@db.example/line1", ConnInfoCheck::kOk},
        {"service=line1", ConnInfoCheck::kOk},
        {"", ConnInfoCheck::kOk},  // PG* variables and defaults alone
        {"host=db password=hunter2", ConnInfoCheck::kHasPassword},
        {"host=db password='two words'", ConnInfoCheck::kHasPassword},
        {"postgresql://station:hunter2@db/line1", ConnInfoCheck::kHasPassword},
        {"postgres://station:@db/line1", ConnInfoCheck::kOk},  // an empty password is none
        {"postgresql://db/line1?password=hunter2", ConnInfoCheck::kHasPassword},
        {"postgresql://db/line1?user=s&password=hunter2", ConnInfoCheck::kHasPassword},
        {"dbname=postgresql://station:hunter2@db/line1", ConnInfoCheck::kHasPassword},
        {"dbname='host=db password=hunter2'", ConnInfoCheck::kHasPassword},
        {"host=db password", ConnInfoCheck::kUnreadable},
        {"nosuchword=1", ConnInfoCheck::kUnreadable},
        {"postgresql://station:hunter2@[::1/line1", ConnInfoCheck::kUnreadable},
    };
    for (const Case& c : cases) {
        // The failure message prints the connection string that was misjudged.
        EXPECT_EQ(CheckConnInfo(c.conninfo), c.wanted) << c.conninfo;
    }
}

TEST(ConnInfo, TheAdviceNamesThePasswordFile) {
    const std::string advice = ConnInfoAdvice(ConnInfoCheck::kHasPassword);
    EXPECT_NE(advice.find("~/.pgpass"), std::string::npos);
    EXPECT_NE(advice.find("PGPASSFILE"), std::string::npos);
}

}  // namespace
}  // namespace fwu::record
