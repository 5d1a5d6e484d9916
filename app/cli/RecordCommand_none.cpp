// The record commands of a build without a database client (the Windows tool, static
// programs): each says so and names the way in that remains.
#include "RecordCommand.h"

namespace fwu::cli {

int CheckedConnInfo(const std::string&) { return NoDatabaseClient(); }
int RunRecordInit(const RecordOptions&) { return NoDatabaseClient(); }
int RunRecordPush(const RecordOptions&) { return NoDatabaseClient(); }
int RunRecordStatus(const RecordOptions&) { return NoDatabaseClient(); }
int RunRecordHistory(const RecordOptions&) { return NoDatabaseClient(); }

}  // namespace fwu::cli
