#pragma once
// Field paths name one reflected field of one live behaviour, for --watch, --set, --dump and the
// input script's `set`:  OBJECTPATH/Component.field  (object names from a root, '/' between,
// names may hold spaces and parentheses: "aj (1)/AI.doit"), or `time.scale` for the global time
// scale.
#include <optional>
#include <string>

#include "engine/core/world.h"

namespace glyph {

struct FieldPath {
    std::string text;
    bool timeScale = false;
    std::string object;
    std::string component;
    std::string field;
    const TypeInfo* type = nullptr;
    const FieldInfo* info = nullptr;

    // Checks the syntax and that the class and field exist; the object is found when used.
    static std::optional<FieldPath> parse(const std::string& text, std::string* error);
    // The value now, or null when the object or component is missing.
    Json read(const World& world) const;
    // Sets the value; returns an error text, empty on success.
    std::string write(World& world, const Json& value) const;
    // Sets the value as written on a command line or in a script: JSON when it reads as JSON,
    // else plain text; a text field also takes words that read as JSON. Returns an error text.
    std::string writeText(World& world, const std::string& valueText) const;
};

// Formats a value for a log line: numbers as short decimals (1, 0.5, 2.25), the rest as JSON.
std::string formatValue(const Json& value);
// JSON text of a value; bytes that are not UTF-8 (a text typed in another encoding) show as U+FFFD.
std::string toJsonText(const Json& value, int indent = -1);
// Parses a value from the command line or a script: JSON if it is JSON, else a plain string.
// JSON that cannot be held (nested too deep, a number beyond a double) throws DataError.
Json parseValue(const std::string& text);
// Every behaviour's reflected fields by object path, and the preference store's entries.
Json dumpWorld(const World& world);

} // namespace glyph
