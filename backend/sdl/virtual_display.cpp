#include "backend/sdl/virtual_display.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace glyph::sdl {

namespace {

constexpr int firstNumber = 90;
constexpr int numbersToTry = 60;
constexpr auto startTimeout = std::chrono::seconds(10);

bool exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Built by appending: g++ 12 warns falsely about string concatenation with a literal here.
std::string lockFile(int number) {
    std::string path = "/tmp/.X";
    path += std::to_string(number);
    path += "-lock";
    return path;
}

// Xvfb writes its process id into the lock file of the display it holds.
bool holdsLock(pid_t pid, int number) {
    std::ifstream lock(lockFile(number));
    long owner = 0;
    return static_cast<bool>(lock >> owner) && owner == static_cast<long>(pid);
}

std::string socketFile(int number) {
    std::string path = "/tmp/.X11-unix/X";
    path += std::to_string(number);
    return path;
}

} // namespace

VirtualDisplay::VirtualDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display && *display) return;
    for (int number = firstNumber; number < firstNumber + numbersToTry; ++number) {
        if (exists(lockFile(number)) || exists(socketFile(number))) continue;
        if (tryStart(number)) return;
        if (!problem_.empty()) return;  // Xvfb itself is missing: no point in trying more numbers
    }
    problem_ = "no free display number for Xvfb";
}

bool VirtualDisplay::tryStart(int number) {
    std::string name = ":";
    name += std::to_string(number);
    const char* argv[] = {"Xvfb", name.c_str(), "-screen", "0", "1080x1920x24", "-nolisten", "tcp", nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int failed = posix_spawnp(&pid, "Xvfb", &files, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&files);
    if (failed != 0) {
        problem_ = "cannot start Xvfb (is it installed?)";
        return false;
    }
    // Ready once its socket is there and the display's lock is its own (two test programs may
    // reach for the same number at once); if it quits first, the number was taken after all.
    const std::string socket = socketFile(number);
    auto deadline = std::chrono::steady_clock::now() + startTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        if (exists(socket) && holdsLock(pid, number)) {
            server_ = pid;
            setenv("DISPLAY", name.c_str(), 1);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

VirtualDisplay::~VirtualDisplay() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    unsetenv("DISPLAY");
}

} // namespace glyph::sdl
