// The packed assets a player gets: comments and whitespace go, every token stays as written; a
// text that cannot be packed is refused with its line and column; the packed copy of a folder
// follows its source (changed files rewritten, gone ones dropped, a link never written through);
// and each shipped level plays, dumps and checks the same from the packed copy as from the
// readable files.
#include "tools/jsonpack/pack.h"

#include <gtest/gtest.h>

#include "tests/backend/session/program_helpers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace glyph::test {
namespace {

namespace fs = std::filesystem;
using pack::packJson;
using pack::packTree;
using pack::PackError;

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A folder under /tmp that goes when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
        char name[] = "/tmp/glyph-jsonpack-XXXXXX";
        path_ = mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(JsonPack, DropsCommentsAndSpaceAndKeepsEveryTokenAsWritten) {
    struct Case {
        const char* what;
        std::string text, packed;
    };
    const std::vector<Case> cases{
        {"comments of both kinds, at the end without a newline too",
         "// a level\n{ /* the list */ \"a\": [1, 2], // two\n  \"b\": null } // end", R"({"a":[1,2],"b":null})"},
        {"numbers as written, not as a double prints them", "[1.50, -0.0, 1e3, 2E-07, 10000000000000000001]",
         "[1.50,-0.0,1e3,2E-07,10000000000000000001]"},
        {"keys in their order, a repeated one kept", "{\"z\": 1, \"a\": 2, \"z\": 3}", R"({"z":1,"a":2,"z":3})"},
        {"a string keeps its spaces and what looks like a comment",
         R"({"say": "a  // b /* c */ d", "tab": "	"})", R"({"say":"a  // b /* c */ d","tab":"	"})"},
        {"escaped quotes and backslashes end no string early", R"(["a \" // b", "c\\", "d\\\" e"] // f)",
         R"(["a \" // b","c\\","d\\\" e"])"},
        {"tabs, CR LF lines and a // comment ended by CR", "{\r\n\t\"a\":\ttrue, // x\r\"b\": false\r\n}\r\n",
         R"({"a":true,"b":false})"},
        {"a byte order mark", "\xEF\xBB\xBF{\"a\": 1}", R"({"a":1})"},
        {"non-ASCII text in strings", "{\"name\": \"caf\xC3\xA9 \xE2\x98\x85\"}", "{\"name\":\"caf\xC3\xA9 \xE2\x98\x85\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string packed = packJson(c.text);
        EXPECT_EQ(packed, c.packed);
        EXPECT_EQ(packJson(packed), packed);   // packing a packed text changes nothing
    }
}

TEST(JsonPack, TellsWhereATextCannotBePacked) {
    struct Case {
        std::string text, where, what;
    };
    const std::vector<Case> cases{
        {"{\n  \"a\": 1,\n  \"b\": \"open }", "line 3 column 8", "a string that is never closed"},
        {"{\"a\": \"ends in a backslash\\", "line 1 column 7", "a string that is never closed"},
        {"{\"a\": 1}\n\n   /* forgotten", "line 3 column 4", "a /* comment that is never closed"},
        {"{\"a\": 1 / 2}", "line 1 column 9", "a / that starts no // or /* comment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            packJson(c.text, "scenes/x.json");
            ADD_FAILURE() << "packed";
        } catch (const PackError& e) {
            EXPECT_EQ(std::string(e.what()), "scenes/x.json: " + c.where + ": " + c.what);
        }
    }
}

// A source folder and the packed copy a build folder held before: a file the source no longer
// has, a folder gone from it, and the links an unpacked build folder makes to the source.
TEST(JsonPack, TheFolderCopyFollowsItsSourceAndNeverWritesThroughALink) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "assets", dest = scratch.path() / "packed";
    const std::string level = "// the level\n{\n  \"objects\": [] // none yet\n}\n";
    writeFile(source / "scenes/level1.json", level);
    writeFile(source / "templates/ui/label.json", "{ \"name\": \"label\" }");
    writeFile(source / "privacy.html", "<p> kept as it is </p>\n");
    writeFile(dest / "scenes/old.json", "{}");
    writeFile(dest / "sounds/jump.wav", "RIFF");
    fs::create_directories(dest);
    fs::create_directory_symlink(source / "templates", dest / "templates");
    fs::create_symlink(source / "privacy.html", dest / "privacy.html");

