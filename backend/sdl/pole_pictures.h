#pragma once
// The pictures of the roadside pole boards, registered in the picture library by name:
//   "pole coins"   the coin board's badge: a gold coin with a raised rim and a star
//   "pole skull"   the fake board's warning: a white skull on a dark round plate
#include "engine/render/picture.h"

namespace glyph::sdl {

Picture poleCoinsPicture(int size = 128);
Picture poleSkullPicture(int size = 128);
void addPolePictures(PictureLibrary& library);

}  // namespace glyph::sdl
