// ParseMove: every notation it accepts, its silent refusals and its four
// reports, each case with the exact move word or the exact text printed.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "board/notation.h"
#include "board/rules.h"
#include "platform/output.h"
#include "test_support.h"
#include "types.h"

namespace {

constexpr const char* AfterE4E5 = "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2";
constexpr const char* AfterE4D5 = "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2";
constexpr const char* KnightTakes = "rnbqkbnr/pppp1ppp/8/4p3/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 0 2";
// The knights on b1 and f1 both reach d2, so "Nd2" is ambiguous. The map in its report starts with
// rank 1, and the two 1s in x1xxx1xx mark b1 and f1.
constexpr const char* TwoKnights = "4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1";
// With e8 empty and a rook on d8, the one pawn can promote either by a push or by a capture.
constexpr const char* Promotion = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";
constexpr const char* Castles = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
constexpr const char* CastlesBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
// The rook on f2 covers f1 but neither e1 nor d1, so short castling is refused while long castling
// stays possible. The FEN still grants both rights, which is why the report shows flag 0.
constexpr const char* F1Attacked = "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1";
constexpr const char* EnPassant = "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1";
// White has no bishop here, so "Bb5" can succeed only as a pawn move.
constexpr const char* BFilePawn = "4k3/8/8/8/1P6/8/8/4K3 w - - 0 1";

// The fifth argument is the promotion field. ParseMove leaves 3 there in ordinary moves, and the
// same 3 means a queen when a pawn promotes; 0, 1 and 2 mean knight, bishop and rook. Castling
// typed as O-O is the exception, with 0 in the field.
constexpr Move DoubleE4 = MakeMove(Pawn, E2, E4, SpecialDoublePush, 3);
constexpr Move KnightF3 = MakeMove(Knight, G1, F3, SpecialNone, 3);
constexpr Move QueenPromotion = MakeMove(Pawn, E7, E8, SpecialPromotion, 3);
constexpr Move KnightPromotion = MakeMove(Pawn, E7, E8, SpecialPromotion, 0);

// An expected move of 0 stands for no move. With an empty printed text it is a silent refusal,
// otherwise a reported one.
struct ParseCase {
    const char* fen;
    const char* text;
    Move expected;
    const char* printed;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase. Without it a failing case would be shown as raw bytes.
[[maybe_unused]] void PrintTo(const ParseCase& c, std::ostream* out) {
    *out << '"' << c.text << "\" in " << c.fen;
}

// The castling words are plain numbers. 134182 is 6 + 4*8 + 6*512 + 4*32768: King in the low three
// bits, from-square e1 (4), target g1 (6), then the castling special (4). Long castling goes to
// c1, four squares lower, so its word is 4*512 = 2048 less, 132134.
const ParseCase Cases[] = {
    // Pawn pushes and the knight move, in every spelling.
    {StartFen, "e4", DoubleE4, ""},
    {StartFen, "e2e4", DoubleE4, ""},
    {StartFen, "e2-e4", DoubleE4, ""},
    {StartFen, "E2E4", DoubleE4, ""},
    {StartFen, "e3", MakeMove(Pawn, E2, E3, SpecialNone, 3), ""},
    {StartFen, "Nf3", KnightF3, ""},
    {StartFen, "Sf3", KnightF3, ""},
    {StartFen, "nf3", KnightF3, ""},
    {StartFen, "g1f3", KnightF3, ""},
    {StartFen, "Ngf3", KnightF3, ""},
    {StartFen, "N1f3", KnightF3, ""},
    {StartFen, "Ng1f3", KnightF3, ""},
    {StartFen, "Ng1-f3", KnightF3, ""},
    {StartFen, "Nf3+", KnightF3, ""},
    {AfterE4E5, "Qh5#", MakeMove(Queen, D1, H5, SpecialNone, 3), ""},
    {AfterE4E5, "Xh5", 0, ""},  // no such letter: silently nothing
    {KnightTakes, "Nxe5", MakeMove(Knight, F3, E5, SpecialNone, 3, Pawn), ""},
    {KnightTakes, "N:e5", MakeMove(Knight, F3, E5, SpecialNone, 3, Pawn), ""},
    {AfterE4D5, "exd5", MakeMove(Pawn, E4, D5, SpecialNone, 3, Pawn), ""},
    {AfterE4D5, "ed5", MakeMove(Pawn, E4, D5, SpecialNone, 3, Pawn), ""},
    {EnPassant, "exd6", MakeMove(Pawn, E5, D6, SpecialEnPassant, 3), ""},
    // A capital B before the target is the b-file.
    {BFilePawn, "Bb5", MakeMove(Pawn, B4, B5, SpecialNone, 3), ""},
    // Reports.
    {StartFen, "Lc4", 0, "Error in parse(217): Impossible Move."},
    {StartFen, "Nd2", 0, "Error in parse(217): Impossible Move."},
    {StartFen, "Ke2", 0, "Error in parse(217): Impossible Move."},
    {TwoKnights, "Nd2", 0,
     "Error in parse(213): Unclear Move:\nx1xxx1xx\nxxxxxxxx\nxxxxxxxx\nxxxxxxxx\n"
     "xxxxxxxx\nxxxxxxxx\nxxxxxxxx\nxxxxxxxx\n"},
    {TwoKnights, "Nbd2", MakeMove(Knight, B1, D2, SpecialNone, 3), ""},
    {TwoKnights, "Nfd2", MakeMove(Knight, F1, D2, SpecialNone, 3), ""},
    // Promotions.
    {Promotion, "e7e8q", QueenPromotion, ""},
    {Promotion, "e8Q", QueenPromotion, ""},
    {Promotion, "e8=Q", QueenPromotion, ""},
    {Promotion, "e8", QueenPromotion, ""},
    {Promotion, "e8N", KnightPromotion, ""},
    {Promotion, "e8=S", KnightPromotion, ""},
    {Promotion, "e7e8n", KnightPromotion, ""},
    {Promotion, "e7e8r", MakeMove(Pawn, E7, E8, SpecialPromotion, 2), ""},
    {Promotion, "exd8L", MakeMove(Pawn, E7, D8, SpecialPromotion, 1, Rook), ""},
    {Promotion, "e8K", 0, "Error in parse(205): Illegal Promotion!"},
    {Promotion, "e8=Q+", 0, ""},  // the move proper ends on the equals sign
    // Castling: the text, and the king's two-file step.
    {Castles, "O-O", 134182, ""},
    {Castles, "0-0", 134182, ""},
    {Castles, "o-o", 134182, ""},
    {Castles, "O-O-O", 132134, ""},
    {Castles, "0-0-0", 132134, ""},
    {Castles, "e1g1", MakeMove(King, E1, G1, SpecialCastling, 3), ""},
    {Castles, "e1c1", MakeMove(King, E1, C1, SpecialCastling, 3), ""},
    {Castles, "O-O+", 0, ""},
    {CastlesBlack, "O-O", 163302, ""},
    {CastlesBlack, "o-o-o", 161254, ""},
    {F1Attacked, "O-O", 0, "Error in parse(62): Small Castling not allowed, alreadymoved-flag = 0.\n"},
    {F1Attacked, "e1g1", 0, "Error in parse(217): Impossible Move."},
    {F1Attacked, "O-O-O", 132134, ""},
    // Texts that name no move, silently.
    {StartFen, "", 0, ""},
    {StartFen, "Pe4", 0, ""},
    {StartFen, "xe4", 0, ""},
    {StartFen, "e9", 0, ""},
    {StartFen, "4e4", 0, ""},
    {StartFen, "Lg1f3", 0, ""},  // the named piece is not on the from-square
    {StartFen, "e3e4", 0, ""},   // the from-square is empty
    // A king letter after a move that promotes nothing.
    {StartFen, "Nf3K", 0, ""},
    {StartFen, "g1f3k", 0, ""},
};

class ParseMoveCases : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseMoveCases, GivesTheMoveWordAndReports) {
    const ParseCase& c = GetParam();
    static Position position;
    SetupFen(&position, c.fen);
    // The mode is global and outlives a test, so each case sets it instead of relying on what ran
    // before.
    InterfaceMode = ModeConsole;
    // No case expects 1, so a result that was never stored cannot pass for a refusal, which is 0.
    Move move = 1;
    const std::string printed = CaptureOutput([&] { move = ParseMove(&position, c.text); });
    EXPECT_EQ(move, c.expected) << "text '" << c.text << "'";
    EXPECT_EQ(printed, c.printed) << "text '" << c.text << "'";
}

// Each row becomes a test of its own, numbered from 0, so inserting a row renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(Table, ParseMoveCases, ::testing::ValuesIn(Cases));

// Castling rights lost by moving the rook or the king, even after it came back.
TEST(ParseMove, CastlingReportsTheFlagsAfterPiecesReturned) {
    struct {
        // Two moves out and two back leave the board as it began, so only the remembered flags can
        // make castling fail.
        const char* moves[4];
        const char* report;
    } cases[] = {
        {{"h1g1", "h8g8", "g1h1", "g8h8"},
         "Error in parse(62): Small Castling not allowed, alreadymoved-flag = 1.\n"},
        {{"e1f1", "e8f8", "f1e1", "f8e8"},
         "Error in parse(62): Small Castling not allowed, alreadymoved-flag = 3.\n"},
    };
    static Position position;
    for (const auto& c : cases) {
        SetupFen(&position, Castles);
        // Each text is parsed in the position the previous move left, so parsing and making have
        // to alternate.
        for (const char* text : c.moves) ASSERT_TRUE(MakeGameMove(&position, ParseMove(&position, text)));
        Move move = 1;
        const std::string printed = CaptureOutput([&] { move = ParseMove(&position, "O-O"); });
        EXPECT_EQ(move, 0u);
        EXPECT_EQ(printed, c.report);
        // Moving the h1 rook costs the short side only (flag 1), so long castling still parses.
        // After a king move (flag 3) both sides are gone and the result is 0.
        EXPECT_EQ(ParseMove(&position, "O-O-O"), c.moves[0][0] == 'h' ? Move(132134) : Move(0));
    }
}

// Every legal move of a varied position, written in coordinates, parses back
// to the generator's own word (but for the promotion field of non-promotions).
TEST(ParseMove, CoordinatesMatchTheGenerator) {
    static Position position;
    SetupFen(&position, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Move legal[MaxMoves];
    const int count = GenerateLegal(&position, legal);
    // The perft table lists the same 48 for this position at depth 1.
    ASSERT_EQ(count, 48);
    for (int i = 0; i < count; i++) {
        char text[8];
        MoveToUci(legal[i], text);
        Move parsed = ParseMove(&position, text);
        // Bits 18 and 19 hold the promotion field, 3 from the parser and 0 from the generator for
        // an ordinary move, so they are cleared before comparing. In a promotion they name the new
        // piece and have to match.
        if (MoveSpecialOf(legal[i]) != SpecialPromotion) parsed &= ~(Move(3) << 18);
        EXPECT_EQ(parsed, legal[i]) << text;
    }
}

}  // namespace
