// reference_rules.cpp - the tests' own move generator: pseudo-legal moves on
// an 8x8 array, each played on a copy and kept when the mover's king is not
// attacked afterwards. That one filter covers pins, checks, en-passant
// discoveries along the rank and kings walking into attacks, so none of them
// needs code of its own.
#include "reference_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace {

struct Move {
    int from, to;
    char promotion;  // 0, or 'q', 'r', 'b', 'n'
    // A Chess960 castling: the king's and the rook's squares afterwards
    // (to is the rook's square, as the move is written).
    int kingTo = -1, rookTo = -1;
};

constexpr char Empty = '.';

const int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
const int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
const int StraightLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int DiagonalLines[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

int FileOf(int square) { return square % 8; }
int RankOf(int square) { return square / 8; }
// -1 off the board.
int SquareAt(int file, int rank) {
    return file >= 0 && file < 8 && rank >= 0 && rank < 8 ? rank * 8 + file : -1;
}
RefSide Other(RefSide side) { return side == RefWhite ? RefBlack : RefWhite; }
bool Owns(char piece, RefSide side) {
    return piece != Empty && (side == RefWhite ? std::isupper(piece) : std::islower(piece));
}
char Kind(char piece) { return char(std::tolower(piece)); }
char PieceOf(RefSide side, char kind) { return side == RefWhite ? char(std::toupper(kind)) : kind; }
int Forward(RefSide side) { return side == RefWhite ? 1 : -1; }
int KingHome(RefSide side) { return side == RefWhite ? 4 : 60; }
// wing 0 is the king side, 1 the queen side.
int RookHome(RefSide side, int wing) { return KingHome(side) + (wing == 0 ? 3 : -4); }

bool Attacked(const RefPosition& p, int square, RefSide by) {
    const int file = FileOf(square), rank = RankOf(square);
    // A pawn attacks forward, so an attacking pawn stands one rank back.
    for (int df : {-1, 1}) {
        const int s = SquareAt(file + df, rank - Forward(by));
        if (s >= 0 && p.board[s] == PieceOf(by, 'p')) return true;
    }
    for (const auto& step : KnightSteps) {
        const int s = SquareAt(file + step[0], rank + step[1]);
        if (s >= 0 && p.board[s] == PieceOf(by, 'n')) return true;
    }
    for (const auto& step : KingSteps) {
        const int s = SquareAt(file + step[0], rank + step[1]);
        if (s >= 0 && p.board[s] == PieceOf(by, 'k')) return true;
    }
    for (int pass = 0; pass < 2; pass++) {
        const auto& lines = pass == 0 ? StraightLines : DiagonalLines;
        const char slider = PieceOf(by, pass == 0 ? 'r' : 'b');
        for (const auto& line : lines) {
            for (int f = file + line[0], r = rank + line[1]; SquareAt(f, r) >= 0;
                 f += line[0], r += line[1]) {
                const char piece = p.board[SquareAt(f, r)];
                if (piece == Empty) continue;
                if (piece == slider || piece == PieceOf(by, 'q')) return true;
                break;
            }
        }
    }
    return false;
}

int KingSquare(const RefPosition& p, RefSide side) {
    for (int s = 0; s < 64; s++)
        if (p.board[s] == PieceOf(side, 'k')) return s;
    return -1;
}

// An en-passant capture onto the square exists only right after an enemy
// double step over it: the square and the one the pawn came from are empty,
// and the enemy pawn stands just beyond, where the step ended.
bool EnPassantSquareReal(const RefPosition& p, int square) {
    if (square < 0 || square > 63) return false;
    const RefSide us = p.toMove;
    if (RankOf(square) != (us == RefWhite ? 5 : 2)) return false;
    const int reached = square - 8 * Forward(us);
    const int left = square + 8 * Forward(us);
    return p.board[square] == Empty && p.board[left] == Empty && p.board[reached] == PieceOf(Other(us), 'p');
}

bool CastlingUsable(const RefPosition& p, RefSide side, int wing) {
    return p.castle[side][wing] && p.board[p.kingHome[side]] == PieceOf(side, 'k') &&
           p.board[p.rookHome[side][wing]] == PieceOf(side, 'r');
}

// Chess960 castling, said once for both wings: the king goes to g or c and
// the rook to f or d; of the squares from the leftmost to the rightmost of
// those four, only the king's and the rook's may be taken; and no square of
// the king's way, its home and target included, may be attacked (the target
// again after the move, by the legality filter, with the rook gone).
void AddChess960Castling(const RefPosition& p, std::vector<Move>* moves) {
    const RefSide us = p.toMove, them = Other(us);
    const int king = p.kingHome[us], base = us == RefWhite ? 0 : 56;
    for (int wing = 0; wing < 2; wing++) {
        if (!CastlingUsable(p, us, wing)) continue;
        const int rook = p.rookHome[us][wing];
        const int kingTo = base + (wing == 0 ? 6 : 2), rookTo = base + (wing == 0 ? 5 : 3);
        const int low = std::min(std::min(king, rook), std::min(kingTo, rookTo));
        const int high = std::max(std::max(king, rook), std::max(kingTo, rookTo));
        bool open = true;
        for (int s = low; s <= high; s++)
            if (s != king && s != rook && p.board[s] != Empty) open = false;
        for (int s = std::min(king, kingTo); s <= std::max(king, kingTo); s++)
            if (Attacked(p, s, them)) open = false;
        if (open) moves->push_back({king, rook, 0, kingTo, rookTo});
    }
}

void AddPawnMove(int from, int to, std::vector<Move>* moves) {
    if (RankOf(to) == 0 || RankOf(to) == 7) {
        for (char promotion : {'q', 'r', 'b', 'n'}) moves->push_back({from, to, promotion});
    } else {
        moves->push_back({from, to, 0});
    }
}

// A square a piece of ours may move to: empty, or an enemy piece that is not
// the king (a king is never taken; such a position is refused, not played).
bool Enterable(const RefPosition& p, int square) {
    const char piece = p.board[square];
    return piece == Empty || (!Owns(piece, p.toMove) && Kind(piece) != 'k');
}

void AddCastling(const RefPosition& p, std::vector<Move>* moves) {
    if (p.chess960) {
        AddChess960Castling(p, moves);
        return;
    }
    const RefSide us = p.toMove, them = Other(us);
    const int king = KingHome(us);
    if (p.board[king] != PieceOf(us, 'k') || Attacked(p, king, them)) return;
    for (int wing = 0; wing < 2; wing++) {
        if (!CastlingUsable(p, us, wing)) continue;
        const int direction = wing == 0 ? 1 : -1;
        bool clear = true;
        for (int s = king + direction; s != RookHome(us, wing); s += direction)
            clear = clear && p.board[s] == Empty;
        // The king crosses one square and lands on the next; neither may be
        // attacked. The rook's path on the queen side (b1) may be.
        if (clear && !Attacked(p, king + direction, them) && !Attacked(p, king + 2 * direction, them))
            moves->push_back({king, king + 2 * direction, 0});
    }
}

std::vector<Move> PseudoLegal(const RefPosition& p) {
    std::vector<Move> moves;
    const RefSide us = p.toMove;
    for (int from = 0; from < 64; from++) {
        const char piece = p.board[from];
        if (!Owns(piece, us)) continue;
        const int file = FileOf(from), rank = RankOf(from);
        switch (Kind(piece)) {
            case 'p': {
                const int ahead = SquareAt(file, rank + Forward(us));
                if (ahead >= 0 && p.board[ahead] == Empty) {
                    AddPawnMove(from, ahead, &moves);
                    const int two = SquareAt(file, rank + 2 * Forward(us));
                    if (rank == (us == RefWhite ? 1 : 6) && p.board[two] == Empty)
                        moves.push_back({from, two, 0});
                }
                for (int df : {-1, 1}) {
                    const int to = SquareAt(file + df, rank + Forward(us));
                    if (to < 0) continue;
                    const char target = p.board[to];
                    if (target != Empty && Enterable(p, to))
                        AddPawnMove(from, to, &moves);
                    else if (to == p.epSquare && EnPassantSquareReal(p, to))
                        moves.push_back({from, to, 0});
                }
                break;
            }
            case 'n':
            case 'k':
                for (const auto& step : Kind(piece) == 'n' ? KnightSteps : KingSteps) {
                    const int to = SquareAt(file + step[0], rank + step[1]);
                    if (to >= 0 && Enterable(p, to)) moves.push_back({from, to, 0});
                }
                break;
            default: {  // the sliders
                const bool straight = Kind(piece) != 'b', diagonal = Kind(piece) != 'r';
                for (int pass = 0; pass < 2; pass++) {
                    if (!(pass == 0 ? straight : diagonal)) continue;
                    for (const auto& line : pass == 0 ? StraightLines : DiagonalLines) {
                        for (int f = file + line[0], r = rank + line[1]; SquareAt(f, r) >= 0;
                             f += line[0], r += line[1]) {
                            const int to = SquareAt(f, r);
                            if (Enterable(p, to)) moves.push_back({from, to, 0});
                            if (p.board[to] != Empty) break;
                        }
                    }
                }
            }
        }
    }
    AddCastling(p, &moves);
    return moves;
}

// Plays a move from PseudoLegal without asking whether it is legal.
void Apply(RefPosition* p, const Move& m) {
    const RefSide us = p->toMove;
    const char piece = p->board[m.from];
    const bool pawn = Kind(piece) == 'p';
    const bool capture = p->board[m.to] != Empty && m.kingTo < 0;
    if (pawn && !capture && FileOf(m.from) != FileOf(m.to))  // en passant
        p->board[SquareAt(FileOf(m.to), RankOf(m.from))] = Empty;
    if (m.kingTo >= 0) {
        p->board[m.from] = p->board[m.to] = Empty;
        p->board[m.kingTo] = PieceOf(us, 'k');
        p->board[m.rookTo] = PieceOf(us, 'r');
    } else {
        if (Kind(piece) == 'k' && std::abs(m.to - m.from) == 2) {
            const int wing = m.to > m.from ? 0 : 1;
            p->board[RookHome(us, wing)] = Empty;
            p->board[(m.from + m.to) / 2] = PieceOf(us, 'r');
        }
        p->board[m.to] = m.promotion ? PieceOf(us, m.promotion) : piece;
        p->board[m.from] = Empty;
    }

    // A right goes with its king's or rook's first move, and with the rook
    // when something takes it at home.
    for (RefSide side : {RefWhite, RefBlack})
        for (int wing = 0; wing < 2; wing++) {
            const int rook = p->rookHome[side][wing], king = p->kingHome[side];
            if (m.from == rook || m.to == rook || m.from == king || m.to == king)
                p->castle[side][wing] = false;
        }
    p->epSquare = pawn && std::abs(m.to - m.from) == 16 ? (m.from + m.to) / 2 : -1;
    p->halfmoveClock = pawn || capture ? 0 : p->halfmoveClock + 1;
    if (us == RefBlack) p->fullmoveNumber++;
    p->toMove = Other(us);
}

std::vector<Move> Legal(const RefPosition& p) {
    std::vector<Move> legal;
    for (const Move& m : PseudoLegal(p)) {
        RefPosition after = p;
        Apply(&after, m);
        if (!RefInCheck(after, p.toMove)) legal.push_back(m);
    }
    return legal;
}

std::string SquareName(int square) { return {char('a' + FileOf(square)), char('1' + RankOf(square))}; }

std::string UciText(const Move& m) {
    std::string text = SquareName(m.from) + SquareName(m.to);
    if (m.promotion) text += m.promotion;
    return text;
}

bool ReadCounter(const std::string& text, int* value) {
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *value = std::atoi(text.c_str());
    return true;
}

std::string Placement(const RefPosition& p) {
    std::string text;
    for (int rank = 7; rank >= 0; rank--) {
        int gap = 0;
        for (int file = 0; file < 8; file++) {
            const char piece = p.board[SquareAt(file, rank)];
            if (piece == Empty) {
                gap++;
                continue;
            }
            if (gap) text += char('0' + gap);
            gap = 0;
            text += piece;
        }
        if (gap) text += char('0' + gap);
        if (rank) text += '/';
    }
    return text;
}

}  // namespace

