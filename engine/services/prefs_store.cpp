#include "engine/services/prefs_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace glyph {
namespace {

const std::string kInMemory = ":memory:";
// Long enough to wait out another copy of the game saving, short enough not to look frozen.
constexpr int kBusyTimeoutMs = 5000;

const char* const kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    "key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL)";
const char* const kIntType = "int";
const char* const kStringType = "string";
// Each write is a single statement, so it commits on its own.
const char* const kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";

// One prepared statement, finalized when it goes out of scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::string& text) {
        if (stmt_) sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bind(int index, int value) {
        if (stmt_) sqlite3_bind_int(stmt_, index, value);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code (also the one of a failed prepare).
    int step() {
        if (stmt_) rc_ = sqlite3_step(stmt_);
        return rc_;
    }
    sqlite3_stmt* row() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string columnText(sqlite3_stmt* row, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(row, column))) : std::string();
}

// A row (key, type, value) as an entry; rows of an unknown type or a mistyped value do not count.
std::optional<PrefsStore::Entry> entryFromRow(sqlite3_stmt* row) {
    std::string key = columnText(row, 0);
    std::string type = columnText(row, 1);
    int valueType = sqlite3_column_type(row, 2);
    if (type == kIntType && valueType == SQLITE_INTEGER) {
        sqlite3_int64 value = sqlite3_column_int64(row, 2);
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return std::nullopt;
        return PrefsStore::Entry{std::move(key), true, static_cast<int>(value), {}};
    }
    if (type == kStringType && valueType == SQLITE_TEXT) {
        return PrefsStore::Entry{std::move(key), false, 0, columnText(row, 2)};
    }
    return std::nullopt;
}

