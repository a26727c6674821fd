#pragma once
// Every file the game reads (scenes, templates, animation controllers, settings, fonts, sounds,
// input scripts) comes through one file layer, so that the same code reads a desktop's folders
// and a phone's packaged assets. No part of the engine or the game opens a file by path on its
// own.
//
//   std::string text = files().read(assets.file("settings.json"));   // throws FileError
//   FileBytes font = files().view(fontPath);                           // mapped where it can be
//
// The engine only knows the FileSystem interface. Until a backend installs its own (the window
// backend reads through SDL's file streams, which reach into a phone's packaged assets), the
// plain one reads local files with the C++ library: tests and the headless tools need nothing
// else.
//
// Only regular files of a sane size are data: a folder, a device (/dev/zero), a pipe with no
// writer or a file larger than the limit is refused with one line naming the path and why,
// before a byte is read, so nothing blocks and nothing is read until memory runs out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace glyph {

// The largest data file the game reads: far above any level (a few hundred kB) or font.
constexpr std::size_t kLargestDataFile = std::size_t{64} << 20;

// A file that cannot be read as data. what(): "PATH: why", one line.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& path, const std::string& why) : std::runtime_error(path + ": " + why), path_(path), why_(why) {}
    const std::string& path() const { return path_; }
    const std::string& why() const { return why_; }

private:
    std::string path_, why_;
};

// A file's bytes for as long as this lives: mapped from the disk where the layer can, so that
// only the parts read are ever in memory (a font's few hundred looked-up glyphs of thousands),
// else read whole. Move-only; the bytes do not change under it unless the file is rewritten
// in place while it is held (as with any mapped file), which the game never does to its data.
class FileBytes {
public:
    FileBytes() = default;
    explicit FileBytes(std::string bytes) : read_(std::move(bytes)) {}
    static FileBytes mapped(const void* at, std::size_t size);   // takes over a read-only mapping
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const std::uint8_t* data() const {
        return map_ ? static_cast<const std::uint8_t*>(map_) : reinterpret_cast<const std::uint8_t*>(read_.data());
    }
    std::size_t size() const { return map_ ? mapSize_ : read_.size(); }
    bool empty() const { return size() == 0; }

private:
    std::string read_;
    const void* map_ = nullptr;
    std::size_t mapSize_ = 0;
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The whole file, at most `largest` bytes. Throws FileError.
    virtual std::string read(const std::string& path, std::size_t largest = kLargestDataFile) const = 0;
    // The same bytes, mapped where the layer can map them (this one reads them). Throws FileError.
    virtual FileBytes view(const std::string& path, std::size_t largest = kLargestDataFile) const {
        return FileBytes(read(path, largest));
    }
    // Whether `path` names a file that read() would take.
    virtual bool exists(const std::string& path) const = 0;
    // The names of the files (not folders) in a folder, sorted; empty where it cannot be listed
    // (a phone's packaged assets cannot be).
    virtual std::vector<std::string> list(const std::string& folder) const = 0;
};

// Local files through the C++ library.
class PlainFiles : public FileSystem {
public:
    std::string read(const std::string& path, std::size_t largest = kLargestDataFile) const override;
    // Mapped read-only (read whole where the system cannot map files).
    FileBytes view(const std::string& path, std::size_t largest = kLargestDataFile) const override;
    bool exists(const std::string& path) const override;
    std::vector<std::string> list(const std::string& folder) const override;

    // Throws FileError unless `path` is on disk as a regular file of at most `largest` bytes;
    // false (and nothing thrown) when nothing is there at all. Looks without opening.
    static bool checkOnDisk(const std::string& path, std::size_t largest);
};

// The file layer the game reads through.
const FileSystem& files();
// Installs a file layer for the whole program, once at start before anything is read; null
// puts the plain one back.
void useFiles(std::shared_ptr<const FileSystem> fileSystem);

// "folder/name"; an empty folder is the root of the packaged assets, so the name stands alone.
std::string joinPath(const std::string& folder, const std::string& name);

} // namespace glyph
