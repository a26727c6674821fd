#include "backend/session/balance.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "backend/session/session.h"
#include "engine/core/log.h"
#include "engine/render/components.h"
#include "game/gesture/strokes.h"
#include "game/race/running.h"

namespace glyph {
namespace {

const GameObject* boardAhead(const game::running& runner) {
    const SpriteRenderer* picture = runner.renderers.get();
    return picture ? &picture->gameObject() : nullptr;
}

// The shape of each sign gate of the loaded race: the boards of one obstacle make one gate.
Json gatesOf(World& world) {
    std::vector<const GameObject*> seen;
    Json gates = Json::array();
    for (const SpriteRenderer* sprite : world.findObjectsOfType<SpriteRenderer>(true)) {
        const GameObject& board = sprite->gameObject();
        if (board.layer() != 0 || !game::findSignShape(board.tag)) continue;
        const GameObject* gate = board.parent() ? board.parent() : &board;
        if (std::find(seen.begin(), seen.end(), gate) != seen.end()) continue;
        // Boards standing alone (a ball level's) make one gate with the lanes beside them.
        if (!board.parent() && !seen.empty() && !seen.back()->parent() && seen.back()->tag == board.tag &&
            glm::distance(seen.back()->transform().position(), board.transform().position()) < 6)
            continue;
        seen.push_back(gate);
        gates.push_back(board.tag);
    }
    return gates;
}

// One race with the bot, in this process: {"won", "ended", "seconds", "gates", "shapes": {tag: [came upon, accepted]}}.
Json playOne(const RunOptions& base, const BalanceSettings& s, int level, double miss, std::uint32_t seed) {
    RunOptions o = base;
    o.headless = true;
    o.autoplay = true;
    o.autoplayMiss = miss;
    o.seed = seed;
    o.fps = s.fps;
    o.prefs = ":memory:";
    o.scene = std::to_string(level);
    o.watches.clear();
    o.sets.clear();
    o.input.clear();
    Log::Capture log;   // the race's log stays out of the report
    GameSession session(o);
    const Json gates = gatesOf(session.world());
    const double dt = 1.0 / s.fps;
    std::map<const GameObject*, std::string> shapeOf;
    std::set<const GameObject*> drawn, failed;
    double startedAt = -1;
    bool failing = false;
    size_t scanned = 0;
    const auto& outcomes = session.autoplay()->races();
    while (outcomes.empty() && session.realTime() < s.limit) {
        session.frame(dt);
        GameObject* aj = session.world().find("aj");
        const game::running* runner = aj ? aj->getComponent<game::running>() : nullptr;
        const std::string& text = log.text();
        for (size_t at = text.find("autoplay: ", scanned); at != std::string::npos; at = text.find("autoplay: ", at + 1)) {
            scanned = at + 1;
            if (text.compare(at, 14, "autoplay: Play") == 0 && startedAt < 0) startedAt = session.realTime() - dt;
            if (text.compare(at, 15, "autoplay: draw ") == 0 && runner)
                if (const GameObject* b = boardAhead(*runner)) {
                    drawn.insert(b);
                    shapeOf.emplace(b, b->tag);
                }
        }
        if (runner) {
            // A set-back at a board the bot had not drawn at yet counts as a missed first drawing too.
            if (runner->stopDraw && !failing)
                if (const GameObject* b = boardAhead(*runner)) {
                    failed.insert(b);
                    shapeOf.emplace(b, b->tag);
                }
            failing = runner->stopDraw;
        }
    }
    Json shapes = Json::object();
    for (auto& [board, tag] : shapeOf) {
        Json& t = shapes[tag];
        if (t.is_null()) t = Json::array({0, 0});
        t[0] = t[0].get<int>() + 1;
        if (drawn.count(board) && !failed.count(board)) t[1] = t[1].get<int>() + 1;
    }
    const bool ended = !outcomes.empty();
    return Json{{"ended", ended},
                {"won", ended && outcomes.front().won},
                {"seconds", ended && startedAt >= 0 ? session.realTime() - startedAt : 0.0},
                {"gates", gates},
                {"shapes", shapes}};
}

struct Job {
    size_t race;
    size_t miss;
    std::uint32_t seed;
};

struct Child {
    pid_t pid;
    int fd;
    Job job;
    std::string out;
};

// Runs `job` in a child process and returns its pipe.
Child start(const RunOptions& base, const BalanceSettings& s, int level, const Job& job) {
    int fds[2];
    if (pipe(fds) != 0) throw StartError("--balance: cannot make a pipe");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) throw StartError("--balance: cannot start a race process");
    if (pid == 0) {
        close(fds[0]);
        std::string text;
        try {
            text = playOne(base, s, level, s.misses[job.miss], job.seed).dump();
        } catch (const std::exception& e) {
            text = Json{{"error", e.what()}}.dump();
        }
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0 && errno != EINTR) break;
            if (n > 0) done += static_cast<size_t>(n);
        }
        close(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0], job, {}};
}