    const pack::TreeReport first = packTree(source, dest);
    EXPECT_EQ(fileText(dest / "scenes/level1.json"), R"({"objects":[]})");
    EXPECT_EQ(fileText(dest / "templates/ui/label.json"), R"({"name":"label"})");
    EXPECT_EQ(fileText(dest / "privacy.html"), "<p> kept as it is </p>\n");
    EXPECT_FALSE(fs::is_symlink(dest / "templates"));
    EXPECT_FALSE(fs::is_symlink(dest / "privacy.html"));
    EXPECT_FALSE(fs::exists(dest / "scenes/old.json"));
    EXPECT_FALSE(fs::exists(dest / "sounds"));
    // The source stays readable: nothing was written through the links.
    EXPECT_EQ(fileText(source / "scenes/level1.json"), level);
    EXPECT_EQ(fileText(source / "templates/ui/label.json"), "{ \"name\": \"label\" }");
    EXPECT_EQ(first.packed, 2);
    EXPECT_EQ(first.copied, 1);
    EXPECT_EQ(first.written, 3);
    EXPECT_EQ(first.removed, 2);   // old.json and the sounds folder

    // Again with nothing changed: nothing written. Then one edit: that file alone.
    EXPECT_EQ(packTree(source, dest).written, 0);
    writeFile(source / "scenes/level1.json", "{\"objects\": [ {\"name\": \"rock\"} ]}");
    const pack::TreeReport edited = packTree(source, dest);
    EXPECT_EQ(edited.written, 1);
    EXPECT_EQ(fileText(dest / "scenes/level1.json"), R"({"objects":[{"name":"rock"}]})");
}

// A fault in a readable file is told as the game tells it, by the readable file's line and
// column, and no copy of that file is written.
TEST(JsonPack, AFaultyFileStopsThePackingNamingItsLine) {
    ScratchFolder scratch;
    const fs::path source = scratch.path() / "assets", dest = scratch.path() / "packed";
    const struct {
        std::string text, message;
    } cases[] = {
        {"{\n  \"objects\": [\n    {\"name\": \"rock\",}\n  ]\n}", "line 3 column 21: valid JSON"},
        {"// fine so far\n{\"a\": [1,\n 2 3]}", "line 3 column 4: valid JSON"},
        {"{\"a\": 1e999}", ": /a: a number a double can hold (1e999 is too large)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fs::remove_all(dest);
        writeFile(source / "scenes/bad.json", c.text);
        try {
            packTree(source, dest);
            ADD_FAILURE() << "packed";
        } catch (const PackError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find((source / "scenes/bad.json").string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
        EXPECT_FALSE(fs::exists(dest / "scenes/bad.json"));
    }
}

// The program's output for one run, with the assets folder's name written as ASSETS, so runs
// from the two folders can be compared line by line.
std::vector<std::string> runLines(const std::string& args, const std::string& assets, int* code) {
    const ProgramRun run = glyphrun(args);
    *code = run.code;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);) {
        for (size_t at = line.find(assets); at != std::string::npos; at = line.find(assets, at))
            line.replace(at, assets.size(), "ASSETS");
        lines.push_back(line);
    }
    return lines;
}

void expectSameLines(const std::vector<std::string>& readable, const std::vector<std::string>& packed) {
    const auto differ = std::mismatch(readable.begin(), readable.end(), packed.begin(), packed.end());
    if (differ.first == readable.end() && differ.second == packed.end()) return;
    const size_t line = static_cast<size_t>(differ.first - readable.begin());
    ADD_FAILURE() << "the runs part at line " << line + 1 << ":\n  readable: "
                  << (differ.first == readable.end() ? "(ended)" : *differ.first)
                  << "\n  packed:   " << (differ.second == packed.end() ? "(ended)" : *differ.second);
}

std::vector<std::string> shippedScenes() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(GLYPH_SOURCE_DIR "/assets/scenes"))
        if (e.path().extension() == ".json" && e.path().stem() != "build") names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class ShippedAssets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchFolder;
        packTree(readable(), packed());
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    static std::string readable() { return GLYPH_SOURCE_DIR "/assets"; }
    static std::string packed() { return (scratch_->path() / "assets").string(); }

