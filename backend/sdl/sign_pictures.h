#pragma once
// The pictures of the sign shapes: for every sign tag (game/gesture/strokes.h), its expected
// stroke pattern drawn as a bold dark stroke on a white rounded card, registered in the picture
// library under the tag, so a SpriteRenderer whose picture is "V" shows the V shape.
//
// A pattern that goes over its own path again (the double and triple loops) spirals inwards
// from where it starts repeating, so two loops never look like one. A dot marks where the
// stroke begins.
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/render/picture.h"

namespace glyph::sdl {

struct SignStyle {
    int size = 256;                                   // square picture, pixels
    float margin = 0.2f;                              // free border around the stroke, of the size
    float strokeWidth = 0.085f;                       // of the size
    glm::vec4 card{1.0f, 1.0f, 1.0f, 1.0f};
    glm::vec4 rim{0.16f, 0.2f, 0.3f, 1.0f};           // thin edge round the card
    glm::vec4 stroke{0.08f, 0.09f, 0.16f, 1.0f};
    glm::vec4 startDot{1.0f, 0.45f, 0.1f, 1.0f};
};

// The stroke's points in 0 ... 1 (y up), retraced parts pulled inwards.
std::vector<glm::vec2> signOutline(std::string_view pattern, float margin);
Picture signPicture(std::string_view pattern, const SignStyle& style = {});
// Registers every sign tag's picture.
void addSignPictures(PictureLibrary& library, const SignStyle& style = {});

} // namespace glyph::sdl
