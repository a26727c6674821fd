/*
 * Carries one finger's gesture into the world's Pointer and the UI, and edits the focused field's
 * text. press() remembers the button and the field under the finger, drag() and frame() move the
 * pointer, and release() decides whether the button is clicked or the field gets the focus.
 * Handlers run in between can change the UI, so what was remembered is looked up again before it
 * is used.
 */
#include "backend/sdl/window_input.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/world.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_input.h"

namespace glyph::sdl {

namespace {

template <class T>
Ref<T> refOf(T* component) {
    // shared_from_this() needs a component already owned by a shared_ptr; a null one gives an
    // empty Ref.
    return component ? Ref<T>(std::static_pointer_cast<T>(component->shared_from_this())) : Ref<T>();
}

bool shown(const InputField& field) {
    const GameObject& o = field.gameObject();
    return o.attached() && !o.removed() && o.activeInHierarchy() && field.enabled();
}

// UTF-8 bytes after a character's first have the form 10xxxxxx: é is C3 A9, and A9 & C0 is 80.
bool continuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t codepoints(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !continuationByte(c); }));
}

} // namespace

glm::ivec2 windowToScreen(glm::vec2 windowPoint, glm::vec2 windowSize, glm::ivec2 screen) {
    const glm::vec2 size = glm::max(windowSize, glm::vec2(1.0f));
    const glm::vec2 unit(windowPoint.x / size.x, 1.0f - windowPoint.y / size.y);
    glm::ivec2 p(glm::floor(unit * glm::vec2(screen)));
    // The top edge needs this: y = 0 in the window gives unit.y = 1, which on a 960 high screen is
    // row 960, one past the last, 959.
    return glm::clamp(p, glm::ivec2(0), glm::max(screen - 1, glm::ivec2(0)));
}

glm::ivec2 WindowInput::screen() const {
    const Screen* s = world_.tryService<Screen>();
    return s ? glm::ivec2(s->width, s->height) : glm::ivec2(Screen{}.width, Screen{}.height);
}

void WindowInput::press(glm::ivec2 point) {
    const glm::ivec2 size = screen();
    const glm::vec2 at(point);
    GameObject* target = uiTargetAt(world_, at, size.x, size.y);
    InputField* field = nullptr;
    // The nearest enabled field at or above the target wins. A button or canvas ends the climb, so
    // a press on a button inside a field does not count as one on the field.
    for (GameObject* o = target; o && !field; o = o->parent()) {
        field = o->getComponent<InputField>();
        if (field && !field->enabled()) field = nullptr;
        if (o->getComponent<Button>() || o->getComponent<Canvas>()) break;
    }
    if (focused_ && focused_.get() != field) endEditing();

    Pointer::of(world_).down(point.x, point.y);
    // Starts the filter afresh here, so it does not glide over from where the last finger left
    // off.
    smoother_.reset(glm::vec2(point));
    raw_ = point;
    down_ = true;
    // The editing may have closed a panel: look again at what lies under the finger now.
    pressed_ = refOf(buttonAt(world_, at, size.x, size.y));
    overPressed_ = static_cast<bool>(pressed_);
    pressedField_ = refOf(field);
}

void WindowInput::drag(glm::ivec2 point) {
    // Several moves within a frame overwrite one another; frame() hands on the last.
    if (smoothing_ && down_) raw_ = point;
    else Pointer::of(world_).move(point.x, point.y);
    if (!down_ || !pressed_) return;
    const glm::ivec2 size = screen();
    overPressed_ = buttonAt(world_, glm::vec2(point), size.x, size.y) == pressed_.get();
}

void WindowInput::release(glm::ivec2 point) {
    Pointer& pointer = Pointer::of(world_);
    // One more filter step, with the last frame's time, takes in moves since that frame. The click
    // below is judged by the unfiltered point.
    const glm::ivec2 lifted = smoothing_ && down_ ? smoother_.next(glm::vec2(point), lastDt_, referencePerPixel()) : point;
    pointer.move(lifted.x, lifted.y);
    pointer.up();
    if (!down_) return;
    down_ = false;
    const glm::ivec2 size = screen();
    const Ref<Button> button = std::move(pressed_);
    const Ref<InputField> fieldRef = std::move(pressedField_);
    // Cleared before click(), so that a handler finds no press still under way.
    pressed_.reset();
    pressedField_.reset();
    if (button && buttonAt(world_, glm::vec2(point), size.x, size.y) == button.get()) button->click();
    // The click may have changed the UI; the field still has to be there, under the finger.
    InputField* field = fieldRef.get();
    if (field && shown(*field)) {
        for (GameObject* o = uiTargetAt(world_, glm::vec2(point), size.x, size.y); o; o = o->parent()) {
            if (o->getComponent<InputField>() != field) continue;
            focused_ = refOf(field);
            break;
        }
    }
}

void WindowInput::typeText(std::string_view utf8) {
    InputField* field = focused_.get();
    if (!field) return;
    const std::size_t limit = field->characterLimit > 0 ? static_cast<std::size_t>(field->characterLimit) : 0;
    std::size_t count = codepoints(field->text);
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t end = i + 1;
        while (end < utf8.size() && continuationByte(utf8[end])) ++end;
        // Checked per whole character: with a limit of 5 and "abcé" (4 characters, 5 bytes) in the
        // field, typing "xy" adds only the x.
        if (limit > 0 && count >= limit) break;
        field->text.append(utf8.substr(i, end - i));
        ++count;
        i = end;
    }
}

void WindowInput::erase() {
    InputField* field = focused_.get();
    if (!field || field->text.empty()) return;
    std::string& text = field->text;
    // Steps back to the character's first byte: in "né" (6E C3 A9) cut goes from 2 to 1, leaving
    // "n".
    std::size_t cut = text.size() - 1;
    while (cut > 0 && continuationByte(text[cut])) --cut;
    text.erase(cut);
}

void WindowInput::confirm() { endEditing(); }

void WindowInput::endEditing() {
    InputField* field = focused_.get();
    // The focus goes first, so the bindings that type() runs see the editing as over.
    focused_.reset();
    if (field && shown(*field)) field->type(field->text);
}

float WindowInput::referencePerPixel() const {
    return Pointer::kReferenceWidth / static_cast<float>(std::max(screen().x, 1));
}

void WindowInput::frame(double dt) {
    lastDt_ = static_cast<float>(dt);
    if (smoothing_ && down_) {
        const glm::ivec2 at = smoother_.next(glm::vec2(raw_), lastDt_, referencePerPixel());
        Pointer::of(world_).move(at.x, at.y);
    }
    if (InputField* field = focused_.get(); field && !shown(*field)) focused_.reset();
    // A button hidden during the press is forgotten, and does not click even if it is back by the
    // release.
    if (pressed_ && !pressed_->shown()) pressed_.reset();
}

UiFeedback WindowInput::feedback(double realTime) const {
    UiFeedback f;
    f.pressed = down_ && overPressed_ ? pressed_.get() : nullptr;
    f.editing = focused_.get();
    // Lit for the first 0.6 of every second: on at 12.3, off at 12.7.
    f.caretOn = std::fmod(std::max(realTime, 0.0), 1.0) < 0.6;
    return f;
}

} // namespace glyph::sdl
