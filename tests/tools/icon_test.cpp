// The drawn icon: the phone's launcher layers kept in the Android project are what the icon's
// shapes draw today (redraw them with `icongen DIR` after changing a shape), and the picture
// fills the rounded square with transparent corners at every size.
#include "tools/icongen/icon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Icon, ThePhonesLauncherLayersAreTheIconsShapes) {
    const std::string res = GLYPH_SOURCE_DIR "/android/app/src/main/res/drawable/";
    EXPECT_EQ(fileText(res + "ic_launcher_background.xml"), glyph::icon::vectorDrawable(false));
    EXPECT_EQ(fileText(res + "ic_launcher_foreground.xml"), glyph::icon::vectorDrawable(true));
}

TEST(Icon, FillsTheRoundedSquareAtEverySize) {
    for (int size : {16, 48, 256}) {
        SCOPED_TRACE(size);
        const auto rgba = glyph::icon::pixels(size);
        ASSERT_EQ(rgba.size(), static_cast<std::size_t>(size * size * 4));
        auto alpha = [&](int x, int y) { return rgba[(static_cast<std::size_t>(y) * size + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, size - 1), 0);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
        EXPECT_EQ(alpha(size / 2, 0), 255);   // the edges' middles are inside the square
    }
}

} // namespace
