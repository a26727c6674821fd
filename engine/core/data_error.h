#pragma once
// An error in a data file (scene, template, controller, settings): always names the file,
// the path inside it and what was expected there, so a level designer can fix it at once.
#include <stdexcept>
#include <string>

namespace glyph {

class DataError : public std::runtime_error {
public:
    DataError(std::string file, std::string path, std::string expected)
        : std::runtime_error(file + ": " + (path.empty() ? std::string("/") : path) + ": " + expected),
          file_(std::move(file)), path_(std::move(path)), expected_(std::move(expected)) {}

    const std::string& file() const { return file_; }
    const std::string& path() const { return path_; }      // JSON pointer style: /objects/3/components/0/speed
    const std::string& expected() const { return expected_; }

private:
    std::string file_, path_, expected_;
};

} // namespace glyph
