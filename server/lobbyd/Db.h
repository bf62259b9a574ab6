/*
 * Wraps libpq so that a statement is one call with text parameters and its result frees itself.
 * exec() sends the values apart from the SQL, logs a failure and returns the raw result, which the
 * caller hands to a Result at once. Check ok() before reading rows, because a failed statement
 * simply has none.
 */
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Parameterised statements on lobbyd's one database connection.
namespace lobbyd {

struct Result {
    // Owned: the destructor clears it, which is why copying is disabled; two owners would clear
    // the same result twice.
    PGresult* res;
    explicit Result(PGresult* r) : res(r) {}
    ~Result() { PQclear(res); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        const ExecStatusType t = PQresultStatus(res);
        return t == PGRES_COMMAND_OK || t == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(res); }
    std::string at(int row, int col) const { return PQgetvalue(res, row, col); }
};

inline PGresult* exec(PGconn* db, const char* sql, const std::vector<std::string>& params) {
    // These pointers refer into params, which outlives the call below, so no text is copied.
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    PGresult* res = PQexecParams(db, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType t = PQresultStatus(res);
    if (t != PGRES_COMMAND_OK && t != PGRES_TUPLES_OK)
        std::fprintf(stderr, "lobbyd: database: %s", PQerrorMessage(db));
    return res;
}

// The answer a module's handler fills: a code and attributes.
struct Reply {
    std::string code = "ok";
    std::map<std::string, std::string> attrs;
};

} // namespace lobbyd
