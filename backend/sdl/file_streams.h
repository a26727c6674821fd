#pragma once
// The file layer on SDL's file streams (SDL_RWops): on a desktop they read local files, on a
// phone a relative path also reaches the assets packed into the app. What is on disk is looked
// at first (PlainFiles::checkOnDisk), so a folder, a device or a pipe is refused before it is
// opened; a stream's length is checked before it is read, and reading stops one byte past the
// limit whatever the stream claims.
//
//   glyph::useFiles(std::make_shared<glyph::sdl::StreamFiles>());   // once, at start
#include "engine/core/files.h"

namespace glyph::sdl {

class StreamFiles : public FileSystem {
public:
    std::string read(const std::string& path, std::size_t largest = kLargestDataFile) const override;
    // A file on disk is mapped as PlainFiles maps it; a packed asset is read.
    FileBytes view(const std::string& path, std::size_t largest = kLargestDataFile) const override;
    bool exists(const std::string& path) const override;
    std::vector<std::string> list(const std::string& folder) const override;   // local folders only
};

// The folder the program runs from (SDL's base path), "" where the system does not tell.
std::string programFolder();

} // namespace glyph::sdl
