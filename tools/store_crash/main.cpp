// The two halves of the preference store's crash test (scripts/store-crash runs them):
//
//   store_crash write STORE ROUND   writes ints and texts to STORE as fast as it can, printing
//                                   "KEY VALUE" on stdout after each write has returned, until
//                                   it is killed
//   store_crash check STORE ACKS    exits 0 when STORE is sound and holds, for every key, the
//                                   value last acknowledged in the file ACKS (or a later one the
//                                   writer had under way when it was killed); else prints what
//                                   is wrong and exits 1
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/services/prefs_store.h"

namespace {

constexpr int kKeys = 40;

// Every value a round writes is unique and grows, so "a later one" can be told from an older one.
std::string keyOf(long i) { return (i % 2 ? "name " : "coins ") + std::to_string(i % kKeys); }

int write(const std::string& store, long round) {
    auto prefs = glyph::PrefsStore::open(store, [](const std::string& line) { std::cerr << line << "\n"; });
    for (long i = 0;; ++i) {
        const long value = round * 1000000L + i;   // fits an int for up to 2,000 rounds
        const std::string key = keyOf(i);
        if (i % 2) prefs->setString(key, "v" + std::to_string(value));
        else prefs->setInt(key, static_cast<int>(value));
        std::printf("%s=%ld\n", key.c_str(), value);
        std::fflush(stdout);
    }
}

long storedValue(const glyph::PrefsStore& prefs, const std::string& key) {
    if (key.rfind("name ", 0) == 0) {
        const std::string text = prefs.getString(key, "");
        return text.size() > 1 ? std::atol(text.c_str() + 1) : -1;
    }
    return prefs.getInt(key, -1);
}

int check(const std::string& store, const std::string& acks) {
    std::map<std::string, long> acknowledged;
    std::ifstream in(acks);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;   // a line cut short by the kill
        acknowledged[line.substr(0, eq)] = std::atol(line.c_str() + eq + 1);
    }
    // Killed before it made the store: fine while nothing was acknowledged.
    if (access(store.c_str(), F_OK) != 0) {
        if (acknowledged.empty()) return 0;
        std::cout << "store_crash: " << store << " is gone\n";
        return 1;
    }
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(store.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
        const bool sound = sqlite3_step(stmt) == SQLITE_ROW &&
                           std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) == "ok";
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        if (!sound) {
            std::cout << "store_crash: " << store << " is damaged\n";
            return 1;
        }
    }
    std::vector<std::string> problems;
    auto prefs = glyph::PrefsStore::open(store, [&](const std::string& line) { problems.push_back(line); });
    for (const auto& [key, value] : acknowledged) {
        const long stored = storedValue(*prefs, key);
        if (stored < value) problems.push_back(key + ": acknowledged " + std::to_string(value) + ", stored " + std::to_string(stored));
    }
    for (const auto& p : problems) std::cout << "store_crash: " << p << "\n";
    return problems.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (argc == 4 && mode == "write") return write(argv[2], std::atol(argv[3]));
    if (argc == 4 && mode == "check") return check(argv[2], argv[3]);
    std::cerr << "usage: store_crash write STORE ROUND | store_crash check STORE ACKS\n";
    return 2;
}
