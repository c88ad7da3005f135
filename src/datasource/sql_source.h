// Record sources over SQL databases through Qt SQL (SQLite, PostgreSQL, MySQL/MariaDB).
//
// `location` is the SQLite file, or for a server a connection text of key=value pairs
// ("host=/run/pg port=5432 dbname=shop user=label", values may be single-quoted); `password`
// is the password; `table` is a table name (quoted as an identifier, never pasted into SQL) or
// a SELECT statement, which must carry its own ORDER BY at its top level. Record n is the n-th
// row in that order, a table's rows ordered by its primary key.
//
// The connection opens at the first call and lives as long as the source: every call reads
// inside one read-only transaction with a snapshot of the data, so rows changed while a run
// prints do not shift its records. Rows come forward-only in batches of 1,000: a server-side
// cursor on PostgreSQL; on MySQL, whose Qt driver loads a whole result at once, a table is read
// by its key (WHERE key > last key ... LIMIT) and a statement by LIMIT/OFFSET inside the
// snapshot; SQLite steps through one result. A run over N rows never runs a query per record.
// Messages name the database but never hold the password.
//
// Qt SQL connections belong to the thread that made them: a source must be created, used and
// destroyed on one thread (the print pipeline reads every record of a run from one thread).
#pragma once

#include <memory>
#include <string>

#include "datasource/record_source.h"

namespace lp {

std::unique_ptr<RecordSource> makeSqlRecordSource(SourceType type, std::string location,
                                                  std::string password, std::string table);

// True when `table` is an SQL statement rather than a table name (it starts with SELECT or
// WITH, or with a parenthesis).
bool isSqlStatement(const std::string& table);

// True when the statement has an ORDER BY outside parentheses, string literals, quoted
// identifiers and comments.
bool hasTopLevelOrderBy(const std::string& statement);

}  // namespace lp
