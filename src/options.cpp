// options.cpp - the engine's settings, at their defaults until setoption
// changes them.
#include "options.h"

EngineOptionSet EngineOptions = DefaultEngineOptions();