bool isBusy(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool isCorrupt(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// What a look at an existing file found.
struct Health {
    enum Kind { Good, Unreadable, Busy, Failed } kind;
    std::string reason;
};

Health fromError(sqlite3* db, int rc) {
    if (isCorrupt(rc)) return {Health::Unreadable, sqlite3_errmsg(db)};
    if (isBusy(rc)) return {Health::Busy, sqlite3_errmsg(db)};
    return {Health::Failed, sqlite3_errmsg(db)};
}

// Reads every page once, so a damaged or truncated file shows up now rather than at the first read.
Health checkPages(sqlite3* db) {
    Statement check(db, "PRAGMA quick_check(1)");
    int rc = check.step();
    if (rc != SQLITE_ROW) return fromError(db, rc);
    std::string verdict = columnText(check.row(), 0);
    if (verdict != "ok") return {Health::Unreadable, verdict};
    return {Health::Good, {}};
}

// An empty database, or one holding just our table with our columns; anything else is some other
// program's file.
Health checkSchema(sqlite3* db) {
    Statement objects(db, "SELECT name FROM sqlite_master");
    int rc;
    while ((rc = objects.step()) == SQLITE_ROW) {
        std::string name = columnText(objects.row(), 0);
        if (name != "prefs" && name != "sqlite_autoindex_prefs_1") return {Health::Unreadable, "holds '" + name + "'"};
    }
    if (rc != SQLITE_DONE) return fromError(db, rc);

    Statement columns(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::string layout;
    while ((rc = columns.step()) == SQLITE_ROW) {
        layout += columnText(columns.row(), 0) + (sqlite3_column_int(columns.row(), 1) ? "*" : "") + " ";
    }
    if (rc != SQLITE_DONE) return fromError(db, rc);
    if (!layout.empty() && layout != "key* type value ") return {Health::Unreadable, "its prefs table has columns " + layout};
    return {Health::Good, {}};
}

Health inspect(sqlite3* db) {
    Health pages = checkPages(db);
    return pages.kind == Health::Good ? checkSchema(db) : pages;
}

sqlite3* connect(const std::string& path) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw std::runtime_error("cannot create the preference store " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    return db;
}

// Returns the error message, empty on success; `rc` is the result code of the last step.
std::string execute(sqlite3* db, const char* sql, int& rc) {
    Statement statement(db, sql);
    while ((rc = statement.step()) == SQLITE_ROW) {
    }
    return rc == SQLITE_DONE ? std::string() : std::string(sqlite3_errmsg(db));
}

// Like execute, but a busy store is waited for. Switching to WAL and creating the table can meet
// another copy of the game doing the same to a new file; SQLite then reports "locked" at once,
// without its busy handler, to avoid a deadlock, so the wait is ours.
std::string executeWaiting(sqlite3* db, const char* sql) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (;;) {
        int rc = SQLITE_OK;
        std::string error = execute(db, sql, rc);
        if (error.empty() || !isBusy(rc) || std::chrono::steady_clock::now() >= deadline)
            return error;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// WAL with a full sync at each commit: a committed write is on disk before the call returns.
void prepareTable(sqlite3* db, const std::string& path, const PrefsStore::LogFn& log) {
    for (const char* sql : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL", kCreateTable}) {
        std::string error = executeWaiting(db, sql);
        if (!error.empty()) log("prefs: could not set up " + path + " (" + sql + "): " + error);
    }
}

void createParentFolders(const std::string& path) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(parent, error);
    if (error) {
        throw std::runtime_error("cannot create the preference store " + path + ": cannot create folder " +
                                 parent.string() + ": " + error.message());
    }
}

// Never replaces an existing file; false with errno set when the rename did not happen.
bool renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // Filesystems without that rename flag: a hard link never replaces either.
    if (link(from.c_str(), to.c_str()) != 0) return false;
    unlink(from.c_str());
    return true;
}

// Moves an unreadable store to <path>.corrupt-<unix time>[-n] and returns that name. Its write-ahead
// log goes with it: the log belongs to that file, not to the fresh store.
std::string moveAside(const std::string& path) {
    const std::string stem = path + ".corrupt-" + std::to_string(std::time(nullptr));
    for (int attempt = 0;; ++attempt) {
        std::string aside = attempt == 0 ? stem : stem + "-" + std::to_string(attempt);
        if (renameNoReplace(path, aside)) {
            std::string wal = path + "-wal";
            if (access(wal.c_str(), F_OK) == 0 && !renameNoReplace(wal, aside + "-wal")) unlink(wal.c_str());
            unlink((path + "-shm").c_str());
            return aside;
        }
        if (errno != EEXIST) {
            throw std::runtime_error("cannot create the preference store " + path +
                                     ": the file there is unreadable and cannot be moved aside: " +
                                     std::strerror(errno));
        }
    }
}

// Every line the store logs is one line: SQLite's own reasons (an integrity report) may hold
// line breaks, and a second half without the log's clock prefix would read as another event.
std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// A file that is there, holds something, and does not start as an SQLite database does is no store
// (SQLite would take a file shorter than its header for an empty database and overwrite it).
bool holdsSomethingElse(const std::string& path) {
    static const char kMagic[] = "SQLite format 3";   // the terminating zero is part of the header
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[sizeof kMagic] = {};
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n > 0 && (n < sizeof head || std::memcmp(head, kMagic, sizeof head) != 0);
}

// The store as it stands, opened without touching anything next to it: no journal or shared-memory
// side file is made, so this works in a read-only folder and on a full disk. Its rows go into a
// store in memory, which the game then plays on. Null when even that fails.
sqlite3* readOnlyCopy(const std::string& path, std::string& reason) {
    sqlite3* disk = nullptr;
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            uri += escaped;
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    int rc = sqlite3_open_v2(uri.c_str(), &disk, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    sqlite3* memory = nullptr;
    if (rc == SQLITE_OK && checkSchema(disk).kind == Health::Good &&
        sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_backup* copy = sqlite3_backup_init(memory, "main", disk, "main");
        rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(memory);
        sqlite3_backup_finish(copy);
        if (rc == SQLITE_DONE) {
            sqlite3_close_v2(disk);
            sqlite3_extended_result_codes(memory, 1);
            return memory;
        }
    }
    reason = disk ? sqlite3_errmsg(disk) : sqlite3_errstr(rc);
    sqlite3_close_v2(memory);
    sqlite3_close_v2(disk);
    return nullptr;
}

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : ".";
}

} // namespace

std::unique_ptr<PrefsStore> PrefsStore::open(const std::string& path, LogFn log) {
    if (log) log = [inner = std::move(log)](const std::string& line) { inner(oneLine(line)); };
    else log = [](const std::string&) {};
    if (path != kInMemory) createParentFolders(path);
    sqlite3* db = connect(path);
    if (path != kInMemory) {
        Health health = holdsSomethingElse(path) ? Health{Health::Unreadable, "not an SQLite database"} : inspect(db);
        if (health.kind == Health::Failed) {
            // The file reads, but not as SQLite reads a store it may write: a read-only folder or a
            // full disk refuses the side files. What is stored is still the player's progress.
            std::string why;
            if (sqlite3* copy = readOnlyCopy(path, why)) {
                sqlite3_close_v2(db);
                log("prefs: " + path + " cannot be written (" + health.reason +
                    "); playing on with the progress stored there, but nothing will be saved");
                return std::unique_ptr<PrefsStore>(new PrefsStore(path, copy, std::move(log)));
            }
        }
        if (health.kind == Health::Unreadable) {
            // Closing would otherwise fold the write-ahead log into the file we mean to keep as it is.
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close_v2(db);
            std::string aside = moveAside(path);
            log("prefs: " + path + " is not a readable preference store (" + health.reason + "); moved it to " +
                aside + " and started a fresh store");
            db = connect(path);
        } else if (health.kind != Health::Good) {
            log("prefs: could not check " + path + " (" + health.reason + "); going on with it");
        }
    }
    prepareTable(db, path, log);
    return std::unique_ptr<PrefsStore>(new PrefsStore(path, db, std::move(log)));
}

std::string PrefsStore::defaultPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    std::string folder = dataHome && *dataHome ? std::string(dataHome) : homeFolder() + "/.local/share";
    return folder + "/glyphrun/prefs.db";
}

