// Field paths and values as --set and a script's `set` give them, on arbitrary bytes "PATH=VALUE":
// a bad path is named, a value is parsed (JSON, or words) and set on a fresh component of the
// named class; what does not fit is a DataError, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "backend/session/field_path.h"
#include "engine/core/component.h"

namespace {

// References name nothing here: every one reads as missing.
class NoObjects : public glyph::RefResolver {
public:
    std::shared_ptr<glyph::GameObject> object(const std::string&) override { return nullptr; }
    std::shared_ptr<glyph::GameObject> templateRoot(const std::string& name) override {
        throw glyph::DataError("(fuzz)", "", "a loaded template (no \"" + name + "\")");
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glyph;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t eq = text.find('=');
    std::string error;
    auto path = FieldPath::parse(text.substr(0, eq), &error);
    Json value;
    try {
        value = parseValue(eq == std::string::npos ? std::string() : text.substr(eq + 1));
    } catch (const DataError&) {
        return 0;
    }
    if (!path || path->timeScale) return 0;
    std::shared_ptr<Component> component = path->type->create();
    NoObjects resolver;
    try {
        path->info->set(*component, value, FieldContext{"(set)", "/" + path->text, &resolver});
        (void)toJsonText(path->info->get(*component));
        (void)formatValue(value);
    } catch (const DataError&) {
    }
    return 0;
}
