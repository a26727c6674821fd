#include "game/frontend/settings.h"

#include "engine/core/world.h"
#include "game/frontend/canvasmanager.h"

namespace glyph::game {

Ref<audiomanager> audiomanager::Instance = Ref<audiomanager>::named("audiomanager.Instance");

namespace {

enum class Output { None, Music, Effects, Vibration };

// A toggle names one output; should a scene set more than one, the first in this order counts.
Output controlledOutput(const settingScript& toggle) {
    if (toggle.sound) return Output::Music;
    if (toggle.sfx) return Output::Effects;
    if (toggle.vibrate) return Output::Vibration;
    return Output::None;
}

bool* switchOf(Output output) {
    switch (output) {
    case Output::Music: return &canvasmanager::sound;
    case Output::Effects: return &canvasmanager::sfx;
    case Output::Vibration: return &canvasmanager::vibrate;
    case Output::None: break;
    }
    return nullptr;
}

}  // namespace

void settingScript::start() { startMethod(); }

// The switches outlive the scene, so a toggle in a new level shows the state chosen earlier.
void settingScript::startMethod() {
    const bool* off = switchOf(controlledOutput(*this));
    if (!off) return;
    showOffLook(*off);
    on = *off;
}

void settingScript::onClickMethod() {
    if (on) {
        showOffLook(false);
        on = false;
        SetTrueMethod();
    } else {
        showOffLook(true);
        on = true;
        SetFalseMethod();
    }
}

void settingScript::SetFalseMethod() { setOutputOff(true); }
void settingScript::SetTrueMethod() { setOutputOff(false); }

void settingScript::showOffLook(bool off) {
    buttonOFF->setActive(off);
    imageOFF->setActive(off);
    buttonON->setActive(!off);
}

// The music switch silences the menu music only; the race music is the front end's to move.
void settingScript::setOutputOff(bool off) {
    const Output output = controlledOutput(*this);
    bool* flag = switchOf(output);
    if (!flag) return;
    *flag = off;
    if (output == Output::Music) audiomanager::Instance->audio1->setEnabled(!off);
}

void settingScript::reflect(Reflect<settingScript>& r) {
    r.summary("a toggle of the settings: music, sound effects or vibration, as its flags say");
    r.field("buttonOFF", &settingScript::buttonOFF).required("part of the off-look")
        .field("imageOFF", &settingScript::imageOFF).required("part of the off-look")
        .field("buttonON", &settingScript::buttonON).required("the on-look")
        .field("on", &settingScript::on).note("showing its off-look: the output is off")
        .field("sound", &settingScript::sound).note("controls the music")
        .field("sfx", &settingScript::sfx).note("controls the sound effects")
        .field("vibrate", &settingScript::vibrate).note("controls vibration");
    r.method("startMethod", &settingScript::startMethod)
        .method("onClickMethod", &settingScript::onClickMethod)
        .method("SetFalseMethod", &settingScript::SetFalseMethod)
        .method("SetTrueMethod", &settingScript::SetTrueMethod);
}

// One music player for the whole run: the first one created stays across scene loads, and the
// copy each level scene brings goes away, so a load never restarts the music.
void audiomanager::awake() {
    if (Instance) {
        // The player kept from the loader plays on; a level may bring its own race music.
        Instance->audio2->clip = audio2->clip;
        world().remove(gameObject());
    } else {
        Instance = refTo(this);
        world().keepAcrossLoads(gameObject());
    }
    audio2->setEnabled(false);
}

void audiomanager::reflect(Reflect<audiomanager>& r) {
    r.summary("the music player, kept across scene loads: the menu's music, then the race's");
    r.field("audio1", &audiomanager::audio1).required("the music of the menu")
        .field("audio2", &audiomanager::audio2).required("the music of the race");
}

GLYPH_COMPONENT(settingScript);
GLYPH_COMPONENT(audiomanager);

}  // namespace glyph::game
