// Bare sqlite3 reading a project file, the bound our own reader is held to.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

namespace hd::bench {

// Every row of every table, every column read as an integer (text where the
// file keeps text). Returns a sum of what was read, or -1 on failure.
inline long long reference_read(const std::string &path)
{
    sqlite3 *db = nullptr;
    // One thread, one connection: no mutex, as our reader opens it.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    long long sum = 0;
    std::vector<std::string> names;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, "select name from sqlite_master where type='table'", -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string &name : names) {
        if (sqlite3_prepare_v2(db, ("select * from '" + name + "'").c_str(), -1, &st, nullptr) != SQLITE_OK) {
            sum = -1;
            break;
        }
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    sum += sqlite3_column_bytes(st, c);
                else
                    sum += sqlite3_column_int64(st, c);
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return sum;
}

}  // namespace hd::bench
