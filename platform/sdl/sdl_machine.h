#pragma once
// The window back end: the graphics mode is shown in an SDL window, keys come from it, and
// the clock is the real one. The window is open while the program is in graphics mode.
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace quorvan {

// The window's icon: `size` x `size` pixels, row by row, four bytes a pixel (red, green, blue,
// alpha). None when empty.
struct WindowIcon {
    int size = 0;
    std::vector<uint8_t> rgba;
};

class SdlMachine : public Machine {
public:
    // `program` names the window, and the program in its messages.
    SdlMachine(const std::string& directory, const char* program, WindowIcon icon = {});
    SdlMachine(std::unique_ptr<DosFiles> files, const char* program, WindowIcon icon = {});
    ~SdlMachine() override;

    bool keyWaiting() override;
    KeyPress readKey() override;
    uint32_t ticks() override;
    // The window's title: "NAME – program", or the program alone.
    void plateShown(const char* name) override;
    // Shown over the window's picture until the next key. When the program ends with it up,
    // the window stays until a key, a click or a close; a signal ends it at once.
    void notice(const char* line) override;

    // The window could not be opened: the program ended without showing anything, which its
    // exit status must say.
    bool windowFailed() const { return windowFailed_; }

protected:
    void waitForRetraceEnd() override;
    void videoModeChanged(uint8_t mode) override;

private:
    bool openWindow();
    void closeWindow();
    void present();
    void toggleFullScreen();
    // Takes every pending event without waiting; throws QuitRequested on a quit request.
    void pumpEvents();
    void handleEvent(const SDL_Event& event);
    void throwIfQuitRequested() const;
    void takeNoticeDown();
    // The notice held up at the program's end until the user has seen it.
    void holdNotice();
    // True when the picture is as it was at the previous call.
    bool pictureStandsStill();

    std::string program_;
    std::string windowTitle_;
    WindowIcon icon_;
    std::chrono::steady_clock::time_point start_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool sdlStarted_ = false;
    bool windowFailed_ = false;
    bool quitRequested_ = false;
    bool endAskedFromOutside_ = false;   // by a signal or the desktop's session, not the window
    bool idle_ = false;
    std::vector<uint32_t> frame_;        // the shown window as ARGB, handed to the texture
    std::vector<uint8_t> lastPixels_;    // the picture at the previous idle check
    std::array<Rgb6, 256> lastDac_{};
    uint16_t lastDisplayStart_ = 0;
    std::vector<std::string> notice_;    // the rows of the notice shown; none when empty
    std::deque<KeyPress> keys_;
    int32_t keyDownKey_ = 0;             // keycode and modifiers of the last KEYDOWN, for
    uint16_t keyDownModifiers_ = 0;      // the text it types
    uint64_t lastRetraceEnd_ = 0;        // performance counter values
    uint64_t lastPresent_ = 0;
};

} // namespace quorvan