PrefsStore::PrefsStore(std::string path, sqlite3* db, LogFn log)
    : path_(std::move(path)), db_(db), log_(std::move(log)) {}

PrefsStore::~PrefsStore() { sqlite3_close_v2(db_); }

void PrefsStore::logFailure(const std::string& what) const {
    log_("prefs: could not " + what + " in " + path_ + ": " + sqlite3_errmsg(db_));
}

std::optional<PrefsStore::Entry> PrefsStore::lookup(const std::string& key) const {
    Statement select(db_, "SELECT key, type, value FROM prefs WHERE key = ?1");
    select.bind(1, key);
    int rc = select.step();
    if (rc == SQLITE_ROW) return entryFromRow(select.row());
    if (rc != SQLITE_DONE) logFailure("read '" + key + "'");
    return std::nullopt;
}

int PrefsStore::getInt(const std::string& key, int defaultValue) const {
    std::optional<Entry> entry = lookup(key);
    const int value = entry && entry->isInt ? entry->intValue : defaultValue;
    seen_[key] = value;
    return value;
}

int PrefsStore::mergeInt(const std::string& key, int value, int defaultValue) {
    auto seen = seen_.find(key);
    if (seen == seen_.end()) {
        setInt(key, value);
        return value;
    }
    const long long change = static_cast<long long>(value) - seen->second;
    const int delta = static_cast<int>(std::clamp<long long>(change, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    return addInt(key, delta, defaultValue);
}

std::string PrefsStore::getString(const std::string& key, const std::string& defaultValue) const {
    std::optional<Entry> entry = lookup(key);
    return entry && !entry->isInt ? entry->stringValue : defaultValue;
}

bool PrefsStore::hasKey(const std::string& key) const { return lookup(key).has_value(); }

void PrefsStore::setInt(const std::string& key, int value) {
    Statement upsert(db_, kUpsert);
    upsert.bind(1, key);
    upsert.bind(2, std::string(kIntType));
    upsert.bind(3, value);
    if (upsert.step() != SQLITE_DONE) logFailure("save '" + key + "'");
    seen_[key] = value;
    if (onWrite_) onWrite_(key);
}

int PrefsStore::addInt(const std::string& key, int delta, int defaultValue) {
    // One statement, so that two copies of the game adding at once both count. A key holding a text
    // counts as holding the default; the sum saturates instead of wrapping.
    Statement add(db_,
                  "INSERT INTO prefs (key, type, value) VALUES (?1, 'int', max(-2147483648, min(2147483647, ?2 + ?3))) "
                  "ON CONFLICT (key) DO UPDATE SET value = max(-2147483648, min(2147483647, "
                  "(CASE WHEN type = 'int' AND typeof(value) = 'integer' THEN value ELSE ?2 END) + ?3)), type = 'int' "
                  "RETURNING value");
    add.bind(1, key);
    add.bind(2, defaultValue);
    add.bind(3, delta);
    if (add.step() != SQLITE_ROW) {
        logFailure("save '" + key + "'");
        const long long sum = static_cast<long long>(getInt(key, defaultValue)) + delta;
        const int value = static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        seen_[key] = value;   // what this copy now holds, though the store did not take it
        return value;
    }
    const int value = static_cast<int>(sqlite3_column_int64(add.row(), 0));
    while (add.step() == SQLITE_ROW) {
    }
    seen_[key] = value;
    if (onWrite_) onWrite_(key);
    return value;
}

void PrefsStore::setString(const std::string& key, const std::string& value) {
    Statement upsert(db_, kUpsert);
    upsert.bind(1, key);
    upsert.bind(2, std::string(kStringType));
    upsert.bind(3, value);
    if (upsert.step() != SQLITE_DONE) logFailure("save '" + key + "'");
    if (onWrite_) onWrite_(key);
}

void PrefsStore::deleteKey(const std::string& key) {
    Statement remove(db_, "DELETE FROM prefs WHERE key = ?1");
    remove.bind(1, key);
    if (remove.step() != SQLITE_DONE) logFailure("delete '" + key + "'");
}

std::vector<PrefsStore::Entry> PrefsStore::entries() const {
    std::vector<Entry> found;
    Statement select(db_, "SELECT key, type, value FROM prefs ORDER BY key");
    int rc;
    while ((rc = select.step()) == SQLITE_ROW) {
        if (std::optional<Entry> entry = entryFromRow(select.row())) found.push_back(std::move(*entry));
    }
    if (rc != SQLITE_DONE) logFailure("list the entries");
    return found;
}

} // namespace glyph
