// search_ponder.cpp - the reply offered for pondering: each root move's
// reply in the last line of the main thread that went past it, and the
// reply named beside bestmove.
#include <cstdint>

#include "board/rules.h"
#include "eval/eval.h"
#include "search/hash.h"
#include "search/search.h"
#include "search/search_work.h"
#include "types.h"

// A line may end at its first move when the reply came from the table, and
// by the time the move is played the entry may have been replaced.
void ForgetReplies(SearchRun* run) { run->knownReplyCount = 0; }

void NoteReply(SearchRun* run, const Move* line, int length) {
    if (length < 2) return;
    int i = 0;
    while (i < run->knownReplyCount && run->knownReplies[i].root != line[1]) i++;
    if (i == MaxMoves) return;
    if (i == run->knownReplyCount) run->knownReplyCount++;
    run->knownReplies[i] = {line[1], line[2]};
}

static Move ReplyKnownTo(const SearchRun* run, Move root) {
    for (int i = 0; i < run->knownReplyCount; i++)
        if (run->knownReplies[i].root == root) return run->knownReplies[i].reply;
    return 0;
}

// The last guess, when neither the line nor the table nor an earlier line
// names a reply (a search of one ply, a line cut at its first move and its
// entry replaced): the legal reply after which the evaluation stands best
// for the side that makes it. A GUI ponders only when it is given a move.
// The table is not touched, so the next search is the same as without it.
static Move ReplyTheEvaluationLikes(Position* p, Move best) {
    RootRecord record;
    KeepRootRecord(p, &record);
    const int32_t phase = p->phase;
    MoveBackup backups[2];
    p->ply = 1;
    DoMove(p, best, &backups[0]);
    FlipSide(p);
    Move replies[MaxMoves];
    const int count = GenerateLegal(p, replies);
    Move chosen = 0;
    int chosenValue = 0;
    p->ply = 2;
    for (int i = 0; i < count; i++) {
        DoMove(p, replies[i], &backups[1]);
        FlipSide(p);
        const int value = Evaluate(p, 0);
        FlipSide(p);
        UndoMove(p, &backups[1]);
        if (!chosen || value > chosenValue) {
            chosen = replies[i];
            chosenValue = value;
        }
    }
    p->ply = 1;
    FlipSide(p);
    UndoMove(p, &backups[0]);
    RestoreRootRecord(p, &record);
    p->phase = phase;
    return chosen;
}

Move PonderMove(SearchThread* t) {
    Position* p = t->position;
    const Move best = t->bestMove;
    if (!best) return 0;
    Move line[3] = {0, best, 0};
    if (t->pvLength >= 2 && t->pv[1] == best) {
        line[2] = t->pv[2];
    } else if (MoveCaptured(best) != King) {
        // The line ended at the move: the table may still know the reply.
        RootRecord record;
        KeepRootRecord(p, &record);
        MoveBackup backup;
        DoMove(p, best, &backup);
        FlipSide(p);
        HashProbe entry;
        if (ProbeHash(p->hashKey, &entry)) line[2] = entry.move;
        FlipSide(p);
        UndoMove(p, &backup);
        RestoreRootRecord(p, &record);
    }
    if (line[2] && LegalLineLength(p, line, 2) == 2) return line[2];
    line[2] = ReplyKnownTo(t->run, best);
    if (line[2] && LegalLineLength(p, line, 2) == 2) return line[2];
    return MoveCaptured(best) == King ? 0 : ReplyTheEvaluationLikes(p, best);
}
