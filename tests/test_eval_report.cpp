// test_eval_report.cpp - the report printers' layout, and whole reports of a
// few positions compared byte for byte with fixtures worked out by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "eval/eval.h"
#include "test_eval_support.h"
#include "test_support.h"
#include "types.h"

namespace {
// Pins the evaluation report at three levels: single printer calls compared with literal text, the
// start position's report read back line by line, and whole reports compared with stored files.
// The printer cases run through QuietCapture; the position tests call SetupEval first and then
// EvalReport, and the line test hands the resulting text to ParseReport. The tail below follows a
// 30-column title field, so a header is 63 characters plus its line feed.
const std::string HeaderTail = " -----------+-COLOR-+--SCORE-+---\n";

// The call is stored as a lambda so that it runs later, inside QuietCapture, where its output is
// collected. One case may print several lines; expected then holds them joined, as for the corner
// squares.
struct PrinterCase {
    const char* what;
    std::function<void()> print;
    std::string expected;
};

TEST(EvalReport, PrinterLayout) {
    // Labels are right-aligned to end at column 36: "isolated pawn" has 13 characters, so 23
    // spaces precede it. Scores are given from the owner's side and printed from White's, so -20
    // for Black appears as +0.20 and 60 as -0.60. A colour of ColourBoth or above is printed
    // without a sign change, and danger points keep their sign for either colour.
    const PrinterCase cases[] = {
        {"header", [] { ExplainHeader("MATERIAL"); }, std::string(22, ' ') + "MATERIAL" + HeaderTail},
        {"empty header", [] { ExplainHeader(""); }, std::string(30, ' ') + HeaderTail},
        {"long title cut at 20", [] { ExplainHeader("ABCDEFGHIJKLMNOPQRSTUVWXYZ"); },
         std::string(10, ' ') + "ABCDEFGHIJKLMNOPQRST" + HeaderTail},
        {"white material", [] { ExplainScore("total white material", -1, White, 3900); },
         std::string(16, ' ') + "total white material .... | white | +39.00 |\n"},
        {"black material", [] { ExplainScore("total black material", -1, Black, 3900); },
         std::string(16, ' ') + "total black material .... | black | -39.00 |\n"},
        {"white isolated pawn", [] { ExplainScore("isolated pawn", E4, White, -20); },
         std::string(23, ' ') + "isolated pawn (e4) | white |  -0.20 |\n"},
        {"black penalty shows positive", [] { ExplainScore("isolated pawn", E5, Black, -20); },
         std::string(23, ' ') + "isolated pawn (e5) | black |  +0.20 |\n"},
        {"black bonus shows negative", [] { ExplainScore("passed pawn", D3, Black, 60); },
         std::string(25, ' ') + "passed pawn (d3) | black |  -0.60 |\n"},
        {"corner squares",
         [] {
             ExplainScore("x", A1, White, 1);
             ExplainScore("y", H8, White, 1);
         },
         std::string(35, ' ') + "x (a1) | white |  +0.01 |\n" + std::string(35, ' ') +
             "y (h8) | white |  +0.01 |\n"},
        {"zero balance", [] { ExplainScore("overall balance", -1, ColourBoth, 0); },
         std::string(21, ' ') + "overall balance .... |  both |  +0.00 |\n"},
        {"negative balance", [] { ExplainScore("overall balance", -1, ColourBoth, -1234); },
         std::string(21, ' ') + "overall balance .... |  both | -12.34 |\n"},
        {"balance is never negated", [] { ExplainScore("b", -1, ColourBoth, 5); },
         std::string(35, ' ') + "b .... |  both |  +0.05 |\n"},
        {"colour above both", [] { ExplainScore("b", -1, 3, 5); },
         std::string(35, ' ') + "b .... |  both |  +0.05 |\n"},
        {"long label cut at 34",
         [] { ExplainScore("0123456789012345678901234567890123456789", -1, White, 0); },
         "  0123456789012345678901234567890123 .... | white |  +0.00 |\n"},
        {"queenside danger", [] { ExplainDanger("open line(s)", 0, White, 8); },
         std::string(24, ' ') + "open line(s) [QS] | white |   8 kd |\n"},
        {"black danger is not negated", [] { ExplainDanger("intact refuge", 1, Black, -5); },
         std::string(23, ' ') + "intact refuge [KS] | black |  -5 kd |\n"},
    };
    for (const PrinterCase& c : cases) EXPECT_EQ(QuietCapture(c.print), c.expected) << c.what;
}

struct ExpectedLine {
    const char* section;
    const char* label;
    const char* colour;
    // In hundredths, with Black's sign already turned: Black's 3900 of material prints as -39.00
    // and is listed as -3900.
    int shown;  // as printed, White's view
};

// Every line of the start position's report, in order.
const ExpectedLine StartLines[] = {
    {"MATERIAL", "total white material", "white", 3900},
    {"MATERIAL", "total black material", "black", -3900},
    {"P_WHITE KING", "midgame KING positional table", "white", -3},
    {"P_BLACK KING", "midgame KING positional table", "black", 3},
    {"P_WHITE PAWNS", "PAWN positional table sum", "white", -6},
    {"P_BLACK PAWNS", "PAWN positional table sum", "black", 6},
    {"KNIGHTS", "KNIGHT positional table sum", "white", -16},
    {"KNIGHTS", "KNIGHT positional table sum", "black", 16},
    {"BISHOPS", "bishop pair", "white", 25},
    {"BISHOPS", "BISHOP positional table sum", "white", -16},
    {"BISHOPS", "bishop pair", "black", -25},
    {"BISHOPS", "BISHOP positional table sum", "black", 16},
    {"CONCLUSION", "total material balance", "both", 0},
    {"CONCLUSION", "total position balance", "both", 0},
    {"", "overall balance", "both", 0},
};

TEST(EvalReport, StartPositionLines) {
    static Position p;
    SetupEval(&p, StartFen);
    const std::vector<ReportLine> lines = ParseReport(EvalReport(&p));
    // Must be fatal: the loop below indexes StartLines by the number of parsed lines, and a longer
    // report would read past the table.
    ASSERT_EQ(lines.size(), std::size(StartLines));
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].section, StartLines[i].section) << i;
        EXPECT_EQ(lines[i].label, StartLines[i].label) << i;
        // No line of this report names a square or a wing, so the filler dots are expected
        // everywhere.
        EXPECT_EQ(lines[i].where, "....") << i;
        EXPECT_EQ(lines[i].colour, StartLines[i].colour) << i;
        EXPECT_EQ(lines[i].value, StartLines[i].shown) << i;
    }
}

