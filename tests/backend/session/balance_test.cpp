// The balance report on the two-race fixture build list: the table a designer reads, the CSV a
// plot reads (and the checker takes back), and a CSV it cannot write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "backend/session/balance.h"
#include "program_helpers.h"

namespace glyph::test {
namespace {

const std::string kFixtureAssets = std::string(GLYPH_SOURCE_DIR) + "/tests/backend/session/fixtures/race";

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else out.back() += c;
    }
    return out;
}

TEST(BalanceReport, PrintsEveryRaceAtEveryMissChanceAndWritesTheSameAsCsv) {
    char name[] = "/tmp/glyph-balance-XXXXXX";
    close(mkstemp(name));
    const std::string csvPath = name;
    const ProgramRun r = glyphrun("--balance 2 --balance-jobs 4 --balance-csv " + csvPath + " --assets " + kFixtureAssets,
                                  "timeout 300");
    ASSERT_EQ(r.code, 0) << r.out;

    // The table: per race its gates, then one line per miss chance.
    // "  miss 0.15: won 2/2 (100%), 0 unfinished, 29.8 s; first drawings accepted: M 2/2 V 1/2"
    auto isMissLine = [](const std::string& line, const std::string& miss) {
        const std::string start = "  miss " + miss + ": won ";
        const size_t seconds = line.find(" s; first drawings accepted: M ");
        return line.rfind(start, 0) == 0 && line.find(" unfinished, ") != std::string::npos &&
               seconds != std::string::npos && line.find("/2 V ", seconds) != std::string::npos &&
               line.size() > 3 && line.compare(line.size() - 2, 2, "/2") == 0;
    };
    for (const char* race : {"race 1 race.json: 2 gates: V M", "race 2 race.json: 2 gates: V M"}) {
        const auto all = lines(r.out);
        auto at = std::find(all.begin(), all.end(), race);
        ASSERT_NE(at, all.end()) << race << " in\n" << r.out;
        const char* const misses[] = {"0.00", "0.15", "0.30"};
        for (int m = 1; m <= 3; ++m) {
            ASSERT_NE(at + m, all.end());
            EXPECT_TRUE(isMissLine(*(at + m), misses[m - 1])) << *(at + m);
        }
    }
    // Drawing every sign right, the player wins the fixture race at every seed.
    EXPECT_NE(r.out.find("  miss 0.00: won 2/2 (100%), 0 unfinished"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n   1 race.json         100% "), std::string::npos) << "the curve: " << r.out;

    std::ifstream in(csvPath);
    std::stringstream text;
    text << in.rdbuf();
    const auto rows = lines(text.str());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "row,level,file,miss,runs,won,unfinished,win_rate,seconds,gates,shape,first_drawings,accepted,"
                       "accepted_rate");
    // Two races, three miss chances, a race row and a row per shape each.
    ASSERT_EQ(rows.size(), 1u + 2 * 3 * 3) << text.str();
    int raceRows = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        const auto f = fields(rows[i]);
        ASSERT_EQ(f.size(), 14u) << rows[i];
        EXPECT_EQ(f[2], "race.json");
        EXPECT_EQ(f[4], "2");
        if (f[0] == "race") {
            ++raceRows;
            EXPECT_EQ(f[9], "V M");
            EXPECT_GT(std::stod(f[8]), 10) << "a race lasts its seconds: " << rows[i];
        } else {
            EXPECT_EQ(f[0], "shape");
            EXPECT_TRUE(f[10] == "V" || f[10] == "M") << rows[i];
            EXPECT_EQ(f[11], "2") << "one board of each shape per race";
        }
        if (f[3] == "0.00" && f[0] == "shape") {
            EXPECT_EQ(f[12], "2") << "never missing, every first drawing is accepted";
        }
    }
    EXPECT_EQ(raceRows, 6);
    EXPECT_TRUE(rarelyAccepted(csvPath).empty()) << "the checker reads the report back";
    std::remove(csvPath.c_str());

    const ProgramRun bad = glyphrun("--balance 1 --balance-csv /nonexistent/dir/b.csv --assets " + kFixtureAssets);
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.out.find("cannot write /nonexistent/dir/b.csv"), std::string::npos) << bad.out;
}

// A number of runs that is no whole number from 1 up is refused with one line and exit 2, before
// any race is played (0 once fell through to an ordinary headless run).
TEST(BalanceReport, RefusesARunCountThatIsNoWholeNumberFromOne) {
    for (const char* runs : {"0", "-1", "abc", "1.5", "", "10001"}) {
        const ProgramRun r = glyphrun(std::string("--balance \"") + runs + "\" --headless --seconds 1 --assets " + kFixtureAssets,
                                      "timeout 60");
        EXPECT_EQ(r.code, 2) << runs << ": " << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << runs << ": " << r.out;
        EXPECT_NE(r.out.find("--balance: expected a whole number of runs from 1 to 10000"), std::string::npos)
            << runs << ": " << r.out;
    }
}

} // namespace
} // namespace glyph::test
