/*
 * Replaces "forEach" items in a parsed document by copies of their "make" value, one per entry of
 * a list file. The walk goes down the document recursively and changes it in place; an array
 * holding such an item is rebuilt, since one item can become none or many. Each copy first has its
 * "$" texts filled in from the list entry and is then walked itself, which lets a "make" contain
 * further lists. The walk carries a chain of positions on the stack, from which error paths are
 * made.
 */
#include "engine/scene/list_expansion.h"

#include <algorithm>

#include "engine/core/files.h"
#include "engine/scene/json_file.h"

namespace glyph {
namespace {

// A string is taken without quotes, which dump() would add: the text Bob goes in as Bob, 7 as 7
// and true as true.
std::string asText(const Json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return v.dump();
}

// "$key" and "${key}" taken from one entry of the list.
class Substitution {
public:
    // Keeps references to the entry, the list name and the context, so it must be used within the
    // statement that creates it, as expand does.
    Substitution(const Json& entry, size_t index, const std::string& list, const FieldContext& cx)
        : entry_(entry), index_(index), list_(list), cx_(cx) {}

    Json value(const std::string& key) const {
        // Tested before the entry's keys, so an entry's own key called "index" is not reachable.
        if (key == "index") return index_;
        if (!entry_.contains(key))
            cx_.fail("a key the entries of lists/" + list_ + " have (entry " + std::to_string(index_) + " has no \"" + key + "\")");
        return entry_[key];
    }

    // Changes values in place and leaves object keys alone. A value put in for "$key" is not
    // searched again for further "$" texts.
    void apply(Json& v) const {
        if (v.is_object()) {
            for (auto& [k, child] : v.items()) apply(child);
        } else if (v.is_array()) {
            for (Json& child : v) apply(child);
        } else if (v.is_string()) {
            const std::string s = v.get<std::string>();
            // The whole text is the key here, and the value keeps its type: with price 5, "$price"
            // becomes the number 5, while "${price}" goes through interpolate and becomes the text
            // "5". A lone "$" stays as it is.
            if (s.size() > 1 && s[0] == '$' && s[1] != '{') {
                v = value(s.substr(1));
                return;
            }
            v = interpolate(s);
        }
    }

private:
    // Copies the text up to each "${", then the value, and goes on after the "}". For
    // "car_${id}_x" with id 7, open is 4 and close is 8, so the key is the 2 characters from 6;
    // the search resumes at 9 and the result is "car_7_x".
    std::string interpolate(const std::string& s) const {
        std::string out;
        for (size_t at = 0; at < s.size();) {
            const size_t open = s.find("${", at);
            if (open == std::string::npos) {
                out.append(s, at, std::string::npos);
                break;
            }
            const size_t close = s.find('}', open);
            if (close == std::string::npos) cx_.fail("a closing } after ${ in \"" + s + "\"");
            out.append(s, at, open - at);
            out += asText(value(s.substr(open + 2, close - open - 2)));
            at = close + 1;
        }
        return out;
    }

    const Json& entry_;
    size_t index_;
    const std::string& list_;
    const FieldContext& cx_;
};

bool isForEach(const Json& v) { return v.is_object() && v.contains("forEach"); }

// Where in the file the walk is; turned into a JSON pointer only when something is wrong, so a
// deep file costs no long path strings.
struct Where {
    const Where* parent = nullptr;
    const std::string* key = nullptr;
    size_t index = 0;
    // The root gives an empty string and each step adds its key or, without one, its index, as in
    // "/objects/2". The links point into the stack frames of running expand calls, so a Where must
    // not outlive them.
    std::string pointer() const {
        std::string up = parent ? parent->pointer() : std::string();
        if (!parent) return up;
        return up + "/" + (key ? *key : std::to_string(index));
    }
};

// Files nest far less than this; deeper parts are left as they are (the loader refuses them).
constexpr int kMaxDepth = 200;

void expand(Json& v, const std::string& assetsDir, const std::string& file, const Where& at, int depth) {
    if (depth > kMaxDepth) return;
    if (v.is_object()) {
        for (auto& [k, child] : v.items()) {
            // Where stores the address of this string, so it has to live until the call below
            // returns.
            const std::string key = k;
            expand(child, assetsDir, file, Where{&at, &key, 0}, depth + 1);
        }
        return;
    }
    if (!v.is_array()) return;
    // Without a forEach the array keeps its length, so its items are expanded where they stand and
    // no new array is made.
    if (std::none_of(v.begin(), v.end(), isForEach)) {
        for (size_t i = 0; i < v.size(); ++i) expand(v[i], assetsDir, file, Where{&at, nullptr, i}, depth + 1);
        return;
    }
    // Collects the new items in order. A forEach over an empty list adds nothing, so the item
    // simply disappears.
    Json out = Json::array();
    for (size_t i = 0; i < v.size(); ++i) {
        Json& item = v[i];
        const Where here{&at, nullptr, i};
        if (!isForEach(item)) {
            expand(item, assetsDir, file, here, depth + 1);
            out.push_back(std::move(item));
            continue;
        }
        const FieldContext icx{file, here.pointer(), nullptr};
        for (auto& [k, unused] : item.items())
            if (k != "forEach" && k != "make" && k != "comment") icx.at(k).fail("\"forEach\", \"make\" or \"comment\"");
        if (!item["forEach"].is_string()) icx.at("forEach").fail("the name of a list in the lists folder");
        if (!item.contains("make")) icx.at("make").fail("what to make for each entry of the list");
        const std::string list = item["forEach"].get<std::string>();
        if (list.empty() || list.find("..") != std::string::npos || list[0] == '/')
            icx.at("forEach").fail("the name of a list in the lists folder");
        Json entries;
        try {
            entries = readList(assetsDir, list);
        } catch (const DataError& e) {
            // An unreadable list file is reported at the forEach that names it. Other faults, such
            // as a syntax error or an entry that is not an object, pass through and name the list
            // file.
            if (e.file() != file && e.expected().rfind("a readable", 0) == 0)
                icx.at("forEach").fail("the name of a list file (no " + e.file() + ")");
            throw;
        }
        const std::string make = "make";
        const Where made{&here, &make, 0};
        for (size_t e = 0; e < entries.size(); ++e) {
            // The substitution comes before the expansion, so a nested forEach can take its list
            // name from the outer entry. It also means that "$" texts in a nested "make" are
            // looked up in the outer entry first.
            Json copy = item["make"];
            Substitution(entries[e], e, list, icx.at("make")).apply(copy);
            expand(copy, assetsDir, file, made, depth + 1);
            out.push_back(std::move(copy));
        }
    }
    v = std::move(out);
}

} // namespace

Json readList(const std::string& assetsDir, const std::string& name) {
    const std::string path = joinPath(assetsDir, "lists/" + name + ".json");
    Json doc = readJsonFile(path);
    const FieldContext cx{path, "", nullptr};
    if (!doc.is_array()) cx.fail("a list: [ { ... }, ... ]");
    for (size_t i = 0; i < doc.size(); ++i)
        if (!doc[i].is_object()) cx.at(i).fail("an entry { \"key\": value, ... }");
    return doc;
}

void expandLists(Json& doc, const std::string& assetsDir, const std::string& file) {
    expand(doc, assetsDir, file, Where{}, 0);
}

} // namespace glyph
