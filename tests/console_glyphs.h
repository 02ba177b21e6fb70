// console_glyphs.h - the piece pictures of the console dialect as the tests
// write them (UTF-8) and as the engine prints them on this platform: UTF-8 on
// POSIX terminals, single bytes of the console's OEM code page 437 on Windows.
#pragma once

#include <string>

// The text with every UTF-8 piece picture in it replaced by the bytes this
// platform's engine prints for it.
inline std::string ConsoleGlyphs(std::string text) {
#ifdef _WIN32
    static const struct {
        const char* utf8;
        char oem;
    } pictures[] = {
        {"\xC2\xB0", '\xF8'},      // degree sign: pawn
        {"\xE2\x96\xB2", '\x1E'},  // black up-pointing triangle: bishop
        {"\xE2\x95\xA5", '\xD2'},  // box drawing down double and horizontal single: rook
        {"\xE2\x99\xA6", '\x04'},  // black diamond suit: queen
        {"\xE2\x98\xBA", '\x01'},  // white smiling face: king
    };
    for (const auto& picture : pictures) {
        const std::string from = picture.utf8;
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + 1))
            text.replace(at, from.size(), 1, picture.oem);
    }
#endif
    return text;
}