bool RefInCheck(const RefPosition& p, RefSide side) {
    const int king = KingSquare(p, side);
    return king >= 0 && Attacked(p, king, Other(side));
}

// The rook a Chess960 castling letter names on the side's back rank: its
// file, or for K and Q the outermost rook on that side of the king; -1 when
// there is none or the king is not on that rank.
int Chess960Rook(const RefPosition& p, RefSide side, char letter) {
    const int base = side == RefWhite ? 0 : 56;
    int king = -1;
    for (int f = 0; f < 8; f++)
        if (p.board[base + f] == PieceOf(side, 'k')) king = base + f;
    if (king < 0) return -1;
    const char rook = PieceOf(side, 'r');
    const char lower = char(std::tolower(letter));
    if (lower == 'k' || lower == 'q') {
        const int step = lower == 'k' ? -1 : 1;
        for (int s = lower == 'k' ? base + 7 : base; s != king; s += step)
            if (p.board[s] == rook) return s;
        return -1;
    }
    const int s = base + (lower - 'a');
    return s != king && p.board[s] == rook ? s : -1;
}

bool RefSetFen(RefPosition* out, const std::string& fen, bool chess960) {
    std::istringstream words(fen);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.size() < 4 || fields.size() > 6) return false;

    RefPosition p;
    for (char& square : p.board) square = Empty;
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            if (file != 8 || rank == 0) return false;
            rank--;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return false;
        } else if (std::string("PNBRQKpnbrqk").find(c) != std::string::npos) {
            if (file > 7) return false;
            if (Kind(c) == 'p' && (rank == 0 || rank == 7)) return false;
            p.board[SquareAt(file++, rank)] = c;
        } else {
            return false;
        }
    }
    if (rank != 0 || file != 8) return false;
    for (RefSide side : {RefWhite, RefBlack}) {
        int kings = 0;
        for (char piece : p.board) kings += piece == PieceOf(side, 'k');
        if (kings != 1) return false;
    }

    if (fields[1] != "w" && fields[1] != "b") return false;
    p.toMove = fields[1] == "w" ? RefWhite : RefBlack;

    for (auto& side : p.castle) side[0] = side[1] = false;
    p.chess960 = chess960;
    for (RefSide side : {RefWhite, RefBlack}) {
        p.kingHome[side] = KingHome(side);
        for (int wing = 0; wing < 2; wing++) p.rookHome[side][wing] = RookHome(side, wing);
    }
    if (chess960 && fields[2] != "-") {
        for (char c : fields[2]) {
            const char lower = char(std::tolower(c));
            if (lower != 'k' && lower != 'q' && (lower < 'a' || lower > 'h')) return false;
            const RefSide side = std::isupper(static_cast<unsigned char>(c)) ? RefWhite : RefBlack;
            const int rook = Chess960Rook(p, side, c);
            if (rook < 0) continue;  // no such rook: no right
            const int king = KingSquare(p, side);
            const int wing = rook > king ? 0 : 1;
            if (p.castle[side][wing]) return false;  // two rights on one wing
            p.castle[side][wing] = true;
            p.kingHome[side] = king;
            p.rookHome[side][wing] = rook;
        }
    } else if (fields[2] != "-") {
        for (char c : fields[2]) {
            const size_t at = std::string("KQkq").find(c);
            if (at == std::string::npos) return false;
            bool& right = p.castle[at / 2][at % 2];
            if (right) return false;  // a letter twice
            right = true;
        }
    }
    for (RefSide side : {RefWhite, RefBlack})
        for (int wing = 0; wing < 2; wing++) p.castle[side][wing] = CastlingUsable(p, side, wing);

    p.epSquare = -1;
    if (fields[3] != "-") {
        const std::string& ep = fields[3];
        if (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] < '1' || ep[1] > '8') return false;
        const int square = SquareAt(ep[0] - 'a', ep[1] - '1');
        if (EnPassantSquareReal(p, square)) p.epSquare = square;
    }

    p.halfmoveClock = 0;
    p.fullmoveNumber = 1;
    if (fields.size() > 4 && !ReadCounter(fields[4], &p.halfmoveClock)) return false;
    if (fields.size() > 5 && !ReadCounter(fields[5], &p.fullmoveNumber)) return false;
    *out = p;
    return true;
}

