#pragma once
// The pictures of the sign shapes: for every sign tag (game/gesture/strokes.h), its expected
// stroke pattern drawn as a bold dark stroke on a white rounded card, registered in the picture
// library under the tag, so a SpriteRenderer whose picture is "V" shows the V shape.
//
// A pattern that goes over its own path again (the double and triple loops) spirals inwards
// from where it starts repeating, so two loops never look like one. A bright dot marks where the
// stroke begins and an arrowhead where it ends, so the picture says which way to draw it.
//
// The library also gets the pointing finger of the tutorial hint ("hint finger", its fingertip
// at (0.3, 0.93) of the picture), the face of a board whose shape is still hidden ("board
// cover") and the back of a board ("board back").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/picture.h"

namespace glyph::sdl {

struct SignStyle {
    int size = 256;                                   // square picture, pixels
    float margin = 0.2f;                              // free border around the stroke, of the size
    float strokeWidth = 0.1f;                         // of the size
    float arrowLength = 0.11f;                        // arms of the arrowhead, of the size
    float startDotScale = 2.0f;                       // the start dot's diameter, of the stroke width
    glm::vec4 card{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 rim{0.16f, 0.2f, 0.3f, 1.0f};           // thin edge round the card
    glm::vec4 stroke{0.08f, 0.09f, 0.16f, 1.0f};
    glm::vec4 startDot{1.0f, 0.45f, 0.1f, 1.0f};
};

// The stroke's points in 0 ... 1 (y up), retraced parts pulled inwards.
std::vector<glm::vec2> signOutline(std::string_view pattern, float margin);
Picture signPicture(std::string_view pattern, const SignStyle& style = {});
// The arrowhead at the outline's end (0 ... 1 points): one arm, the tip, the other arm.
std::array<glm::vec2, 3> arrowHead(const std::vector<glm::vec2>& outline, float length);
inline constexpr const char* kFingerPicture = "hint finger";
Picture fingerPicture();
// The face of a board before its shape shows, and the back of every board.
inline constexpr const char* kCoverPicture = "board cover";
inline constexpr const char* kBackPicture = "board back";
Picture coverPicture(const SignStyle& style = {});
Picture backPicture(const SignStyle& style = {});
// Adds the picture of that name if it is one of the three above; false for any other name.
bool addExtraPicture(PictureLibrary& library, const std::string& name);
// Registers every sign tag's picture.
void addSignPictures(PictureLibrary& library, const SignStyle& style = {});

} // namespace glyph::sdl
