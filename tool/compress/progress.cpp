// The progress line of a build's compression.
#include "tool/compress/compress_parts.h"

#include <cstdio>

namespace compression {

// Redraws one line on stderr: it starts with a carriage return and prints no newline, which is
// left to the caller.
void drawProgress(uint64_t done, uint64_t total) {
    const int width = 40;
    if (done > total) done = total;
    // An empty total counts as finished, which also avoids dividing by zero.
    int filled = total ? int(done * width / total) : width;
    char bar[width + 1];
    for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    std::fprintf(stderr, "\rcompressing [%s] %3d%%  %.1f / %.1f MiB", bar, total ? int(done * 100 / total) : 100,
                 double(done) / 1048576.0, double(total) / 1048576.0);
    std::fflush(stderr);
}

}  // namespace compression
