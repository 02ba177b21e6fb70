// uci_session.h - a test with an engine of its own, started as a GUI starts
// one: the console board and prompt come first, then "uci" switches it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine_process.h"

constexpr int SearchTimeout = 120000;  // generous: the machine is shared
constexpr const char* FirstPrompt = "\n1. (white)> ";

class UciSession : public ::testing::Test {
  protected:
    EngineProcess engine;

    void TearDown() override { StopEngine(&engine); }

    void StartUci() {
        ASSERT_TRUE(StartEngine(&engine));
        ASSERT_NE(ReadUntil(&engine, FirstPrompt), "");
        Send(&engine, "uci\n");
        ASSERT_NE(ReadUntil(&engine, "uciok\n"), "");
    }

    // Up to the end of the next "bestmove" line, "" when none comes in time.
    std::string ReadAnswer() {
        std::string text = ReadUntil(&engine, "bestmove ", SearchTimeout);
        if (text.empty()) return "";
        return text + ReadUntil(&engine, "\n", SearchTimeout);
    }

    // Sends the lines and reads the answer they bring.
    std::string Answer(const std::string& lines) {
        Send(&engine, lines);
        return ReadAnswer();
    }
};
