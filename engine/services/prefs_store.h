#pragma once
// The player's progress between runs (name, coins, chosen and owned characters, level): a small
// key/value store on disk. A write that returned survives a crash of the game right after; a file
// that cannot be read is moved aside and replaced by a fresh store; a store that can be read but not
// written (a read-only folder, a full disk) is played on from a copy in memory, said once in the log;
// a failed write is logged and the game goes on. Two copies of the game may share one store.
#include <functional>
#include <map>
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
    // Adds delta to the int stored at key (the default when there is none) in one step and returns
    // the new value: two copies of the game adding to one store both count.
    int addInt(const std::string& key, int delta, int defaultValue);
    // Stores value as this copy's new int at key, keeping what other copies of the game changed
    // there since this copy last read or wrote it: the change this copy made (value minus what it
    // last saw) is added to what is stored now. A balance two copies each add to stays right. A
    // key this copy never saw is simply set. Returns what is stored now.
    int mergeInt(const std::string& key, int value, int defaultValue);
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

    // Told the key of every write, after it was made (tests and tools follow the order of writes).
    void setWriteListener(std::function<void(const std::string& key)> listener) { onWrite_ = std::move(listener); }

private:
    PrefsStore(std::string path, sqlite3* db, LogFn log);
    std::optional<Entry> lookup(const std::string& key) const;
    void logFailure(const std::string& what) const;

    std::string path_;
    sqlite3* db_;
    LogFn log_;
    mutable std::map<std::string, int> seen_;   // the int this copy last read or wrote, per key
    std::function<void(const std::string&)> onWrite_;
};

} // namespace glyph
