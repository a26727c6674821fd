#pragma once
// Runs the real program, as level designers and bug reports run it, and keeps what it printed.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace glyph::test {

struct ProgramRun {
    int code;
    std::string out;   // stdout and stderr together
};

// `wrapper` goes before the program, e.g. "timeout 60" for a run that might never end.
inline ProgramRun glyphrun(const std::string& args, const std::string& wrapper = "") {
    const std::string cmd = wrapper + " " + std::string(GLYPH_BINARY_DIR) + "/app/glyphrun " + args + " 2>&1";
    ProgramRun r{0, {}};
    FILE* p = popen(cmd.c_str(), "r");
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace glyph::test
