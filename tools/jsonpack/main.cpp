// jsonpack SOURCE DEST: lays out DEST as the shipped copy of the assets folder SOURCE, every JSON
// file packed (comments and whitespace between tokens dropped), the rest as it is. The build runs
// it for the installed and packaged assets; a fault in a readable file stops the build with one
// line naming the file, the line and column, and what is wrong.
#include <cstdio>
#include <exception>

#include "tools/jsonpack/pack.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: jsonpack SOURCE_ASSETS DEST\n");
        return 2;
    }
    try {
        const glyph::pack::TreeReport r = glyph::pack::packTree(argv[1], argv[2]);
        std::printf("jsonpack: %d JSON files packed, %d others copied, %d written, %d removed\n", r.packed, r.copied,
                    r.written, r.removed);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "jsonpack: %s\n", e.what());
        return 1;
    }
}
