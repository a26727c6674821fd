// Reading controller files. Every check names the file and the JSON pointer of the offending
// value, so a designer can jump straight to it.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/anim/controller.h"
#include "engine/core/data_error.h"
#include "engine/core/files.h"
#include "engine/core/json_text.h"

namespace glyph::anim {
namespace {

using nlohmann::json;

// A value inside the file together with where it sits, for messages.
struct Node {
    // The value and the file name are borrowed, so the parsed document and the name must outlive
    // every Node made from them. Only the path is a copy, longer by one step for each child.
    const json& value;
    std::string path;
    const std::string& file;

    // Always throws, and [[noreturn]] says so to the compiler. The readers below rely on it: code
    // after a failed check never runs, so they need no error return.
    [[noreturn]] void fail(const std::string& expected) const { throw DataError(file, path, expected); }

    // A value that is not an object has no keys, so this is then false rather than an error.
    bool has(const char* key) const { return value.contains(key); }

    // For required keys. A missing one is reported at the object that lacks it, since the key
    // itself has no place to point to.
    Node operator[](const char* key) const {
        if (!value.contains(key))
            fail(std::string("a key \"") + key + "\"");
        return child(key);
    }

    // The at() calls throw the JSON library's own exception, not a DataError, when the key or
    // index is absent. Callers therefore test with has(), arraySize() or operator[] first.
    Node child(const std::string& key) const { return Node{value.at(key), path + "/" + escaped(key), file}; }
    Node child(size_t index) const { return Node{value.at(index), path + "/" + std::to_string(index), file}; }

    // JSON pointer escaping, for channel names that hold '/' or '~'.
    static std::string escaped(const std::string& key) {
        // One pass over the input, so the "~" of an escape just written is not escaped again:
        // "a/b~c" becomes "a~1b~0c".
        std::string out;
        for (char c : key) {
            if (c == '~')
                out += "~0";
            else if (c == '/')
                out += "~1";
            else
                out += c;
        }
        return out;
    }

    // The list is the complete set of keys the object may hold, optional ones included. A reader
    // that learns a new key must add it here too, or files using it are refused. The error points
    // at the unknown key, not at the object around it.
    const json& object(std::initializer_list<const char*> keys) const {
        if (!value.is_object())
            fail("an object");
        for (const auto& item : value.items()) {
            // A plain name rather than a structured binding: lambdas may not capture those
            // before C++20 compilers all caught up (clang 14 refuses).
            const std::string& key = item.key();
            if (std::none_of(keys.begin(), keys.end(), [&](const char* known) { return key == known; }))
                child(key).fail("no key \"" + key + "\" here (known: " + joined(keys) + ")");
        }
        return value;
    }

    // The type test matters because size() also answers for other values: an object gives its
    // member count and null gives 0, which would pass for an empty list.
    size_t arraySize() const {
        if (!value.is_array())
            fail("an array");
        return value.size();
    }

    // The type is tested before get_ref, which throws the library's own error on anything but a
    // string.
    std::string string() const {
        if (!value.is_string() || value.get_ref<const std::string&>().empty())
            fail("a non-empty string");
        return value.get<std::string>();
    }

    float number() const {
        if (!value.is_number())
            fail("a number");
        // Read as a double so that the range can be tested before narrowing: 1e39 is refused here
        // instead of being converted to a float that cannot hold it.
        const double result = value.get<double>();
        if (std::abs(result) > FLT_MAX)
            fail("a number in single-precision range");
        return static_cast<float>(result);
    }

    float nonNegative() const {
        const float result = number();
        if (result < 0)
            fail("a number of at least 0");
        return result;
    }

    bool boolean() const {
        if (!value.is_boolean())
            fail("true or false");
        return value.get<bool>();
    }

    // A number written as 2.0 is a floating-point value to the parser and is refused, even though
    // it is whole.
    int integer() const {
        if (!value.is_number_integer())
            fail("a whole number");
        // Unsigned values are compared as unsigned. Read as a signed 64-bit number,
        // 18446744073709551615 would turn into -1 and seem to fit.
        const bool fits = value.is_number_unsigned() ? value.get<unsigned long long>() <= INT_MAX
                                                     : value.get<long long>() >= INT_MIN && value.get<long long>() <= INT_MAX;
        if (!fits)
            fail("a whole number that fits in 32 bits");
        return value.get<int>();
    }

