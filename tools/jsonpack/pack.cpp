#include "tools/jsonpack/pack.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

#include "engine/core/json_text.h"

namespace glyph::pack {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void fault(const std::string& fileName, std::string_view text, std::size_t at, const std::string& what) {
    throw PackError(fileName + ": " + lineAndColumn(text, at + 1) + ": " + what);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw PackError(path.string() + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes only when the copy differs, so a rebuild leaves the unchanged files (and their times) be.
// A link standing where the copy goes is removed first: writing through it would change its target.
bool writeIfChanged(const fs::path& path, const std::string& content) {
    if (fs::is_symlink(fs::symlink_status(path))) fs::remove(path);
    else if (fs::is_regular_file(path) && readAll(path) == content) return false;
    else if (fs::exists(path)) fs::remove_all(path);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    if (!out) throw PackError(path.string() + ": cannot be written");
    return true;
}

// A folder of `dest`: a link or a file standing there is replaced by a real folder.
void makeFolder(const fs::path& path) {
    const fs::file_status s = fs::symlink_status(path);
    if (fs::is_directory(s)) return;
    if (fs::exists(s) || fs::is_symlink(s)) fs::remove(path);
    fs::create_directories(path);
}

std::string packChecked(const fs::path& file) {
    const std::string text = readAll(file);
    const std::string name = file.string();
    // The readable file is read first, so that a fault in it is told by its own line and column.
    nlohmann::json readable;
    try {
        readable = parseJson(text, name);
    } catch (const DataError& e) {
        throw PackError(e.what());
    }
    std::string packed = packJson(text, name);
    nlohmann::json read;
    try {
        read = parseJson(packed, name + " (packed)", false);
    } catch (const DataError& e) {
        throw PackError(std::string(e.what()) + ": packing changed what the file says");
    }
    if (read != readable) throw PackError(name + ": packing changed what the file says");
    return packed;
}

} // namespace

std::string packJson(std::string_view text, const std::string& fileName) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // A byte order mark is no token (the reader passes over it too).
    if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
    while (i < text.size()) {
        const char c = text[i];
        if (isSpace(c)) {
            ++i;
        } else if (c == '"') {
            const std::size_t start = i++;
            while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
            if (i >= text.size()) fault(fileName, text, start, "a string that is never closed");
            out.append(text, start, ++i - start);
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const std::size_t end = text.find("*/", i + 2);
            if (end == std::string_view::npos) fault(fileName, text, i, "a /* comment that is never closed");
            i = end + 2;
        } else if (c == '/') {
            fault(fileName, text, i, "a / that starts no // or /* comment");
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

TreeReport packTree(const fs::path& source, const fs::path& dest) {
    if (!fs::is_directory(source)) throw PackError(source.string() + ": no such folder");
    const fs::path from = fs::weakly_canonical(source);
    if (fs::exists(dest) && !fs::is_symlink(fs::symlink_status(dest)) && fs::equivalent(from, dest))
        throw PackError(dest.string() + ": the packed copy cannot replace its source");
    makeFolder(dest);

    TreeReport report;
    std::set<fs::path> kept;   // relative paths of what `dest` should hold
    std::vector<fs::path> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) entries.push_back(e.path());
    std::sort(entries.begin(), entries.end());   // folders before what they hold
    for (const fs::path& path : entries) {
        const fs::path rel = path.lexically_relative(from);
        const fs::path target = dest / rel;
        kept.insert(rel);
        if (fs::is_directory(path)) {
            makeFolder(target);
        } else if (path.extension() == ".json") {
            ++report.packed;
            report.written += writeIfChanged(target, packChecked(path));
        } else {
            ++report.copied;
            report.written += writeIfChanged(target, readAll(path));
        }
    }

    // What the source no longer has. A removed folder takes what it holds along.
    std::vector<fs::path> stale;
    for (auto it = fs::recursive_directory_iterator(dest); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = it->path().lexically_relative(dest);
        if (kept.count(rel)) continue;
        stale.push_back(it->path());
        if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
    }
    for (const fs::path& p : stale) {
        fs::remove_all(p);   // a link is removed itself, never what it points to
        ++report.removed;
    }
    return report;
}

} // namespace glyph::pack