// The file holds the complete expected text, and value is the result that evaluation must return
// both with and without the report.
struct FixtureCase {
    const char* file;
    const char* fen;
    int value;
};

const FixtureCase Fixtures[] = {
    {"eval-start.txt", StartFen, 0},
    // Both kings castled and without rights; open d-file, half-open c-file.
    {"eval-middlegame.txt", "1k1r3r/ppp1qpp1/2nbbn1p/4p3/2B1P3/2N1BN1P/PP2QPP1/3R1RK1 w - - 0 14", 90},
    // Passed pawns on both sides, one blocked, one supported by its king.
    {"eval-endgame.txt", "3r4/2R3p1/2K3k1/1Pn4p/P4P2/3p3P/3B4/8 w - - 0 40", -143},
};

TEST(EvalReport, MatchesFixtures) {
    static Position p;
    for (const FixtureCase& c : Fixtures) {
        // Binary mode keeps line feeds untranslated, which a byte for byte comparison depends on.
        std::ifstream file(std::string(ENGINE_TEST_DATA) + "/" + c.file, std::ios::binary);
        // A file that cannot be opened ends the whole test, so later fixtures are not tried; the
        // EXPECT checks below let the loop go on.
        ASSERT_TRUE(file.good()) << c.file;
        std::stringstream expected;
        expected << file.rdbuf();
        // The static position is reused for each fixture, so it has to be loaded again before
        // every report.
        SetupEval(&p, c.fen);
        int value = 0;
        EXPECT_EQ(EvalReport(&p, &value), expected.str()) << c.file;
        EXPECT_EQ(value, c.value) << c.file;
        // Repeats the evaluation with the report off, tying the silent path to the same number as
        // the printed one.
        EXPECT_EQ(Evaluate(&p, 0), c.value) << c.file;
    }
}
}  // namespace
