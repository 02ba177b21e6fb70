// parse.cpp - reading position and move texts: ParseFen, and the decimal
// reader used for every number that arrives in a command.
#include <cstring>

#include "engine.h"
#include "output.h"

// FEN move numbers are kept within what the game record can hold, with room
// for more than a thousand further plies.
constexpr int MaxFenMoveNumber = 500;

int64_t ReadDecimal(const char* text, int64_t low, int64_t high) {
    // As atoi reads: blanks, a sign, digits; but saturating instead of
    // overflowing, then clamped to the caller's range.
    while (*text == ' ' || *text == '\t') text++;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        if (value < 1000000000000000000LL) value = value * 10 + (*text - '0');
    }
    if (negative) value = -value;
    return value < low ? low : value > high ? high : value;
}

// Cuts the next blank-separated field out of the text: returns its start (or
// null when none is left), writes a terminator over the blank that ends it and
// leaves *cursor after that blank. *endedByBlank tells whether one did.
static char* TakeField(char** cursor, char* end, bool* endedByBlank) {
    char* at = *cursor;
    *endedByBlank = false;
    while (at < end && *at == ' ') at++;
    if (at >= end) {
        *cursor = end;
        return nullptr;
    }
    char* field = at;
    while (at < end && *at != ' ') at++;
    if (at < end) {
        *at++ = '\0';
        *endedByBlank = true;
    }
    *cursor = at;
    return field;
}

char* ParseFen(Position* p, char* text) {
    static const char pieceLetters[] = "PpNnBbRrQqKk";
    static const char files[] = "abcdefgh";
    static const char ranks[] = "12345678";
    char* const end = text + std::strlen(text);
    char* cursor = text;
    char* fields[6] = {};
    char* rest = nullptr;  // where a move list may follow

    // A FEN cut short before its counters is still read: a field that starts a
    // move list ends the FEN, and the missing fields take their defaults.
    for (int i = 0; i < 6; i++) {
        char* next = cursor;
        while (next < end && *next == ' ') next++;
        if (i > 0 && std::strncmp(next, "moves", 5) == 0 && (next[5] == ' ' || next[5] == '\0')) {
            rest = next;
            break;
        }
        bool endedByBlank;
        fields[i] = TakeField(&cursor, end, &endedByBlank);
        if (!fields[i]) break;
        if (i == 5 && endedByBlank) rest = cursor;
    }

    // A FEN without its first four fields is no position.
    for (int i = 0; i < 4; i++) {
        if (!fields[i]) {
            ReportError("parse", 240, "FEN refused, it needs at least four fields!\n");
            return nullptr;
        }
    }

    // Field 1: placement, rank 8 first. Squares off the board are never written.
    int8_t board[64] = {};
    int kings[2] = {}, pieces[2] = {}, pawns[2] = {};
    int rank = 7, file = 0;
    for (const char* c = fields[0]; *c; c++) {
        if (*c == '/') {
            rank--;
            file = 0;
        } else if (const char* at = std::strchr(pieceLetters, *c)) {
            const int index = int(at - pieceLetters);
            const int kind = index / 2 + 1;
            const int side = index % 2 == 0 ? White : Black;
            if (rank >= 0 && rank <= 7 && file >= 0 && file <= 7) {
                board[rank * 8 + file] = int8_t(side == White ? kind : -kind);
                pieces[side]++;
                kings[side] += kind == King;
                pawns[side] += kind == Pawn;
            }
            file++;
        } else if (*c >= '1' && *c <= '8') {
            file += *c - '0';
        }
    }
    // The engine's bounds (one king to look after, move lists, material) hold
    // only for positions a game can reach in these respects.
    for (int side = 0; side < 2; side++) {
        if (kings[side] != 1) {
            ReportError("parse", 245, "FEN refused, each side needs exactly one king!\n");
            return nullptr;
        }
        if (pieces[side] > 16 || pawns[side] > 8) {
            ReportError("parse", 248, "FEN refused, a side has more than 16 pieces or 8 pawns!\n");
            return nullptr;
        }
    }
    std::memcpy(p->board, board, sizeof board);

    // Field 2: side to move.
    const char side = fields[1][0];
    if (side == 'w')
        p->sideToMove = White;
    else if (side == 'b')
        p->sideToMove = Black;
    else
        ReportError("parse", 263, "2nd token!");

    // Field 3: castling rights.
    uint8_t rights[2] = {3, 3};
    for (const char* c = fields[2]; *c; c++) {
        if (*c == 'K') rights[White] &= uint8_t(~1);
        if (*c == 'Q') rights[White] &= uint8_t(~2);
        if (*c == 'k') rights[Black] &= uint8_t(~1);
        if (*c == 'q') rights[Black] &= uint8_t(~2);
    }
    p->alreadymoved[White] = rights[White];
    p->alreadymoved[Black] = rights[Black];

    // Field 4: en-passant square (the square the capturing pawn moves to).
    p->epSquare = 0;
    if (fields[3][0] != '-') {
        const char* f = fields[3][0] ? std::strchr(files, fields[3][0]) : nullptr;
        const char* r = (f && fields[3][1]) ? std::strchr(ranks, fields[3][1]) : nullptr;
        if (!f)
            ReportError("parse", 282, "4nd token / line!");
        else if (!r)
            ReportError("parse", 286, "4nd token / rank!");
        else
            p->epSquare = int8_t((f - files) + 8 * (r - ranks));
    }

    // Fields 5 and 6: the counters.
    p->halfmoveClock = fields[4] ? int(ReadDecimal(fields[4], 0, 1 << 30)) : 0;
    p->moveNumber = fields[5] ? int(ReadDecimal(fields[5], 1, MaxFenMoveNumber)) : 1;

    RebuildPosition(p);

    // A set-up starts a fresh game record: nothing before it counts for the
    // repetition test, and nothing before it can be taken back.
    StartGameRecord(p);

    return rest;
}
