// arguments.h - what the measurement tools share in reading their arguments.
#pragma once

#include <cstdio>
#include <cstring>

// A word of decimal digits alone (a depth, a count of rounds).
inline bool IsDecimal(const char* text) {
    if (!*text) return false;
    for (; *text; text++)
        if (*text < '0' || *text > '9') return false;
    return true;
}

// The one optional number a tool takes (bench's depth, evalbench's rounds).
// Returns -1 when the tool goes on, with *number the word given or null;
// otherwise the exit status, once --help has printed the usage (0) or an
// unexpected word has been named before it (2).
inline int ReadOptionalNumber(int argc, char** argv, const char* tool, const char* usage,
                              const char** number) {
    *number = nullptr;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc > 2 || (argc == 2 && !IsDecimal(argv[1]))) {
        const char* unexpected = IsDecimal(argv[1]) ? argv[2] : argv[1];
        std::fprintf(stderr, "%s: unexpected argument %s\n%s", tool, unexpected, usage);
        return 2;
    }
    if (argc == 2) *number = argv[1];
    return -1;
}
