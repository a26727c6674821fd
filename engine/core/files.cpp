/*
 * Reads local files as data and holds the layer that files() hands out. Both read() and view()
 * begin with checkOnDisk(), which judges the path unopened, and test the size again on what they
 * opened. view() maps the file where the platform can and leaves the rest to read(). A mapping has
 * one owner, the FileBytes whose destructor releases it.
 */
#include "engine/core/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#if __has_include(<sys/mman.h>)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define GLYPH_FILES_MAP 1
#endif

namespace glyph {

namespace {

std::string sizeText(std::size_t bytes) {
    // Only whole multiples are shortened: 64 << 20 gives "64 MiB", while 1500000 gives "1500000
    // bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::shared_ptr<const FileSystem>& installed() {
    static std::shared_ptr<const FileSystem> layer = std::make_shared<PlainFiles>();
    return layer;
}

} // namespace

bool PlainFiles::checkOnDisk(const std::string& path, std::size_t largest) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // Must come before the error test, which answers true: a missing path can set error as well.
    if (status.type() == fs::file_type::not_found) return false;
    if (error) return true;   // no permission to look: opening the file will say why
    if (status.type() == fs::file_type::directory) throw FileError(path, "is a folder, not a file");
    if (status.type() != fs::file_type::regular)
        throw FileError(path, "is not a regular file (a device, a pipe or a socket)");
    const std::uintmax_t size = fs::file_size(path, error);
    if (!error && size > largest) throw FileError(path, "is larger than the " + sizeText(largest) + " a data file may hold");
    return true;
}

std::string PlainFiles::read(const std::string& path, std::size_t largest) const {
    if (!checkOnDisk(path, largest)) throw FileError(path, "does not exist");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError(path, "cannot be opened");
    // Read to the limit and one byte past it: a file that grows while it is read is refused too.
    std::string text;
    char chunk[65536];
    while (in && text.size() <= largest) {
        // With largest at 100000 the first pass asks for 65536 bytes and the second for at most
        // 34465, so text stops at 100001 and the check below refuses it.
        in.read(chunk, static_cast<std::streamsize>(std::min(sizeof chunk, largest + 1 - text.size())));
        // The last read usually comes up short and fails the stream, yet gcount() still counts the
        // bytes it delivered.
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (text.size() > largest) throw FileError(path, "is larger than the " + sizeText(largest) + " a data file may hold");
    if (in.bad()) throw FileError(path, "cannot be read");
    return text;
}

FileBytes FileBytes::mapped(const void* at, std::size_t size) {
    FileBytes bytes;
    bytes.map_ = at;
    bytes.mapSize_ = size;
    return bytes;
}

FileBytes::~FileBytes() {
#ifdef GLYPH_FILES_MAP
    if (map_) munmap(const_cast<void*>(map_), mapSize_);
#endif
}

// The source is left with a null map_, so its destructor does not unmap what now belongs here.
FileBytes::FileBytes(FileBytes&& other) noexcept
    : read_(std::move(other.read_)), map_(std::exchange(other.map_, nullptr)), mapSize_(std::exchange(other.mapSize_, 0)) {}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept {
    if (this != &other) {
        // Takes over the old contents, so the mapping held until now is released when this block
        // ends.
        FileBytes gone(std::move(*this));
        read_ = std::move(other.read_);
        map_ = std::exchange(other.map_, nullptr);
        mapSize_ = std::exchange(other.mapSize_, 0);
    }
    return *this;
}

FileBytes PlainFiles::view(const std::string& path, std::size_t largest) const {
#ifdef GLYPH_FILES_MAP
    if (!checkOnDisk(path, largest)) throw FileError(path, "does not exist");
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(path, "cannot be opened");
    // Looked at again as opened: the path may have been given to something else since.
    struct stat info {};
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    const auto size = static_cast<std::uintmax_t>(regular ? info.st_size : 0);
    if (size > largest) {
        close(fd);
        throw FileError(path, "is larger than the " + sizeText(largest) + " a data file may hold");
    }
    // mmap refuses a length of zero, so size 0 goes straight to the read() below.
    void* at = size > 0 ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    // A mapping outlives its descriptor, so this close serves success and failure alike.
    close(fd);
    if (at != MAP_FAILED) return FileBytes::mapped(at, static_cast<std::size_t>(size));
#endif
    // What cannot be mapped (an empty file, one of the system's files that tell no size) is read
    // and checked as ever.
    return FileBytes(read(path, largest));
}

bool PlainFiles::exists(const std::string& path) const {
    try {
        // Opening settles the case where checkOnDisk() answers true without permission to look;
        // its refusals, such as a folder, become false below.
        return checkOnDisk(path, kLargestDataFile) && std::ifstream(path, std::ios::binary).good();
    } catch (const FileError&) {
        return false;
    }
}

std::vector<std::string> PlainFiles::list(const std::string& folder) const {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error))
        if (entry.is_regular_file(error)) names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order.
    std::sort(names.begin(), names.end());
    return names;
}

const FileSystem& files() { return *installed(); }

void useFiles(std::shared_ptr<const FileSystem> fileSystem) {
    // The old layer dies here unless someone else owns it, and references taken from files() die
    // with it.
    installed() = fileSystem ? std::move(fileSystem) : std::make_shared<PlainFiles>();
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

} // namespace glyph
