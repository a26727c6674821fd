#pragma once
// The settings: `settingScript` is one on/off toggle for music, sound effects or vibration (it
// flips the front end's statics), `audiomanager` the music player of the whole run, with the
// menu music `audio1` and the race music `audio2`.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace glyph::game {

class settingScript : public Behaviour {
public:
    Ref<GameObject> buttonOFF;   // part of the off-look
    Ref<GameObject> imageOFF;    // part of the off-look
    Ref<GameObject> buttonON;    // the on-look
private:
    bool on = false;             // the toggle shows its off-look (its output is off)
public:
    // Which output this toggle controls; with several set the first in this order decides.
    bool sound = false;
    bool sfx = false;
    bool vibrate = false;

    void start() override;

    void startMethod();
    void onClickMethod();   // the toggle's button
    void SetFalseMethod();  // switches the controlled output off
    void SetTrueMethod();   // switches it on

    bool isOn() const { return on; }   // true while showing the off-look

    static void reflect(Reflect<settingScript>& r);

private:
    void showOffLook(bool off);
    void setOutputOff(bool off);
};

class audiomanager : public Behaviour {
public:
    // The music player of the run; kept across scene loads.
    static Ref<audiomanager> Instance;

    Ref<AudioSource> audio1;   // music of the menu
    Ref<AudioSource> audio2;   // music of the race

    void awake() override;

    static void reflect(Reflect<audiomanager>& r);
};

}  // namespace glyph::game
