// The file layer, both ways it is built: the plain one (C++ library) and SDL's file streams.
// Each refuses what is not a data file with one line before reading a byte, so a folder, a
// device without end or a pipe nobody writes to can neither block the game nor fill its memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdlib.h>
#include <sys/stat.h>

#include "backend/sdl/file_streams.h"

namespace glyph::sdl {
namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() {
        char pattern[] = "/tmp/glyph_files_XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string file(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return (path_ / name).string();
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

class FileLayer : public ::testing::TestWithParam<std::shared_ptr<const FileSystem>> {
protected:
    const FileSystem& layer() const { return *GetParam(); }
    Folder folder;
};

std::string text(const FileBytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

TEST_P(FileLayer, ReadsAWholeFileUpToItsLimit) {
    std::string bytes(200000, 'x');
    bytes[0] = '\0';   // binary data passes untouched
    bytes[123457] = 'y';
    const std::string path = folder.file("big.bin", bytes);
    EXPECT_EQ(layer().read(path, bytes.size()), bytes);
    EXPECT_TRUE(layer().exists(path));
    EXPECT_EQ(layer().read(folder.file("empty", ""), 10), "");
    // Viewed, the same bytes, also once the view has moved and after the one moved over is gone.
    FileBytes view = layer().view(path, bytes.size());
    EXPECT_EQ(text(view), bytes);
    FileBytes small = layer().view(folder.file("small", "abc"));
    EXPECT_EQ(text(small), "abc");
    small = std::move(view);
    EXPECT_EQ(text(small), bytes);
    EXPECT_TRUE(view.empty());
    FileBytes kept(std::move(small));
    EXPECT_EQ(text(kept), bytes);
    EXPECT_TRUE(layer().view(folder.file("empty", "")).empty());
    EXPECT_FALSE(layer().view("/proc/self/stat").empty()) << "a system file that tells no size is read, not taken as empty";
}

TEST_P(FileLayer, RefusesWhatIsNoDataFileWithOneLine) {
    const std::string fifo = (folder.path() / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = folder.file("big.json", std::string(1001, ' '));
    struct Case {
        std::string path;
        std::size_t largest;
        std::string why;
    };
    const Case cases[] = {
        {folder.path().string(), kLargestDataFile, "is a folder, not a file"},
        {"/dev/zero", kLargestDataFile, "is not a regular file"},
        {fifo, kLargestDataFile, "is not a regular file"},   // no writer: opening it would wait for ever
        {big, 1000, "is larger than the 1000 bytes a data file may hold"},
        {(folder.path() / "missing.json").string(), kLargestDataFile, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (const bool viewed : {false, true}) {
            SCOPED_TRACE(viewed ? "viewed" : "read");
            try {
                if (viewed) layer().view(c.path, c.largest);
                else layer().read(c.path, c.largest);
                ADD_FAILURE() << "read";
            } catch (const FileError& e) {
                EXPECT_EQ(e.path(), c.path);
                EXPECT_NE(e.why().find(c.why), std::string::npos) << e.why();
                EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos);
            }
        }
        if (c.largest == kLargestDataFile) {
            EXPECT_FALSE(layer().exists(c.path));
        }
    }
}

TEST_P(FileLayer, ListsTheFilesOfAFolderInOrder) {
    folder.file("b.json", "{}");
    folder.file("a.json", "{}");
    fs::create_directory(folder.path() / "sub");
    EXPECT_EQ(layer().list(folder.path().string()), (std::vector<std::string>{"a.json", "b.json"}));
    EXPECT_TRUE(layer().list((folder.path() / "none").string()).empty());
}

INSTANTIATE_TEST_SUITE_P(PlainAndStreams, FileLayer,
                         ::testing::Values(std::make_shared<PlainFiles>(), std::make_shared<StreamFiles>()),
                         [](const auto& info) { return info.index == 0 ? std::string("Plain") : std::string("Streams"); });

} // namespace
} // namespace glyph::sdl