std::string RefFen(const RefPosition& p) {
    std::string castling;
    const char letters[2][2] = {{'K', 'Q'}, {'k', 'q'}};
    for (int side = 0; side < 2; side++)
        for (int wing = 0; wing < 2; wing++) {
            if (!p.castle[side][wing]) continue;
            const char file = char('a' + FileOf(p.rookHome[side][wing]));
            castling +=
                p.chess960 ? (side == RefWhite ? char(std::toupper(file)) : file) : letters[side][wing];
        }
    if (castling.empty()) castling.push_back('-');
    const std::string ep = EnPassantSquareReal(p, p.epSquare) ? SquareName(p.epSquare) : "-";
    return Placement(p) + (p.toMove == RefWhite ? " w " : " b ") + castling + " " + ep + " " +
           std::to_string(p.halfmoveClock) + " " + std::to_string(p.fullmoveNumber);
}

std::vector<std::string> RefLegalMoves(const RefPosition& p) {
    std::vector<std::string> texts;
    for (const Move& m : Legal(p)) texts.push_back(UciText(m));
    return texts;
}

bool RefPlayMove(RefPosition* p, const std::string& uci) {
    for (const Move& m : Legal(*p)) {
        if (UciText(m) != uci) continue;
        Apply(p, m);
        return true;
    }
    return false;
}

