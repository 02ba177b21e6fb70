// uci.h - the engine's side of the Universal Chess Interface.
#pragma once

#include "engine.h"

// The identity and option block answered to "uci".
void AnswerUci();
// Handles one UCI line (also from inside a search, through the input poll).
void HandleUciCommand(Position* position, const char* text);