int defaultJobs() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

std::string percent(int part, int whole) {
    if (whole == 0) return "-";
    return std::to_string(static_cast<int>(std::lround(100.0 * part / whole))) + "%";
}

std::string number(double v, int decimals) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(decimals) << v;
    return s.str();
}

std::string csvField(const std::string& s) {
    if (s.find_first_of(",\"\n ") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::vector<std::string> csvSplit(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (auto& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

const char* const kCsvHeader =
    "row,level,file,miss,runs,won,unfinished,win_rate,seconds,gates,shape,first_drawings,accepted,accepted_rate";

} // namespace

std::vector<RaceBalance> playBalance(const RunOptions& base, const BalanceSettings& s) {
    if (s.runs < 1) throw StartError("--balance: expected at least 1 run per race");
    std::vector<RaceBalance> races;
    try {
        const BuildList list(base.assets);
        for (int i = 1; i < list.sceneCount(); ++i) {
            RaceBalance r;
            r.level = i;
            const std::string& path = list.file(i);
            r.file = path.substr(path.find_last_of('/') + 1);
            for (double miss : s.misses) r.results.push_back({miss, 0, 0, 0, 0, {}});
            races.push_back(r);
        }
    } catch (const std::exception& e) {
        throw StartError(std::string("--balance: ") + e.what());
    }
    std::vector<Job> jobs;
    for (size_t r = 0; r < races.size(); ++r)
        for (size_t m = 0; m < s.misses.size(); ++m)
            for (int seed = 1; seed <= s.runs; ++seed) jobs.push_back({r, m, static_cast<std::uint32_t>(seed)});
    std::vector<std::vector<double>> lengths(races.size() * s.misses.size());
    std::string firstError;

    auto collect = [&](Child& c) {
        RaceBalance& race = races[c.job.race];
        RaceAtMiss& at = race.results[c.job.miss];
        Json j;
        try {
            j = Json::parse(c.out);
        } catch (const std::exception&) {
            j = Json{{"error", "the race process ended without a result"}};
        }
        ++at.runs;
        if (j.contains("error")) {
            if (firstError.empty()) firstError = race.file + ": " + j["error"].get<std::string>();
            ++at.unfinished;
            return;
        }
        if (race.gates.empty())
            for (auto& g : j["gates"]) race.gates.push_back(g.get<std::string>());
        if (!j["ended"].get<bool>()) ++at.unfinished;
        else lengths[c.job.race * s.misses.size() + c.job.miss].push_back(j["seconds"].get<double>());
        if (j["won"].get<bool>()) ++at.won;
        for (auto& item : j["shapes"].items()) {
            // Named copies, not a structured binding: clang does not let a lambda capture those.
            const std::string tag = item.key();
            const auto& counts = item.value();
            auto t = std::find_if(at.shapes.begin(), at.shapes.end(), [&](auto& x) { return x.shape == tag; });
            if (t == at.shapes.end()) t = at.shapes.insert(at.shapes.end(), ShapeTally{tag, 0, 0});
            t->firstDrawings += counts[0].get<int>();
            t->accepted += counts[1].get<int>();
        }
    };

    const int most = s.jobs > 0 ? s.jobs : defaultJobs();
    std::vector<Child> running;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && static_cast<int>(running.size()) < most) {
            const Job& job = jobs[next++];
            running.push_back(start(base, s, races[job.race].level, job));
        }
        std::vector<pollfd> fds;
        for (auto& c : running) fds.push_back({c.fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) throw StartError("--balance: poll failed");
        for (size_t i = running.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = read(running[i].fd, buf, sizeof buf);
            if (n > 0) {
                running[i].out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            close(running[i].fd);
            int status = 0;
            waitpid(running[i].pid, &status, 0);
            collect(running[i]);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    for (size_t r = 0; r < races.size(); ++r)
        for (size_t m = 0; m < s.misses.size(); ++m) {
            const auto& l = lengths[r * s.misses.size() + m];
            double sum = 0;
            for (double x : l) sum += x;
            races[r].results[m].seconds = l.empty() ? 0 : sum / static_cast<double>(l.size());
            auto& shapes = races[r].results[m].shapes;
            std::sort(shapes.begin(), shapes.end(), [](auto& a, auto& b) { return a.shape < b.shape; });
        }
    if (!firstError.empty()) std::cerr << "glyphrun: --balance: a race failed: " << firstError << "\n";
    return races;
}

void writeBalanceTable(const std::vector<RaceBalance>& races, std::ostream& out) {
    for (const RaceBalance& r : races) {
        out << "race " << r.level << " " << r.file << ": " << r.gates.size() << " gates: " << joined(r.gates) << "\n";
        for (const RaceAtMiss& m : r.results) {
            out << "  miss " << number(m.miss, 2) << ": won " << m.won << "/" << m.runs << " (" << percent(m.won, m.runs)
                << "), " << m.unfinished << " unfinished, " << (m.unfinished < m.runs ? number(m.seconds, 1) : std::string("-")) << " s; first drawings accepted:";
            for (const ShapeTally& t : m.shapes)
                out << " " << t.shape << " " << t.accepted << "/" << t.firstDrawings;
            out << "\n";
        }
    }
    // The curve at a glance: win rate and length per race at each miss chance.
    if (races.empty()) return;
    out << "curve (win rate, seconds):";
    for (const RaceAtMiss& m : races.front().results) out << "  miss " << number(m.miss, 2);
    out << "\n";
    for (const RaceBalance& r : races) {
        out << "  " << std::setw(2) << r.level << " " << std::left << std::setw(16) << r.file << std::right;
        for (const RaceAtMiss& m : r.results)
            out << "  " << std::setw(4) << percent(m.won, m.runs) << " " << std::setw(5)
                << (m.unfinished < m.runs ? number(m.seconds, 1) : std::string("-"));
        out << "\n";
    }
}

void writeBalanceCsv(const std::vector<RaceBalance>& races, std::ostream& out) {
    out << kCsvHeader << "\n";
    for (const RaceBalance& r : races)
        for (const RaceAtMiss& m : r.results) {
            const std::string common = std::to_string(r.level) + "," + csvField(r.file) + "," + number(m.miss, 2) + ",";
            out << "race," << common << m.runs << "," << m.won << "," << m.unfinished << ","
                << number(m.runs ? static_cast<double>(m.won) / m.runs : 0, 3) << ","
                << (m.unfinished < m.runs ? number(m.seconds, 2) : std::string()) << ","
                << csvField(joined(r.gates)) << ",,,,\n";
            for (const ShapeTally& t : m.shapes)
                out << "shape," << common << m.runs << ",,,,,," << csvField(t.shape) << "," << t.firstDrawings << ","
                    << t.accepted << ","
                    << number(t.firstDrawings ? static_cast<double>(t.accepted) / t.firstDrawings : 0, 3) << "\n";
        }
}

int runBalance(const RunOptions& base, const BalanceSettings& settings) {
    return runProgram([&] {
        const auto races = playBalance(base, settings);
        writeBalanceTable(races, std::cout);
        if (!settings.csv.empty()) {
            std::ofstream csv(settings.csv);
            if (!csv) throw StartError("--balance-csv: cannot write " + settings.csv);
            writeBalanceCsv(races, csv);
            if (!csv.flush()) throw StartError("--balance-csv: cannot write " + settings.csv);
            std::cout << "wrote " << settings.csv << "\n";
        }
        std::cout.flush();
        return 0;
    });
}

std::vector<RareShape> rarelyAccepted(const std::string& csvPath, double below) {
    std::ifstream in(csvPath);
    if (!in) throw std::runtime_error("cannot read the balance report " + csvPath);
    std::string line;
    if (!std::getline(in, line) || csvSplit(line) != csvSplit(kCsvHeader))
        throw std::runtime_error(csvPath + " is not a balance report (its first line is not the report's header)");
    std::vector<RareShape> rare;
    for (int n = 2; std::getline(in, line); ++n) {
        if (line.empty()) continue;
        const auto f = csvSplit(line);
        if (f.size() != 14) throw std::runtime_error(csvPath + ":" + std::to_string(n) + ": expected 14 fields");
        if (f[0] != "shape") continue;
        try {
            if (std::stod(f[3]) != 0) continue;   // the bot's own misses say nothing of the shape
            const int first = std::stoi(f[11]);
            const double rate = std::stod(f[13]);
            if (first > 0 && rate < below) rare.push_back({f[2], f[10], rate, first});
        } catch (const std::logic_error&) {
            throw std::runtime_error(csvPath + ":" + std::to_string(n) + ": expected numbers");
        }
    }
    return rare;
}

} // namespace glyph
