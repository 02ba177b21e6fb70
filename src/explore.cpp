// explore.cpp - the search: control state and the input poll.
#include "output.h"
#include "platform.h"
#include "search.h"

int Searching = 0;
int SearchMode = SearchNone;
int64_t SearchLimit = 0;
int64_t SearchStart = 0;
int PollCounter = 0;
int InputIsPipe = 0;

void DetectConsoleInput() { InputIsPipe = PlatformDetectInput(); }

int64_t SearchClock() { return PlatformMilliseconds(); }
