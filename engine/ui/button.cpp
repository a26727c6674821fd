/*
 * Reads, checks and runs the method calls that scene data ties to buttons and input fields.
 * Component type and method names are checked against the registry on loading, while the component
 * on the target object is looked up at each call. Clicks and typing take the same path: they are
 * journalled, tested for whether the element can take input, then handed to callBindings.
 */
#include "engine/ui/button.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input_journal.h"
#include "engine/ui/ui.h"

namespace glyph {

GLYPH_COMPONENT(Button);
GLYPH_COMPONENT(InputField);

Json FieldTraits<ButtonBinding>::toJson(const ButtonBinding& b) {
    Json j{{"target", FieldTraits<Ref<GameObject>>::toJson(b.target)}, {"component", b.component}, {"method", b.method}};
    // A null argument is left out; fromJson turns the missing key back into null.
    if (!b.argument.is_null()) j["argument"] = b.argument;
    return j;
}

void FieldTraits<ButtonBinding>::fromJson(ButtonBinding& b, const Json& j, const FieldContext& cx) {
    if (!j.is_object()) cx.fail("{ \"target\": PATH, \"component\": TYPE, \"method\": NAME }");
    for (auto& [k, v] : j.items())
        if (k != "target" && k != "component" && k != "method" && k != "argument") cx.at(k).fail("target, component, method or argument");
    if (!j.contains("method") || !j["method"].is_string()) cx.at("method").fail("a method name");
    if (!j.contains("component") || !j["component"].is_string()) cx.at("component").fail("a component type name");
    const TypeInfo* type = Registry::find(j["component"].get<std::string>());
    // The checks rely on fail() not returning, since type is dereferenced just below.
    if (!type) cx.at("component").fail("a known component type");
    if (!type->method(j["method"].get<std::string>()))
        cx.at("method").fail("a listed method of " + type->name);
    FieldTraits<Ref<GameObject>>::fromJson(b.target, j.value("target", Json()), cx.at("target"));
    b.component = j["component"].get<std::string>();
    b.method = j["method"].get<std::string>();
    b.argument = j.value("argument", Json());
}

void callBindings(World& world, const std::vector<ButtonBinding>& bindings, const std::string& what) {
    for (auto& b : bindings) {
        GameObject* target = b.target.get();
        // Each lookup passes a null on, so a missing target, component or method all end in the
        // one log line.
        Component* c = target ? target->getComponent(b.component) : nullptr;
        const MethodInfo* m = c ? c->type().method(b.method) : nullptr;
        if (!m) {
            Log::write(what + ": no " + b.component + "." + b.method + " to call");
            continue;
        }
        world.callMethod(*c, *m, b.argument);
    }
}

namespace {

// Only what a canvas draws is on the screen: the nearest canvas above must be switched on.
bool onShownCanvas(const GameObject& o) {
    const Canvas* canvas = o.getComponentInParent<Canvas>();
    // An element with no canvas above it counts as not shown.
    return canvas && canvas->enabled();
}

bool shownInUi(const Component& c) {
    return c.gameObject().attached() && c.gameObject().activeInHierarchy() && onShownCanvas(c.gameObject());
}

} // namespace

bool Button::shown() const { return shownInUi(*this); }

bool Button::click() {
    // Journalled before the checks, so ignored clicks are recorded too.
    if (auto* journal = world().tryService<InputJournal>()) journal->clicked(gameObject());
    const std::string path = gameObject().path();
    // The first reason that applies is the one logged: a hidden, disabled button reads as not
    // shown.
    const char* refusal = !shown() ? "is not shown" : !enabled() ? "is disabled" : !interactable ? "is not interactable" : nullptr;
    if (refusal) {
        Log::write("click ignored: " + path + " " + refusal);
        return false;
    }
    callBindings(world(), onClick, "click " + path);
    return true;
}

bool InputField::type(const std::string& value) {
    if (auto* journal = world().tryService<InputJournal>()) journal->typed(gameObject(), value);
    if (!shownInUi(*this) || !enabled()) {
        Log::write("typing ignored: " + gameObject().path() + " is not shown");
        return false;
    }
    // Set and trimmed before the bindings run, so a called method that reads text sees the final
    // value.
    text = value;
    if (characterLimit > 0) {
        // Count characters, not bytes, and never cut one in half.
        int chars = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            // UTF-8 continuation bytes have the form 10xxxxxx and belong to the character already
            // counted. With a limit of 2, "aéb" is four bytes; the third character starts at byte
            // 3, so the cut there keeps "aé" whole.
            if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
            if (++chars > characterLimit) {
                text.resize(i);
                break;
            }
        }
    }
    callBindings(world(), onEndEdit, "type " + gameObject().path());
    return true;
}

} // namespace glyph
