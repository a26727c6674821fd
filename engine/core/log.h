#pragma once
// The game's diagnostic log. Every line carries the frame and the game time, e.g.
// "[f 132 t 2.200] Live". Lines are diagnostics only: no behaviour reads them back.
#include <functional>
#include <string>

namespace glyph {

class Log {
public:
    using Sink = std::function<void(const std::string& line)>;
    using Clock = std::function<std::string()>;   // the "[f N t T]" prefix

    static void write(const std::string& message);
    static void setSink(Sink sink);               // default: stdout
    static void setClock(Clock clock);            // default: no prefix
    static const Clock& clock();

    // Captures every line written while it lives (tests use it).
    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const std::string& text() const { return text_; }
        bool contains(const std::string& s) const { return text_.find(s) != std::string::npos; }
        int count(const std::string& s) const;
    private:
        std::string text_;
        Sink previous_;
    };
};

inline void log(const std::string& message) { Log::write(message); }

} // namespace glyph