    static std::string joined(std::initializer_list<const char*> keys) {
        std::string out;
        for (const char* key : keys)
            out += (out.empty() ? "" : ", ") + std::string(key);
        return out;
    }
};

// "[[time, value], ...]", times rising, inside the clip.
Channel readChannel(const Node& node, const std::string& name) {
    Channel channel{name, {}};
    const size_t count = node.arraySize();
    // lastKeyTime() calls back() on the keys, so a channel must never be empty.
    if (count == 0)
        node.fail("at least one [time, value] key");
    for (size_t i = 0; i < count; ++i) {
        Node key = node.child(i);
        if (key.arraySize() != 2)
            key.fail("a [time, value] pair");
        const float time = key.child(size_t{0}).nonNegative();
        // Equal times pass and stay in file order: 0, 0.5, 0.5 is accepted, while 0.5 followed by
        // 0.4 is not. The first key may start later than 0.
        if (!channel.keys.empty() && time < channel.keys.back().time)
            key.child(size_t{0}).fail("a time no earlier than the key before");
        channel.keys.push_back({time, key.child(size_t{1}).number()});
    }
    return channel;
}

// Looks only at each channel's final key, which is its latest because readChannel() refuses
// falling times. A clip without channels gives 0.
float lastKeyTime(const Clip& clip) {
    float last = 0;
    for (const Channel& channel : clip.channels)
        last = std::max(last, channel.keys.back().time);
    return last;
}

Clip readClip(const Node& node) {
    node.object({"name", "length", "channels"});
    Clip clip;
    clip.name = node["name"].string();
    Node channels = node["channels"];
    if (!channels.value.is_object())
        channels.fail("an object of channel name -> [[time, value], ...]");
    // The JSON library keeps an object's members sorted by key, so the channels come out in name
    // order, not in file order.
    for (const auto& [name, _] : channels.value.items())
        clip.channels.push_back(readChannel(channels.child(name), name));
    const float last = lastKeyTime(clip);
    // A longer length than the keys need is allowed: with the last key at 0.8, a length of 1
    // leaves 0.2 s after it, while 0.6 is refused. Without "length" the two are equal, so the
    // failing branch below can count on the key being there.
    clip.length = node.has("length") ? node["length"].nonNegative() : last;
    if (clip.length < last)
        node["length"].fail("a length of at least " + std::to_string(last) + " s, the last key's time");
    return clip;
}

ParamDef readParameter(const Node& node) {
    node.object({"name", "kind", "default"});
    ParamDef param;
    param.name = node["name"].string();
    const std::string kind = node["kind"].string();
    if (kind == "trigger")
        param.kind = ParamKind::Trigger;
    else if (kind == "bool")
        param.kind = ParamKind::Bool;
    else if (kind == "int")
        param.kind = ParamKind::Int;
    else
        node["kind"].fail("\"trigger\", \"bool\" or \"int\"");
    // Needs the kind decided above, as it selects the type expected: an int takes a whole number,
    // the other two take true or false, stored as 1 or 0. A bool with "default": 1 is refused.
    if (node.has("default"))
        param.defaultValue = param.kind == ParamKind::Int ? node["default"].integer() : node["default"].boolean();
    return param;
}

template <typename T>
int indexByName(const std::vector<T>& items, const std::string& name) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name)
            return static_cast<int>(i);
    return -1;
}

template <typename T>
std::string names(const std::vector<T>& items) {
    std::string out;
    for (const T& item : items)
        out += (out.empty() ? "" : ", ") + item.name;
    return out;
}

// Takes the clips already read, because the name is turned into an index at once. Without "clip"
// the index stays -1. A speed of 0 is accepted, a negative one is not.
StateDef readState(const Node& node, const std::vector<Clip>& clips) {
    node.object({"name", "clip", "speed", "loop"});
    StateDef state;
    state.name = node["name"].string();
    if (node.has("clip")) {
        state.clip = indexByName(clips, node["clip"].string());
        if (state.clip < 0)
            node["clip"].fail("the name of a clip in this file (" + names(clips) + ")");
    }
    if (node.has("speed"))
        state.speed = node["speed"].nonNegative();
    if (node.has("loop"))
        state.loop = node["loop"].boolean();
    return state;
}

// Compares the kind as well as the name, since one name may be declared once for each kind.
bool declared(const ControllerDef& def, const std::string& name, ParamKind kind) {
    return std::any_of(def.parameters.begin(), def.parameters.end(),
                       [&](const ParamDef& param) { return param.name == name && param.kind == kind; });
}

Condition readCondition(const Node& node, const ControllerDef& def) {
    Condition condition;
    // The key does double duty: it is where the parameter's name is read and the word for its kind
    // in the message.
    auto parameter = [&](const char* key, ParamKind kind) {
        condition.param = node[key].string();
        if (!declared(def, condition.param, kind))
            node[key].fail(std::string("a declared ") + key + " parameter");
    };
    // The first of "trigger", "bool" and "int" found picks the branch, and that branch's key list
    // then refuses the others. A condition with both "trigger" and "bool" thus fails at "bool";
    // two tests must be two conditions.
    if (node.value.is_object() && node.has("trigger")) {
        node.object({"trigger"});
        parameter("trigger", ParamKind::Trigger);
        condition.test = Condition::Test::TriggerSet;
    } else if (node.value.is_object() && node.has("bool")) {
        node.object({"bool", "equals"});
        parameter("bool", ParamKind::Bool);
        condition.test = Condition::Test::BoolEquals;
        condition.value = node["equals"].boolean();
    } else if (node.value.is_object() && node.has("int")) {
        node.object({"int", "equals", "greater", "less"});
        parameter("int", ParamKind::Int);
        // The key list lets all three comparisons through, so they are counted here. Once the
        // count is 1, "less" below follows by elimination.
        const int tests = int(node.has("equals")) + int(node.has("greater")) + int(node.has("less"));
        if (tests != 1)
            node.fail("exactly one of \"equals\", \"greater\" or \"less\"");
        const char* key = node.has("equals") ? "equals" : node.has("greater") ? "greater" : "less";
        condition.test = node.has("equals")    ? Condition::Test::IntEquals
                         : node.has("greater") ? Condition::Test::IntGreater
                                               : Condition::Test::IntLess;
        condition.value = node[key].integer();
    } else {
        node.fail("a condition object with \"trigger\", \"bool\" or \"int\"");
    }
    return condition;
}

