// answers.h - reading the engine's answers in tests: its lines, the moves of
// a "bestmove" line, the principal variation of an "info" line, and how often
// a text occurs; plus the legal moves of a position by the reference rules.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference_rules.h"

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The words of the last "bestmove" answer in the text: "bestmove", the move,
// then "ponder" and the reply when it names one; none when there is no answer.
inline std::vector<std::string> BestMoveWords(const std::string& text) {
    const size_t at = text.rfind("bestmove ");
    if (at == std::string::npos) return {};
    std::istringstream line(text.substr(at, text.find('\n', at) - at));
    std::vector<std::string> words;
    for (std::string word; line >> word;) words.push_back(word);
    return words;
}

// The move of the last "bestmove" answer in the text ("" when there is none).
inline std::string BestMoveIn(const std::string& text) {
    const std::vector<std::string> words = BestMoveWords(text);
    return words.size() >= 2 ? words[1] : "";
}

// The ponder move of the last "bestmove" answer ("" when it names none).
inline std::string PonderMoveIn(const std::string& text) {
    const std::vector<std::string> words = BestMoveWords(text);
    return words.size() == 4 && words[2] == "ponder" ? words[3] : "";
}

// The moves after "pv" in an info line (the pv is its last field).
inline std::vector<std::string> PvOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> moves;
    bool inPv = false;
    for (std::string word; in >> word;) {
        if (inPv) moves.push_back(word);
        inPv = inPv || word == "pv";
    }
    return moves;
}

inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
}

// The legal moves, in UCI text, of the FEN after the moves (UCI text, blank
// separated), by the reference rules; empty when the FEN or a move is refused.
// In Chess960 castling is the king taking its rook.
inline std::set<std::string> ReferenceMoves(const std::string& fen, const std::string& moves = "",
                                            bool chess960 = false) {
    RefPosition p;
    if (!RefSetFen(&p, fen, chess960)) return {};
    std::istringstream words(moves);
    for (std::string word; words >> word;)
        if (!RefPlayMove(&p, word)) return {};
    const std::vector<std::string> legal = RefLegalMoves(p);
    return std::set<std::string>(legal.begin(), legal.end());
}
