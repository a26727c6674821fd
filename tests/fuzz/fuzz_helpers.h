#pragma once
// Shared by the fuzz targets: where the shipped assets are, and a file that holds the input
// bytes for loaders that read files (a memory file: nothing touches the disk per input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace glyph::fuzz {

inline const std::string kAssets = std::string(GLYPH_SOURCE_DIR) + "/assets";

class InputFile {
public:
    InputFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("glyph-fuzz", 0)) {
        std::size_t done = 0;
        while (fd_ >= 0 && done < size) {
            const ssize_t n = write(fd_, data + done, size - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ~InputFile() {
        if (fd_ >= 0) close(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace glyph::fuzz
