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

class SdlMachine : public Machine {
public:
    SdlMachine(const std::string& directory, const char* windowTitle);
    SdlMachine(std::unique_ptr<DosFiles> files, const char* windowTitle);
    ~SdlMachine() override;

    bool keyWaiting() override;
    KeyPress readKey() override;
    uint32_t ticks() override;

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
    // True when the picture is as it was at the previous call.
    bool pictureStandsStill();

    std::string title_;
    std::chrono::steady_clock::time_point start_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool sdlStarted_ = false;
    bool windowFailed_ = false;
    bool quitRequested_ = false;
    bool idle_ = false;
    std::vector<uint32_t> frame_;        // the shown window as ARGB, handed to the texture
    std::vector<uint8_t> lastPixels_;    // the picture at the previous idle check
    std::array<Rgb6, 256> lastDac_{};
    uint16_t lastDisplayStart_ = 0;
    std::deque<KeyPress> keys_;
    int32_t keyDownKey_ = 0;             // keycode and modifiers of the last KEYDOWN, for
    uint16_t keyDownModifiers_ = 0;      // the text it types
    uint64_t lastRetraceEnd_ = 0;        // performance counter values
    uint64_t lastPresent_ = 0;
};

} // namespace quorvan