// Turns a name into an index, so every state must have been read before the first call.
int stateIndex(const Node& node, const ControllerDef& def) {
    const int index = indexByName(def.states, node.string());
    if (index < 0)
        node.fail("the name of a state (" + names(def.states) + ")");
    return index;
}

TransitionDef readTransition(const Node& node, const ControllerDef& def) {
    node.object({"from", "to", "conditions", "atEnd"});
    TransitionDef transition;
    Node from = node["from"];
    // The star is compared before any state is looked up. "to" has no such case and must name a
    // state.
    transition.from = from.string() == "*" ? kAnyState : stateIndex(from, def);
    transition.to = stateIndex(node["to"], def);
    if (node.has("conditions")) {
        Node conditions = node["conditions"];
        // Conditions are read one by one against the declared parameters. An absent or empty list
        // leaves the transition without conditions.
        for (size_t i = 0; i < conditions.arraySize(); ++i)
            transition.conditions.push_back(readCondition(conditions.child(i), def));
    }
    if (node.has("atEnd"))
        transition.atEnd = node["atEnd"].boolean();
    return transition;
}

// Reads each element of the array at `key` (absent: none); `clash` tells two that may not coexist.
template <typename T, typename Read, typename Clash>
std::vector<T> readList(const Node& root, const char* key, Read read, Clash clash) {
    std::vector<T> items;
    // Only an absent key means an empty list. A key that is present with null or another non-array
    // value fails in arraySize().
    if (!root.has(key))
        return items;
    Node list = root[key];
    for (size_t i = 0; i < list.arraySize(); ++i) {
        T item = read(list.child(i));
        // Tested before the item is added, so it is not compared with itself, and the error lands
        // on the later of the two. The clashing item must have a "name", which the readers passed
        // in all require.
        if (std::any_of(items.begin(), items.end(), [&](const T& other) { return clash(other, item); }))
            list.child(i)["name"].fail("a name not used before in \"" + std::string(key) + "\"");
        items.push_back(std::move(item));
    }
    return items;
}

template <typename T>
bool sameName(const T& a, const T& b) {
    return a.name == b.name;
}

// A name may be a trigger and a bool at once, but not twice the same kind.
bool sameParameter(const ParamDef& a, const ParamDef& b) {
    return a.name == b.name && a.kind == b.kind;
}

// The order of reading matters: states look up clips, and the default state and transitions look
// up states and parameters. Moving a list after one that refers to it would make valid names fail.
ControllerDef readController(const Node& root, const std::string& file) {
    root.object({"parameters", "clips", "states", "defaultState", "transitions"});
    ControllerDef def;
    def.file = file;
    def.parameters = readList<ParamDef>(root, "parameters", readParameter, sameParameter);
    def.clips = readList<Clip>(root, "clips", readClip, sameName<Clip>);
    def.states = readList<StateDef>(root, "states", [&](const Node& n) { return readState(n, def.clips); },
                                    sameName<StateDef>);
    // The error points at "/states" when the list is there but empty, and at the whole document
    // when the key is missing.
    if (def.states.empty())
        Node{root.value, root.has("states") ? "/states" : "", file}.fail("at least one state");
    if (root.has("defaultState"))
        def.defaultState = stateIndex(root["defaultState"], def);
    // Transitions have no names, so they do not go through readList(), and two alike are both
    // kept. Their order is preserved because it decides which one is tried first.
    if (root.has("transitions")) {
        Node list = root["transitions"];
        for (size_t i = 0; i < list.arraySize(); ++i)
            def.transitions.push_back(readTransition(list.child(i), def));
    }
    return def;
}

} // namespace

ControllerDef ControllerDef::parse(std::string_view text, const std::string& file) {
    // Kept in a local so that it outlives the nodes that refer to it. The definition returned
    // holds its own copies and needs neither this nor the text.
    const json root = parseJson(text, file);
    return readController(Node{root, "", file}, file);
}

ControllerDef ControllerDef::load(const std::filesystem::path& path) {
    std::string text;
    try {
        text = files().read(path.string());
    } catch (const FileError& e) {
        // A read failure becomes a DataError with an empty path, so it reaches the caller as the
        // same type as a mistake in the content.
        throw DataError(path.string(), "", "a readable controller file (it " + e.why() + ")");
    }
    return parse(text, path.string());
}

} // namespace glyph::anim
