// arguments.h - what the measurement tools share in reading their arguments.
#pragma once

// A word of decimal digits alone (a depth, a count of rounds).
inline bool IsDecimal(const char* text) {
    if (!*text) return false;
    for (; *text; text++)
        if (*text < '0' || *text > '9') return false;
    return true;
}
