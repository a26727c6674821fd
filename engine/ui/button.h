#pragma once
// Buttons and text input fields. A click calls methods by name on behaviours named in the scene:
//   { "type": "Button", "onClick": [ { "target": "Canvas", "component": "canvasmanager",
//                                      "method": "Play" } ] }
// "argument" may pass one value to a method that takes one. A press on a button that is not
// shown (its object inactive, or its canvas switched off) or not interactable does nothing but
// log that it was ignored.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace glyph {

struct ButtonBinding {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    Json argument;
};

template <> struct FieldTraits<ButtonBinding> {
    static constexpr bool isRef = true;
    static Json toJson(const ButtonBinding& b);
    static void fromJson(ButtonBinding& b, const Json& j, const FieldContext& cx);
    static void remap(ButtonBinding& b, const Remap& m) { FieldTraits<Ref<GameObject>>::remap(b.target, m); }
    static void name(ButtonBinding& b, const char* n) { b.target.setName(n); }
};

// Calls each binding in order; a missing target or method logs one line and the rest still run.
void callBindings(World& world, const std::vector<ButtonBinding>& bindings, const std::string& what);

class Button : public Component {
public:
    std::vector<ButtonBinding> onClick;
    bool interactable = true;

    bool shown() const;   // active, on a canvas that is switched on
    // What a player's tap on the button does. Returns whether the click was taken.
    bool click();

    static void reflect(Reflect<Button>& r) {
        r.field("onClick", &Button::onClick).field("interactable", &Button::interactable);
    }
};

class InputField : public Component {
public:
    std::string text;
    std::string placeholder;
    int characterLimit = 0;                  // 0: no limit
    std::vector<ButtonBinding> onEndEdit;    // called when the player finishes typing

    // What a player typing `value` and confirming does.
    bool type(const std::string& value);

    static void reflect(Reflect<InputField>& r) {
        r.field("text", &InputField::text).field("placeholder", &InputField::placeholder)
            .field("characterLimit", &InputField::characterLimit).field("onEndEdit", &InputField::onEndEdit);
    }
};

} // namespace glyph
