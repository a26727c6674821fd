/*
 * Tests a store of int and string preferences kept in an SQLite file. The fixture gives each test
 * its own folder, the path of the store and a list of logged lines; openStore uses the path as it
 * stands at the call and sends what the store logs to that list. Tests destroy a store and open it
 * again to see what reached the disk. Crashes, locks and a full disk are played in forked
 * children, which report through a Pipe or their exit code. Files that are no usable store come
 * from small generators and must turn up unchanged under a .corrupt- name.
 */
#include "engine/services/prefs_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace glyph {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/glyph_prefs_XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A file that is missing or cannot be opened reads as an empty string, which is why some tests
// check the size before they compare.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// One-way channel from a forked child to the test. Receiving first closes the test's own write end,
// so a child that died before sending reads as end of file instead of hanging the test.
class Pipe {
public:
    Pipe() {
        if (pipe(fds_) != 0) throw std::runtime_error("pipe failed");
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    // For use in the child: a failed or short write ends the calling process at once with code 90.
    // An empty text writes nothing and counts as success.
    void send(const std::string& text) {
        if (write(fds_[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(90);
    }
    bool receiveByte() {
        closeEnd(1);
        char byte;
        return read(fds_[0], &byte, 1) == 1;
    }
    // Reads until end of file, so it returns only when the child's write end is closed as well, at
    // the latest by its exit.
    std::string receiveAll() {
        closeEnd(1);
        std::string text;
        char buffer[256];
        for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    // The -1 makes a second call do nothing, so the destructor can follow a receive that already
    // closed one end. Closing the old number again could hit another file that got it since.
    void closeEnd(int end) {
        if (fds_[end] >= 0) close(fds_[end]);
        fds_[end] = -1;
    }
    int fds_[2] = {-1, -1};
};

// Runs body in a forked child that leaves through _exit with body's result, so it never returns into
// the test runner (and the sanitizers' exit checks run only in the test process).
pid_t forkChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    // Stays 99 if body throws, so an exception in the child shows up as a failed exit code.
    int code = 99;
    try {
        code = body();
    } catch (...) {
    }
    _exit(code);
}

// Waits for the child and collects it, so it can be asked only once per child. A child killed by a
// signal has no exit code and gives -1, which a check for 0 does not take for success.
int exitCodeOf(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

class PrefsStoreTest : public ::testing::Test {
protected:
    // The callback keeps a pointer to the fixture, so a store must not outlive it; the tests hold
    // theirs in local variables.
    PrefsStore::LogFn logger() {
        return [this](const std::string& line) { log.push_back(line); };
    }
    std::unique_ptr<PrefsStore> openStore() { return PrefsStore::open(path, logger()); }
    // Stores moved aside next to path (their write-ahead logs left out).
    std::set<std::string> movedAside() const {
        std::set<std::string> names;
        for (const auto& file : fs::directory_iterator(dir.path())) {
            std::string name = file.path().string();
            if (name.starts_with(path + ".corrupt-") && !name.ends_with("-wal")) names.insert(name);
        }
        return names;
    }

    TempDir dir;
    std::string path = dir.file("prefs.db");
    std::vector<std::string> log;
};

// Defaults that no stored value below uses, so a wrong answer cannot pass for a right one.
constexpr int kNoInt = -77;
const std::string kNoString = "<none>";

struct Stored {
    std::string key;
    std::variant<int, std::string> value;
};

// 0 and the empty text must not read as absent, both int limits must fit, and the text 42 must
// stay a text. Quotes, SQL fragments and parameter marks must come back as written, in a key too.
// The last value needs its length, 3, because the literal would otherwise end at the zero byte
// after a.
const std::vector<Stored> kProgress = {
    {"coins", 1234},
    {"level", 0},
    {"int max", INT_MAX},
    {"int min", INT_MIN},
    {"minus one", -1},
    {"name", std::string("Ada")},
    {"empty", std::string()},
    {"quotes", std::string("it's \"quoted\" ''")},
    {"fragment", std::string("x'); DROP TABLE prefs; --")},
    {"'; DELETE FROM prefs; --", std::string("the key is a fragment too")},
    {"placeholders", std::string("?1 :name @a $b %s")},
    {"digits", std::string("42")},
    {"unicode", std::string("na\xc3\xafve \xe2\x9c\x93 \xe6\x97\xa5\xe6\x9c\xac")},
    {"inner nul", std::string("a\0b", 3)},
};

// Each value is also asked for as the other type, which must give the default. Nothing is
// converted: the key digits holds the text 42, and getInt on it gives kNoInt.
void expectHolds(const PrefsStore& store, const std::vector<Stored>& values) {
    for (const Stored& stored : values) {
        SCOPED_TRACE(stored.key);
        EXPECT_TRUE(store.hasKey(stored.key));
        if (const int* number = std::get_if<int>(&stored.value)) {
            EXPECT_EQ(store.getInt(stored.key, kNoInt), *number);
            EXPECT_EQ(store.getString(stored.key, kNoString), kNoString);
        } else {
            EXPECT_EQ(store.getString(stored.key, kNoString), std::get<std::string>(stored.value));
            EXPECT_EQ(store.getInt(stored.key, kNoInt), kNoInt);
        }
    }
}

void storeAll(PrefsStore& store, const std::vector<Stored>& values) {
    for (const Stored& stored : values) {
        if (const int* number = std::get_if<int>(&stored.value)) {
            store.setInt(stored.key, *number);
        } else {
            store.setString(stored.key, std::get<std::string>(stored.value));
        }
    }
}

TEST_F(PrefsStoreTest, ValuesRoundTripVerbatimAndSurviveReopening) {
    path = dir.file("saves/player/prefs.db");  // the folders do not exist yet
    auto store = openStore();
    EXPECT_EQ(store->path(), path);
    storeAll(*store, kProgress);
    expectHolds(*store, kProgress);
    EXPECT_FALSE(store->hasKey("never written"));
    EXPECT_EQ(store->getInt("never written", kNoInt), kNoInt);

    store.reset();
    store = openStore();
    expectHolds(*store, kProgress);

    // entries() has to come sorted by key. std::map orders std::string by unsigned bytes, as
    // SQLite's default text comparison does, so the two can be walked side by side once their
    // sizes are known to match.
    std::map<std::string, Stored> sorted;
    for (const Stored& stored : kProgress) sorted.emplace(stored.key, stored);
    std::vector<PrefsStore::Entry> entries = store->entries();
    ASSERT_EQ(entries.size(), sorted.size());
    auto expected = sorted.begin();
    for (const PrefsStore::Entry& entry : entries) {
        EXPECT_EQ(entry.key, expected->first);
        const int* number = std::get_if<int>(&expected->second.value);
        EXPECT_EQ(entry.isInt, number != nullptr) << entry.key;
        if (number) EXPECT_EQ(entry.intValue, *number) << entry.key;
        else EXPECT_EQ(entry.stringValue, std::get<std::string>(expected->second.value)) << entry.key;
        ++expected;
    }
    // The message after << is evaluated only if the check fails, so log.front() is not called on
    // an empty list.
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, InMemoryStoreKeepsValuesWhileOpenAndWritesNoFile) {
    // This name is SQLite's own for a database in memory, and each connection to it gets a
    // separate one. That is why the second opening below is empty while the first still holds its
    // values.
    auto store = PrefsStore::open(":memory:", logger());
    storeAll(*store, kProgress);
    expectHolds(*store, kProgress);
    EXPECT_EQ(store->entries().size(), kProgress.size());
    EXPECT_FALSE(fs::exists(":memory:"));
    EXPECT_TRUE(PrefsStore::open(":memory:")->entries().empty());
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, RewritingReplacesValueAndTypeAndDeleteRemoves) {
    auto store = openStore();
    store->setInt("level", 3);
    store->setInt("level", 4);
    EXPECT_EQ(store->getInt("level", kNoInt), 4);

    // A key has one value of one type, so writing a text over an int hides the int and leaves a
    // single entry, not one of each type.
    store->setString("level", "four");
    EXPECT_EQ(store->getInt("level", kNoInt), kNoInt);
    EXPECT_EQ(store->getString("level", kNoString), "four");
    ASSERT_EQ(store->entries().size(), 1u);
    EXPECT_FALSE(store->entries()[0].isInt);

    store->setInt("level", 5);
    EXPECT_EQ(store->getString("level", kNoString), kNoString);
    EXPECT_EQ(store->getInt("level", kNoInt), 5);

    store->setString("name", "Ada");
    store->deleteKey("level");
    store->deleteKey("never written");
    store.reset();
    store = openStore();
    EXPECT_FALSE(store->hasKey("level"));
    EXPECT_EQ(store->getInt("level", kNoInt), kNoInt);
    EXPECT_EQ(store->getString("name", kNoString), "Ada");
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, WriteThatReturnedSurvivesKillNine) {
    Pipe written;
    pid_t child = forkChild([&] {
        // The child opens a store of its own, since an SQLite connection must not be carried
        // across a fork.
        auto store = PrefsStore::open(path);
        store->setInt("coins", 4321);
        store->setString("name", "Ada");
        store->setInt("coins", 4322);
        // Sent after the last write has returned, so the parent's kill cannot come before the
        // values the test expects.
        written.send("w");
        // Waiting here keeps the store open; returning would close it and fold the log back into
        // the main file.
        for (;;) pause();
        return 0;
    });
    ASSERT_TRUE(written.receiveByte());
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Never closed, so the values sit only in the write-ahead log the reopening must recover.
    EXPECT_TRUE(fs::exists(path + "-wal"));

    auto store = openStore();
    EXPECT_EQ(store->getInt("coins", kNoInt), 4322);
    EXPECT_EQ(store->getString("name", kNoString), "Ada");
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, TwoStoresOnOneFileSeeEachOthersWrites) {
    auto first = openStore();
    auto second = openStore();
    // Writer and reader swap each turn, with coins going 0, 100, up to 500. A store that answered
    // from its own copy would fail: after turn 1 the second store knows 100, and in turn 2 it has
    // to read the 200 that the first one wrote.
    for (int turn = 0; turn < 6; ++turn) {
        PrefsStore& writer = turn % 2 ? *second : *first;
        PrefsStore& reader = turn % 2 ? *first : *second;
        writer.setInt("coins", turn * 100);
        EXPECT_EQ(reader.getInt("coins", kNoInt), turn * 100) << "turn " << turn;
        writer.setString("name", "player " + std::to_string(turn));
        EXPECT_EQ(reader.getString("name", kNoString), "player " + std::to_string(turn)) << "turn " << turn;
    }
    first->setString("coins", "many");
    EXPECT_EQ(second->getInt("coins", kNoInt), kNoInt);
    second->deleteKey("name");
    EXPECT_FALSE(first->hasKey("name"));
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kWrites = 60;
    Pipe started;
    pid_t child = forkChild([&] {
        int failures = 0;
        // A failed expectation in the child would not reach the test runner, so logged lines are
        // counted and turned into the exit code.
        auto store = PrefsStore::open(path, [&](const std::string&) { ++failures; });
        started.send("s");
        for (int i = 0; i < kWrites; ++i) store->setInt("child " + std::to_string(i), i);
        return failures == 0 ? 0 : 1;
    });
    // Opened without waiting for the child, so the two may meet while the file is first being
    // made. The byte is awaited only after that, and then both sides write.
    auto store = openStore();
    ASSERT_TRUE(started.receiveByte());
    for (int i = 0; i < kWrites; ++i) store->setInt("parent " + std::to_string(i), i);
    EXPECT_EQ(exitCodeOf(child), 0) << "the other process logged a failure";

    store.reset();
    store = openStore();
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(store->getInt("child " + std::to_string(i), kNoInt), i);
        EXPECT_EQ(store->getInt("parent " + std::to_string(i), kNoInt), i);
    }
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, StoreLockedByAnotherProcessIsWaitedForNotMovedAside) {
    // The temporary store closes at the end of this statement, so the fork below carries no open
    // connection into the child.
    openStore()->setInt("coins", 77);
    Pipe locked;
    pid_t child = forkChild([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // Exclusive locking keeps everyone else out, readers included, until the commit.
        int rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
        // Sent once the lock has been tried, so the opening below meets it. Whether it was really
        // taken travels back in the exit code; otherwise the test could pass without any waiting.
        locked.send("l");
        usleep(300 * 1000);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc == SQLITE_OK ? 0 : 1;
    });
    ASSERT_TRUE(locked.receiveByte());
    auto store = openStore();
    EXPECT_EQ(store->getInt("coins", kNoInt), 77);
    EXPECT_EQ(exitCodeOf(child), 0);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_TRUE(movedAside().empty());
}

TEST_F(PrefsStoreTest, FailedWriteIsLoggedOnceAndTheGameGoesOn) {
    Pipe report;
    pid_t child = forkChild([&] {
        std::vector<std::string> lines;
        auto store = PrefsStore::open(path, [&](const std::string& line) { lines.push_back(line); });
        store->setString("name", "Ada");
        // A file size limit makes the disk look full to this process.
        signal(SIGXFSZ, SIG_IGN);
        // 256 KiB for a file, against a value of 2 MiB, eight times as much. With SIGXFSZ ignored,
        // a write past the limit fails with an error instead of killing the process.
        rlimit limit{256 * 1024, 256 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        store->setString("big", std::string(2 * 1024 * 1024, 'x'));
        std::ostringstream problems;
        if (lines.size() != 1 || lines[0].find("big") == std::string::npos) problems << "log lines " << lines.size() << "; ";
        if (store->hasKey("big")) problems << "the failed value reads back; ";
        if (store->getString("name", "") != "Ada") problems << "the earlier value is lost; ";
        store->setInt("coins", 9);
        if (lines.size() != 1) problems << "a small write after it failed too; ";
        report.send(problems.str());
        return 0;
    });
    // A child that died early would leave the pipe empty too, so the exit code below is needed to
    // tell that from success.
    EXPECT_EQ(report.receiveAll(), "");
    EXPECT_EQ(exitCodeOf(child), 0) << "the failed write threw or crashed";

    auto store = openStore();
    EXPECT_EQ(store->getString("name", kNoString), "Ada");
    EXPECT_EQ(store->getInt("coins", kNoInt), 9);
    EXPECT_FALSE(store->hasKey("big"));
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, OpenThrowsWhenNotEvenAFreshStoreCanBeMade) {
    writeBytes(dir.file("plain file"), "x");
    path = dir.file("plain file/prefs.db");  // its folder would have to be a file
    try {
        openStore();
        FAIL() << "opened a store under a plain file";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr(path));
    }
}

// Bytes of a file that is not our store, made in the scratch folder given.
struct Unreadable {
    const char* name;
    std::function<std::string(const std::string& scratch)> bytes;
};

std::string sqliteFile(const std::string& scratch, const char* sql) {
    std::string file = scratch + "/other.db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return readBytes(file);
}

// A healthy store of a dozen pages, closed.
std::string fullStore(const std::string& scratch) {
    std::string file = scratch + "/full.db";
    {
        // The inner block closes the store before the file is read, which brings the writes out of
        // the log into the main file. 300 values of 100 bytes make at least 30000 bytes.
        auto store = PrefsStore::open(file);
        for (int i = 0; i < 300; ++i) store->setString("key " + std::to_string(i), std::string(100, 'v'));
    }
    return readBytes(file);
}

std::string garbage(size_t size) {
    std::mt19937 random(7);
    std::string bytes;
    for (size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>(random()));
    return bytes;
}

// GoogleTest finds this through argument-dependent lookup and prints the name; otherwise it would
// dump the bytes of the struct.
void PrintTo(const Unreadable& unreadable, std::ostream* out) { *out << unreadable.name; }

// TruncatedStore and DamagedPages keep a good first half, so the header looks right and the damage
// has to be found further in. The last two are sound SQLite databases with other tables: one has
// no prefs at all, the other a prefs table whose columns are name and amount. Both must go aside
// like the damaged ones.
const Unreadable kUnreadable[] = {
    {"GarbageBytes", [](const std::string&) { return garbage(5000); }},
    {"TruncatedStore",
     [](const std::string& scratch) {
         std::string bytes = fullStore(scratch);
         return bytes.substr(0, bytes.size() / 2);
     }},
    {"DamagedPages",
     [](const std::string& scratch) {
         std::string bytes = fullStore(scratch);
         std::mt19937 random(11);
         for (size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = static_cast<char>(random());
         return bytes;
     }},
    {"ForeignSchema",
     [](const std::string& scratch) {
         return sqliteFile(scratch, "CREATE TABLE scores (player TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
     }},
    {"PrefsTableOfAnotherShape",
     [](const std::string& scratch) {
         return sqliteFile(scratch, "CREATE TABLE prefs (name TEXT, amount INTEGER); INSERT INTO prefs VALUES ('a', 1);");
     }},
};

class UnreadableFileTest : public PrefsStoreTest, public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableFileTest, IsMovedAsideWithOneLogLineAndAFreshStoreStarts) {
    // The generators work in a folder of their own, and movedAside does not look into subfolders.
    fs::create_directory(dir.file("scratch"));
    const std::string bytes = GetParam().bytes(dir.file("scratch"));
    ASSERT_GT(bytes.size(), 1000u);
    writeBytes(path, bytes);
    // Earlier moved-aside files around the current time must be left as they are.
    std::map<std::string, std::string> earlier;
    // These names end in a time in seconds, from one second ago to three ahead, at least five in
    // all. A store that names its moved file by the current second finds that name taken and has
    // to choose another without overwriting.
    for (std::time_t t = std::time(nullptr) - 1; t <= std::time(nullptr) + 3; ++t) {
        std::string name = path + ".corrupt-" + std::to_string(t);
        earlier[name] = "earlier " + name;
        writeBytes(name, earlier[name]);
    }

    auto store = openStore();
    EXPECT_TRUE(store->entries().empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].find('\n'), std::string::npos) << "one line, all of it behind the log's clock: " << log[0];
    std::set<std::string> moved = movedAside();
    for (const auto& [name, content] : earlier) moved.erase(name);
    ASSERT_EQ(moved.size(), 1u) << log[0];
    const std::string aside = *moved.begin();
    EXPECT_THAT(log[0], HasSubstr(path));
    EXPECT_THAT(log[0], HasSubstr(aside));
    // Compared inside EXPECT_TRUE, so a failure prints the message and not thousands of raw bytes.
    EXPECT_TRUE(readBytes(aside) == bytes) << "the moved file changed";
    for (const auto& [name, content] : earlier) EXPECT_EQ(readBytes(name), content) << name;

    store->setInt("coins", 5);
    store.reset();
    store = openStore();
    EXPECT_EQ(store->getInt("coins", kNoInt), 5);
    EXPECT_EQ(log.size(), 1u) << log.back();
}

INSTANTIATE_TEST_SUITE_P(PrefsStore, UnreadableFileTest, ::testing::ValuesIn(kUnreadable),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite takes a file shorter than its header for an empty database and would write over it; a
// file of a few bytes is damaged like any other and goes aside. An empty file is a new store.
TEST_F(PrefsStoreTest, ShortFilesThatAreNoStoreAreMovedAsideToo) {
    // Lengths 1, 15 and 99, all below SQLite's header of 100 bytes. The second is the start of a
    // real header without its closing zero byte.
    for (const std::string& bytes : {std::string("x"), std::string("SQLite format 3"), std::string(99, '\0')}) {
        SCOPED_TRACE(bytes.size());
        for (const std::string& old : movedAside()) fs::remove(old);
        log.clear();
        writeBytes(path, bytes);
        auto store = openStore();
        store->setInt("coins", 5);
        ASSERT_EQ(log.size(), 1u);
        ASSERT_EQ(movedAside().size(), 1u) << log[0];
        EXPECT_TRUE(readBytes(*movedAside().begin()) == bytes) << "the moved file changed";
    }
    log.clear();
    for (const std::string& old : movedAside()) fs::remove(old);
    writeBytes(path, "");
    openStore()->setInt("coins", 6);
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_TRUE(movedAside().empty());
}

// A folder where nothing new can be made, as a read-only folder or a full disk is to SQLite: the
// store's own file opens, but not the side files its journal needs. (The tests may run as root,
// for whom no folder is read-only, so the file system is played by a thin layer over SQLite's.)
class NoNewFiles {
public:
    // Copies the default file layer, replaces its open function and registers the copy as the
    // default, so a store opened afterwards goes through it without being told. pAppData leads
    // openFile back to the real layer.
    NoNewFiles() {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "glyph-no-new-files";
        vfs_.pAppData = base_;
        vfs_.xOpen = &openFile;
        sqlite3_vfs_register(&vfs_, 1);
    }
    // Makes the real layer the default again. A store opened in between uses vfs_ until it closes,
    // so it has to be closed before this runs.
    ~NoNewFiles() {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
    }
    NoNewFiles(const NoNewFiles&) = delete;
    NoNewFiles& operator=(const NoNewFiles&) = delete;

private:
    static int openFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* base = static_cast<sqlite3_vfs*>(vfs->pAppData);
        // Files without a name are SQLite's temporary ones and pass. A named file that does not
        // exist would have to be created, so it is refused; existing files open as usual.
        if (name && access(name, F_OK) != 0) return SQLITE_CANTOPEN;
        const int rc = base->xOpen(base, name, file, flags, outFlags);
        if (rc != SQLITE_OK || !file->pMethods) return rc;
        // The shared-memory side file is made by the file's own methods: refuse it there.
        static sqlite3_io_methods methods;
        // The first opening takes the real table of methods and makes a copy in which only xShmMap
        // differs. Both are static because open files keep pointing at the table. A file with
        // another table keeps its own.
        static const sqlite3_io_methods* original = nullptr;
        if (!original) {
            original = file->pMethods;
            methods = *original;
            methods.xShmMap = [](sqlite3_file*, int, int, int, void volatile**) { return SQLITE_CANTOPEN; };
        }
        if (file->pMethods == original) file->pMethods = &methods;
        return rc;
    }

    sqlite3_vfs* base_;
    sqlite3_vfs vfs_;
};

TEST_F(PrefsStoreTest, AStoreThatCannotBeWrittenIsReadAndPlayedOnSayingSoOnce) {
    {
        // Closed at the end of the block, so the values are all in the main file and the bytes
        // read next are a full picture to compare with.
        auto store = openStore();
        storeAll(*store, kProgress);
    }
    const std::string before = readBytes(path);
    {
        // Declared before the store, so the store is destroyed first, while the layer it uses
        // still exists.
        NoNewFiles readOnlyFolder;
        auto store = openStore();
        expectHolds(*store, kProgress);
        store->setInt("coins", 1300);   // the race goes on; the new balance lives for this run
        EXPECT_EQ(store->getInt("coins", kNoInt), 1300);
        ASSERT_EQ(log.size(), 1u) << log.back();
        EXPECT_THAT(log[0], HasSubstr(path));
        EXPECT_THAT(log[0], HasSubstr("nothing will be saved"));
    }
    EXPECT_TRUE(readBytes(path) == before) << "the store was changed";
    EXPECT_TRUE(movedAside().empty());
    log.clear();
    expectHolds(*openStore(), kProgress);
    EXPECT_TRUE(log.empty()) << log.front();
}

// Two copies of the game on one store: each adds what it won to what is stored now, so neither
// copy's coins are lost whichever saves last.
TEST_F(PrefsStoreTest, TwoCopiesAddingToOneBalanceBothCount) {
    auto first = openStore();
    auto second = openStore();
    EXPECT_EQ(first->getInt("coins", 0), 0);
    EXPECT_EQ(second->getInt("coins", 0), 0);
    // mergeInt applies the change since this copy last knew the balance, not the number itself.
    // first knew 0 and gives 26, so 26 is stored. second also knew 0, so its 26 makes 52. first
    // knew 26 and now gives 20, a change of -6, so 52 becomes 46.
    EXPECT_EQ(first->mergeInt("coins", 26, 0), 26);
    EXPECT_EQ(second->mergeInt("coins", 26, 0), 52) << "the second copy's win counts on top of the first";
    EXPECT_EQ(first->mergeInt("coins", 20, 0), 46) << "a spend of 6 in the first copy";
    EXPECT_EQ(second->addInt("coins", INT_MAX, 0), INT_MAX) << "sums stop at the largest int";
    second->setString("name", "Ada");
    // name holds Ada, which is no int, so the sum starts from the default: 10 + 3 = 13.
    EXPECT_EQ(first->addInt("name", 3, 10), 13) << "a key holding a text counts as its default";
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PrefsStoreTest, WriteAheadLogOfAnUnreadableFileGoesAsideWithIt) {
    const std::string full = fullStore(dir.path());
    writeBytes(path, full);
    std::string wal;
    {
        // The log has to be read inside this block: when the last connection closes, SQLite folds
        // the log into the main file and deletes it.
        auto store = openStore();
        store->setInt("coins", 5);
        wal = readBytes(path + "-wal");  // still open, so the log holds the last write
    }
    ASSERT_FALSE(wal.empty());
    // The game was killed after that write, and then the file lost its second half.
    const std::string truncated = full.substr(0, full.size() / 2);
    writeBytes(path, truncated);
    writeBytes(path + "-wal", wal);

    auto store = openStore();
    EXPECT_TRUE(store->entries().empty());
    ASSERT_EQ(log.size(), 1u);
    ASSERT_EQ(movedAside().size(), 1u);
    // If the log stayed behind, the fresh store made at path would meet a log that belongs to
    // another file.
    const std::string aside = *movedAside().begin();
    EXPECT_TRUE(readBytes(aside) == truncated) << "the moved file changed";
    EXPECT_TRUE(readBytes(aside + "-wal") == wal) << "the log did not go along unchanged";
}

// Sets or clears an environment variable for one test and puts it back afterwards.
class EnvironmentVariable {
public:
    // The old value is copied before the change, since the text getenv returns may not outlast a
    // setenv. An unset old_ means the variable did not exist, which is not the same as an empty
    // value.
    EnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvironmentVariable() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    EnvironmentVariable(const EnvironmentVariable&) = delete;
    EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(PrefsStoreDefaultPath, FollowsTheDataHomeThenTheHomeFolder) {
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    };
    // An empty XDG_DATA_HOME counts as unset, so both fall back to .local/share under HOME.
    const Case cases[] = {
        {"/data/home", "/data/home/glyphrun/prefs.db"},
        {"", "/home/player/.local/share/glyphrun/prefs.db"},
        {std::nullopt, "/home/player/.local/share/glyphrun/prefs.db"},
    };
    EnvironmentVariable home("HOME", "/home/player");
    for (const Case& c : cases) {
        EnvironmentVariable dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(PrefsStore::defaultPath(), c.expected) << (c.dataHome ? "'" + *c.dataHome + "'" : "unset");
    }
}

} // namespace
} // namespace glyph
