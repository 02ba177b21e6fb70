// test_eval_support.cpp - set-up, report reading and mirroring for the
// evaluation tests.
#include "test_eval_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/rules.h"
#include "eval/eval.h"
#include "platform/output.h"
#include "test_support.h"
#include "types.h"

// Helpers that load a position for evaluation, capture the report it prints, turn that text into
// records and build the colour-swapped twin of a position. A test calls SetupEval first;
// EvalReport then evaluates inside QuietCapture, and its text can go to ParseReport. Malformed
// output is recorded as a non-fatal test failure, so the helpers still return what they have.
static void CastlingFlags(const char* text, int32_t flags[2]) {
    // A set bit means the right is gone: bit 0 for the king's side, bit 1 for the queen's. Each
    // letter clears one bit, so "Kq" leaves White 2 and Black 1, while "-" leaves both at 3.
    flags[White] = flags[Black] = 3;
    for (const char* c = text; *c; c++) {
        if (*c == 'K') flags[White] &= ~1;
        if (*c == 'Q') flags[White] &= ~2;
        if (*c == 'k') flags[Black] &= ~1;
        if (*c == 'q') flags[Black] &= ~2;
    }
}

void SetupEval(Position* p, const std::string& fen, const char* rootCastling) {
    SetupFen(p, fen);
    if (rootCastling) {
        CastlingFlags(rootCastling, p->rootAlreadymoved);
    } else {
        // Without an explicit string the root flags equal the current ones, which is why SetupFen
        // has to run first.
        p->rootAlreadymoved[White] = p->alreadymoved[White];
        p->rootAlreadymoved[Black] = p->alreadymoved[Black];
    }
}

std::string QuietCapture(const std::function<void()>& body) {
    std::string printed;
    const std::string text = CaptureOutput(body, &printed);
    EXPECT_EQ(printed, text) << "standard output and the log differ";
    return text;
}

std::string EvalReport(Position* p, int* value) {
    int result = 0;
    std::string text = QuietCapture([&] { result = Evaluate(p, 1); });
    if (value) *value = result;
    return text;
}

static std::string Trim(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    // Only spaces are stripped, and an all-space field gives an empty string.
    return first == std::string::npos ? "" : s.substr(first, s.find_last_not_of(' ') - first + 1);
}

std::vector<ReportLine> ParseReport(const std::string& text) {
    // Both line kinds are 60 columns: "  label(34) where(4) | colour(5) | " and
    // then "value(6) |" for a score or "points(3) kd |" for a danger line.
    static const std::string headerTail = " -----------+-COLOR-+--SCORE-+---";
    std::vector<ReportLine> lines;
    std::string section;
    bool inSection = false;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "report ends without a line feed";
            break;
        }
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        // The size test comes first so the fixed offsets are in range. Ten leading spaces are
        // required because titles are cut at 20 of the 30 columns.
        if (line.size() == 30 + headerTail.size() && line.compare(30, std::string::npos, headerTail) == 0 &&
            line.compare(0, 10, "          ") == 0) {
            section = Trim(line.substr(0, 30));
            inSection = true;
            continue;
        }
        // A line before the first header is rejected too, since it would have no section.
        const bool frame = inSection && line.size() == 60 && line.compare(0, 2, "  ") == 0 &&
                           line[36] == ' ' && line.compare(41, 3, " | ") == 0 &&
                           line.compare(49, 3, " | ") == 0;
        if (!frame) {
            ADD_FAILURE() << "not a report line: \"" << line << "\"";
            continue;
        }
        ReportLine parsed{section, Trim(line.substr(2, 34)), line.substr(37, 4), Trim(line.substr(44, 5)), 0,
                          false};
        char* stop = nullptr;
        // A danger line also ends in " |" at column 58, so the " kd |" ending must be excluded
        // here.
        if (line.compare(58, 2, " |") == 0 && line.compare(55, 5, " kd |") != 0) {
            const std::string number = line.substr(52, 6);
            const double pawns = std::strtod(number.c_str(), &stop);
            // The number must fill its field to the end and carry a sign, even for zero.
            if (stop != number.c_str() + number.size() || (number.find_first_of("+-") == std::string::npos))
                ADD_FAILURE() << "bad score in \"" << line << "\"";
            // Rounding is needed because 0.29 * 100 falls just below 29 in binary and would
            // truncate to 28.
            parsed.value = int(std::lround(pawns * 100));
        } else if (line.compare(55, 5, " kd |") == 0) {
            const std::string number = line.substr(52, 3);
            parsed.value = int(std::strtol(number.c_str(), &stop, 10));
            if (stop != number.c_str() + number.size()) ADD_FAILURE() << "bad points in \"" << line << "\"";
            parsed.danger = true;
        } else {
            ADD_FAILURE() << "not a report line: \"" << line << "\"";
            continue;
        }
        lines.push_back(parsed);
    }
    return lines;
}

void MirrorPosition(const Position* from, Position* to) {
    std::memset(to->board, 0, sizeof to->board);
    // XOR with 56 flips the row and keeps the column, so 12 becomes 52; negation swaps the piece's
    // colour. The board of the target is cleared first, so from and to must be different objects.
    for (int sq = 0; sq < 64; sq++) to->board[sq ^ 56] = int8_t(-from->board[sq]);
    to->sideToMove = int8_t(!from->sideToMove);
    to->alreadymoved[White] = from->alreadymoved[Black];
    to->alreadymoved[Black] = from->alreadymoved[White];
    // Zero stands for no square and must stay zero; flipping it would give 56.
    to->epSquare = int8_t(from->epSquare ? from->epSquare ^ 56 : 0);
    to->halfmoveClock = from->halfmoveClock;
    RebuildPosition(to);
    // Assigned after RebuildPosition, so these values stand whatever the rebuild does to them.
    to->rootAlreadymoved[White] = from->rootAlreadymoved[Black];
    to->rootAlreadymoved[Black] = from->rootAlreadymoved[White];
    to->moveNumber = from->moveNumber;
    to->gamePly = from->gamePly;
    to->ply = from->ply;
}
