// Where the program looks for its assets, and in what order. The file layer is swapped for one
// that holds a chosen set of files, so a phone's packaged assets can be tried here too.
#include "backend/session/asset_finder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "backend/session/session.h"
#include "engine/core/files.h"

namespace glyph {
namespace {

// A file layer that knows only the paths it was given. They are compared as plain strings, so the
// search must ask for "/x/assets/scenes/build.json" in just that spelling; "/x/bin/../assets"
// would not match.
class SomeFiles : public FileSystem {
public:
    explicit SomeFiles(std::set<std::string> files) : files_(std::move(files)) {}
    std::string read(const std::string& path, std::size_t) const override {
        if (!exists(path)) throw FileError(path, "does not exist");
        return "{}";
    }
    bool exists(const std::string& path) const override { return files_.count(path) > 0; }
    std::vector<std::string> list(const std::string&) const override { return {}; }

private:
    std::set<std::string> files_;
};

class AssetSearch : public ::testing::Test {
protected:
    void holding(std::set<std::string> files) { useFiles(std::make_shared<SomeFiles>(std::move(files))); }
    // Takes the swapped layer out again, or the chosen files would stay in place for the tests
    // that follow.
    void TearDown() override { useFiles(nullptr); }
};

TEST_F(AssetSearch, TakesTheFirstPlaceThatHoldsTheAssets) {
    struct Case {
        const char* what;
        AssetPlaces places;
        std::set<std::string> files;
        std::string found;
    };
    // Apart from the last, each row also holds a file in a later place, so a wrong order gives a
    // wrong answer and not just a miss. An empty result is a real find: the packaged assets have
    // no folder in front of "scenes/build.json". From the program folder /x/bin the search tries
    // /x/bin/assets, /x/assets, then /x/share/glyphrun; the last row's trailing slash must not
    // change that.
    const Case cases[] = {
        {"the option first", {"/opt", "/env", "/x/bin", true}, {"/opt/scenes/build.json", "/env/scenes/build.json", "scenes/build.json"}, "/opt"},
        {"then the environment", {"", "/env", "/x/bin", true}, {"/env/scenes/build.json", "scenes/build.json"}, "/env"},
        {"then the packaged assets", {"", "", "/x/bin", true}, {"scenes/build.json", "/x/bin/assets/scenes/build.json"}, ""},
        {"then next to the program", {"", "", "/x/bin", false}, {"/x/bin/assets/scenes/build.json", "/x/share/glyphrun/scenes/build.json"}, "/x/bin/assets"},
        {"then the build tree", {"", "", "/x/bin", false}, {"/x/assets/scenes/build.json", "/x/share/glyphrun/scenes/build.json"}, "/x/assets"},
        {"then the install", {"", "", "/x/bin/", false}, {"/x/share/glyphrun/scenes/build.json"}, "/x/share/glyphrun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        holding(c.files);
        EXPECT_EQ(findAssets(c.places), c.found);
    }
}

TEST_F(AssetSearch, AWrongFolderOrNoneIsOneLineSayingWhere) {
    // Only the install belonging to /x/bin is held. The first two rows could fall back on it and
    // must not; the third searches under /y, where nothing is held.
    holding({"/x/share/glyphrun/scenes/build.json"});
    struct Case {
        AssetPlaces places;
        std::string says;
    };
    const Case cases[] = {
        // A folder asked for by name is never passed over for the installed one.
        {{"/wrong", "", "/x/bin", false}, "--assets /wrong: not the game's assets folder (it has no scenes/build.json)"},
        {{"", "/wrong", "/x/bin", false}, "GLYPHRUN_ASSETS=/wrong: not the game's assets folder"},
        {{"", "", "/y/bin", true}, "no game assets found (looked for scenes/build.json in the packaged assets, /y/bin/assets, /y/assets, /y/share/glyphrun)"},
        {{"", "", "", false}, "the program's folder is unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        try {
            findAssets(c.places);
            // Reached only when findAssets returns instead of throwing.
            ADD_FAILURE() << "found";
        } catch (const StartError& e) {
            // A row may give just part of the message, so this looks for it anywhere in the text.
            EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
            EXPECT_EQ(e.message.find('\n'), std::string::npos);
        }
    }
}

} // namespace
} // namespace glyph
