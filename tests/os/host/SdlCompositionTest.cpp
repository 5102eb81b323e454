#include "os/host/SdlInput.h"

#include "os/host/TouchInput.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Input-method compositions through hand-made SDL events; SDL itself is
// never initialised.

namespace host {
namespace {

class RecordingComposition : public TextInputHandler {
public:
    void insertText(const std::string& utf8) override { log += "+" + utf8; }
    void deleteBackward() override { log += "<"; }
    void setMarkedText(const std::string& utf8) override { log += "[" + utf8 + "]"; }

    std::string log;
};

SDL_Event editing(const char* text)
{
    SDL_Event event {};
    event.type = SDL_TEXTEDITING;
    std::strncpy(event.edit.text, text, sizeof(event.edit.text) - 1);
    return event;
}

TEST(SdlComposition, EditingEventsBecomeMarkedTextAndTheCommitInsertsIt)
{
    TouchInput input;
    SdlInput sdl(input, {});
    RecordingComposition handler;
    input.setTextInputHandler(&handler);

    sdl.handleEvent(editing("n"), 0, 0);
    sdl.handleEvent(editing("ni"), 0, 0);
    // The composition ends (empty) and its result arrives as typed text.
    sdl.handleEvent(editing(""), 0, 0);
    SDL_Event commit {};
    commit.type = SDL_TEXTINPUT;
    std::strcpy(commit.text.text, "你");
    sdl.handleEvent(commit, 0, 0);
    EXPECT_EQ(handler.log, "[n][ni][]+你");

    // A handler that shows no composition is not bothered by it.
    class TypingOnly : public TextInputHandler {
    public:
        void insertText(const std::string& utf8) override { text += utf8; }
        void deleteBackward() override {}
        std::string text;
    } typing;
    input.setTextInputHandler(&typing);
    sdl.handleEvent(editing("x"), 0, 0);
    sdl.handleEvent(commit, 0, 0);
    EXPECT_EQ(typing.text, "你");
}

} // namespace
} // namespace host