int RefLegalPrefix(const std::string& fen, const std::vector<std::string>& moves, bool chess960) {
    RefPosition p;
    if (!RefSetFen(&p, fen, chess960)) return -1;
    int played = 0;
    while (played < int(moves.size()) && RefPlayMove(&p, moves[played])) played++;
    return played;
}

uint64_t RefPerft(const RefPosition& p, int depth) {
    if (depth <= 0) return 1;
    const std::vector<Move> moves = Legal(p);
    if (depth == 1) return moves.size();
    uint64_t total = 0;
    for (const Move& m : moves) {
        RefPosition after = p;
        Apply(&after, m);
        total += RefPerft(after, depth - 1);
    }
    return total;
}

// ---------------------------------------------------------------------------
// Random positions. A generator of our own, so that a seed names the same
// position with every compiler and library.

namespace {

struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 0x9e3779b9u) {
        if (!state) state = 1;
        for (int i = 0; i < 8; i++) Next();
    }
    uint32_t Next() {  // xorshift32
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    int Below(int n) { return int(Next() % uint32_t(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
};

bool KingsApart(int a, int b) {
    return std::abs(FileOf(a) - FileOf(b)) > 1 || std::abs(RankOf(a) - RankOf(b)) > 1;
}

// A king at home now and then, so that castling is sometimes real.
int KingSquareFor(Random* random, RefSide side) {
    return random->OneIn(3) ? KingHome(side) : random->Below(64);
}

std::string CastlingField(Random* random, const RefPosition& p) {
    const char letters[2][2] = {{'K', 'Q'}, {'k', 'q'}};
    std::string text;
    switch (random->Below(4)) {
        case 0: break;
        case 1:
            text = "KQkq";  // whatever stands at home
            break;
        case 2:  // the rights that can be true
            for (RefSide side : {RefWhite, RefBlack})
                for (int wing = 0; wing < 2; wing++)
                    if (p.board[KingHome(side)] == PieceOf(side, 'k') &&
                        p.board[RookHome(side, wing)] == PieceOf(side, 'r'))
                        text += letters[side][wing];
            break;
        default:  // any letters
            for (int side = 0; side < 2; side++)
                for (int wing = 0; wing < 2; wing++)
                    if (random->OneIn(2)) text += letters[side][wing];
    }
    return text.empty() ? "-" : text;
}

// Builds the board and the en-passant field; the square named may be real,
// on the right rank with nothing behind, or on any rank at all.
std::string RandomBoard(Random* random, RefPosition* p) {
    for (char& square : p->board) square = Empty;
    const int whiteKing = KingSquareFor(random, RefWhite);
    int blackKing;
    do blackKing = KingSquareFor(random, RefBlack);
    while (!KingsApart(whiteKing, blackKing));
    p->board[whiteKing] = 'K';
    p->board[blackKing] = 'k';
    p->toMove = random->OneIn(2) ? RefWhite : RefBlack;

    for (RefSide side : {RefWhite, RefBlack})
        for (int wing = 0; wing < 2; wing++)
            if (random->OneIn(3) && p->board[RookHome(side, wing)] == Empty)
                p->board[RookHome(side, wing)] = PieceOf(side, 'r');
    const int extra = random->Below(8);  // never more than eight pawns a side
    for (int i = 0; i < extra; i++) {
        const char kind = "pppnbrq"[random->Below(7)];
        const RefSide side = random->OneIn(2) ? RefWhite : RefBlack;
        const int square = random->Below(64);
        if (p->board[square] != Empty || (kind == 'p' && (RankOf(square) == 0 || RankOf(square) == 7)))
            continue;
        p->board[square] = PieceOf(side, kind);
    }

    const RefSide us = p->toMove, them = Other(us);
    const int epRank = us == RefWhite ? 5 : 2;
    switch (random->Below(7)) {
        case 0: {  // the double step just played, with a pawn of ours beside it now and then
            const int file = random->Below(8);
            const int crossed = SquareAt(file, epRank);
            const int reached = crossed - 8 * Forward(us), left = crossed + 8 * Forward(us);
            for (int s : {crossed, reached, left})
                if (Kind(p->board[s]) == 'k') return "-";
            p->board[crossed] = p->board[left] = Empty;
            p->board[reached] = PieceOf(them, 'p');
            const int beside = SquareAt(file + (random->OneIn(2) ? 1 : -1), RankOf(reached));
            if (beside >= 0 && p->board[beside] == Empty && random->OneIn(2))
                p->board[beside] = PieceOf(us, 'p');
            return SquareName(crossed);
        }
        case 1: {  // no double step, but a pawn of ours ready to take a piece "en passant"
            const int file = random->Below(8);
            const int crossed = SquareAt(file, epRank), reached = crossed - 8 * Forward(us);
            const int beside = SquareAt(file + (random->OneIn(2) ? 1 : -1), RankOf(reached));
            if (beside < 0 || Kind(p->board[crossed]) == 'k' || Kind(p->board[reached]) == 'k' ||
                Kind(p->board[beside]) == 'k')
                return "-";
            p->board[crossed] = Empty;
            p->board[reached] = random->OneIn(3) ? Empty : PieceOf(them, "nbrq"[random->Below(4)]);
            p->board[beside] = PieceOf(us, 'p');
            return SquareName(crossed);
        }
        case 2: return SquareName(SquareAt(random->Below(8), epRank));
        case 3: return SquareName(random->Below(64));
        default: return "-";
    }
}

}  // namespace

std::string RefRandomFen(uint32_t seed, bool sideNotToMoveInCheck) {
    Random random(seed);
    for (;;) {
        RefPosition p;
        const std::string ep = RandomBoard(&random, &p);
        if (RefInCheck(p, Other(p.toMove)) != sideNotToMoveInCheck) continue;
        const std::string castling = CastlingField(&random, p);
        const int halfmoves = random.OneIn(2) ? 0 : random.Below(60);
        const int moveNumber = 1 + random.Below(80);
        return Placement(p) + (p.toMove == RefWhite ? " w " : " b ") + castling + " " + ep + " " +
               std::to_string(halfmoves) + " " + std::to_string(moveNumber);
    }
}
