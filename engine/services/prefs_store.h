#pragma once
// The player's progress between runs (name, coins, chosen and owned characters, level): a small
// key/value store on disk. A write that returned survives a crash of the game right after; a file
// that cannot be read is moved aside and replaced by a fresh store; a failed write is logged and the
// game goes on. Two copies of the game may share one store.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace glyph {

class PrefsStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    // Opens (creating if needed, parent folders included) the store at path, or an in-memory store
    // for ":memory:". An unreadable file is moved aside with one log line, never overwritten.
    // Throws std::runtime_error only when not even a fresh store can be created there.
    static std::unique_ptr<PrefsStore> open(const std::string& path, LogFn log = {});

    // $XDG_DATA_HOME/glyphrun/prefs.db, or $HOME/.local/share/glyphrun/prefs.db without it.
    static std::string defaultPath();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // A key holding the other type reads as the default; writing the other type replaces it.
    int getInt(const std::string& key, int defaultValue) const;
    void setInt(const std::string& key, int value);
    std::string getString(const std::string& key, const std::string& defaultValue) const;
    void setString(const std::string& key, const std::string& value);
    bool hasKey(const std::string& key) const;
    void deleteKey(const std::string& key);

    struct Entry {
        std::string key;
        bool isInt = false;
        int intValue = 0;
        std::string stringValue;
    };
    std::vector<Entry> entries() const;  // sorted by key, for the --dump report

    const std::string& path() const { return path_; }

private:
    PrefsStore(std::string path, sqlite3* db, LogFn log);
    std::optional<Entry> lookup(const std::string& key) const;
    void logFailure(const std::string& what) const;

    std::string path_;
    sqlite3* db_;
    LogFn log_;
};

} // namespace glyph