private:
    static ScratchFolder* scratch_;
};
ScratchFolder* ShippedAssets::scratch_ = nullptr;

// Each shipped scene, opened by its file, played 20 seconds by the bot and dumped (every
// object's behaviours and their fields) gives the same log, line for line, from either folder.
TEST_F(ShippedAssets, EverySceneRunsAndDumpsTheSameFromThePackedCopy) {
    const std::vector<std::string> scenes = shippedScenes();
    ASSERT_FALSE(scenes.empty());
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        std::vector<std::string> runs[2];
        int codes[2] = {};
        for (int i = 0; i < 2; ++i) {
            const std::string assets = i == 0 ? readable() : packed();
            runs[i] = runLines("--headless --prefs :memory: --seed 7 --fps 30 --seconds 20 --autoplay --dump --assets " +
                                   assets + " --scene " + assets + "/scenes/" + scene,
                               assets, &codes[i]);
        }
        EXPECT_EQ(codes[0], 0);
        EXPECT_EQ(codes[1], 0);
        EXPECT_GT(runs[0].size(), 10u);   // a dump of the built objects at least
        expectSameLines(runs[0], runs[1]);
    }
}

// The level checker passes the packed copies of the shipped levels as it passes the readable ones,
// with the same report; and a fault it finds in a packed file names the same place in it.
TEST_F(ShippedAssets, TheLevelCheckerTellsTheSameOfBothCopies) {
    std::string files[2];
    for (const std::string& scene : shippedScenes()) {
        files[0] += " " + readable() + "/scenes/" + scene;
        files[1] += " " + packed() + "/scenes/" + scene;
    }
    int codes[2] = {};
    const auto readableReport = runLines("--assets " + readable() + " --check" + files[0], readable(), &codes[0]);
    const auto packedReport = runLines("--assets " + packed() + " --check" + files[1], packed(), &codes[1]);
    EXPECT_EQ(codes[0], 0);
    EXPECT_EQ(codes[1], 0);
    expectSameLines(readableReport, packedReport);

    // A level that does not load: the message names the place by its JSON pointer, which is the
    // same in the packed file as in the readable one.
    ScratchFolder scratch;
    writeFile(scratch.path() / "readable/scenes/broken.json",
              "// a track whose width is a word\n{\n  \"objects\": [\n    {\"name\": \"Track\", \"components\": [\n"
              "      {\"type\": \"Track\", \"points\": [[0, 0, 0], [0, 0, 50]], \"width\": \"wide\"}\n    ]}\n  ]\n}\n");
    packTree(scratch.path() / "readable", scratch.path() / "packed");
    const std::string brokenReadable = (scratch.path() / "readable/scenes/broken.json").string();
    const std::string brokenPacked = (scratch.path() / "packed/scenes/broken.json").string();
    const auto readableFault = runLines("--assets " + readable() + " --check " + brokenReadable,
                                        (scratch.path() / "readable").string(), &codes[0]);
    const auto packedFault = runLines("--assets " + readable() + " --check " + brokenPacked,
                                      (scratch.path() / "packed").string(), &codes[1]);
    EXPECT_EQ(codes[0], 2);
    EXPECT_EQ(codes[1], 2);
    ASSERT_FALSE(readableFault.empty());
    EXPECT_NE(readableFault.front().find("/objects/0/components/0/width: a number"), std::string::npos)
        << readableFault.front();
    expectSameLines(readableFault, packedFault);
}

} // namespace
} // namespace glyph::test
