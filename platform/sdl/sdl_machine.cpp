#include "platform/sdl/sdl_machine.h"

#include <SDL.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/window_notice.h"
#include "platform/sdl/window_title.h"

namespace quorvan {

namespace {

constexpr int kRefreshRate = 60;
constexpr int kScale = 2;   // window size when the desktop has room for it

// The BIOS counts one tick every 65536 periods of the 1193182 Hz timer:
// ticks = microseconds * kPitHz / kTickDivisor.
constexpr uint64_t kPitHz = 1193182;
constexpr uint64_t kTickDivisor = 65536ull * 1000000ull;

uint64_t now() { return SDL_GetPerformanceCounter(); }
uint64_t frameInterval() { return SDL_GetPerformanceFrequency() / kRefreshRate; }

bool desktopHasRoomFor(int width, int height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) return usable.w >= width && usable.h >= height;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) return mode.w >= width && mode.h >= height;
    return false;
}

} // namespace

SdlMachine::SdlMachine(const std::string& directory, const char* program, WindowIcon icon)
    : SdlMachine(std::make_unique<DiskFiles>(directory), program, std::move(icon)) {}

SdlMachine::SdlMachine(std::unique_ptr<DosFiles> files, const char* program, WindowIcon icon)
    : Machine(std::move(files)), program_(program ? program : ""), windowTitle_(program_), icon_(std::move(icon)),
      start_(std::chrono::steady_clock::now()) {}

void SdlMachine::plateShown(const char* name) {
    windowTitle_ = windowTitle(name, program_);
    if (window_) SDL_SetWindowTitle(window_, windowTitle_.c_str());
}

void SdlMachine::notice(const char* line) {
    // Standard error has said it already: nothing more without a window, nor when a signal asks
    // the program to end (a logout's SIGTERM waits for no one to read it).
    if (!window_ || endAskedFromOutside_) return;
    std::string text = line;
    // The window's title names the program already.
    if (text.rfind(program_ + ": ", 0) == 0) text.erase(0, program_.size() + 2);
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    notice_ = noticeRows(text);
    present();
}

void SdlMachine::takeNoticeDown() {
    notice_.clear();
    present();
}

void SdlMachine::holdNotice() {
    notice_.push_back("");
    notice_.push_back("Any key closes the window.");
    present();
    for (;;) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) return;
        switch (event.type) {
        case SDL_QUIT: return;
        case SDL_KEYDOWN:
        case SDL_MOUSEBUTTONDOWN: return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) return;
            present();
            break;
        default: break;
        }
    }
}

SdlMachine::~SdlMachine() {
    closeWindow();
    if (sdlStarted_) SDL_Quit();
}

uint32_t SdlMachine::ticks() {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start_).count();
    const auto us = static_cast<uint64_t>(elapsed);
    // Split so that the product cannot overflow however long the program runs.
    const uint64_t whole = us / kTickDivisor, rest = us % kTickDivisor;
    return static_cast<uint32_t>(whole * kPitHz + rest * kPitHz / kTickDivisor);
}

void SdlMachine::videoModeChanged(uint8_t mode) {
    if (mode == kGraphicsMode) {
        // After a failure the program is already ending; trying again would only repeat it.
        if (!window_ && !windowFailed_ && !openWindow()) throw QuitRequested{};
    } else if (mode == kTextMode) {
        if (window_ && !notice_.empty() && !endAskedFromOutside_) holdNotice();
        closeWindow();
    }
}

bool SdlMachine::openWindow() {
    auto fail = [this](const char* what) {
        // SDL starts wherever there is a display: where it does not, say what to do instead.
        std::string hint;
        if (std::strcmp(what, "SDL_Init") == 0) {
            const std::string played = program_.rfind("plate-", 0) == 0 ? program_.substr(6) : program_;
            hint = "; without a display, xvfb-run -a " + program_ + " gives it one, and plate-tool play " + played +
                   " runs it without a window";
        }
        std::fprintf(stderr, "%s: cannot open the window: %s: %s%s\n", program_.c_str(), what, SDL_GetError(),
                     hint.c_str());
        closeWindow();
        windowFailed_ = true;
        quitRequested_ = true;
        return false;
    };

    if (!sdlStarted_) {
        // Without a GPU, SDL's default renderer is OpenGL over a software rasteriser: some
        // 100 MB and 70 ms more for the same pixels. Whoever names one in SDL_RENDER_DRIVER
        // gets it.
        if (!SDL_getenv("SDL_RENDER_DRIVER")) {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        }
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");   // nearest neighbour: sharp pixels
        // Closing the window comes as its own event only, so that SDL_QUIT means a signal or the
        // desktop's session asking every program to end.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // X converts the title through the C library's character type, and in the "C" locale
        // it refuses one beyond ASCII (an en dash, a file name's é), keeping the title before.
        // UTF-8 characters, and ASCII's rules for everything else.
        std::setlocale(LC_CTYPE, "C.UTF-8");
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
        sdlStarted_ = true;
        // With no display SDL falls back to a window nobody sees, whose keys never come.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!SDL_getenv("SDL_VIDEODRIVER") && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_SetError("no display found (SDL chose its \"%s\" video driver)", driver);
            return fail("SDL_Init");
        }
    }

    const int scale = desktopHasRoomFor(kScreenWidth * kScale, kShownRows * kScale) ? kScale : 1;
    window_ = SDL_CreateWindow(windowTitle_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kScreenWidth * scale, kShownRows * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) return fail("SDL_CreateWindow");
    if (icon_.size > 0) {
        // SDL copies the picture; a window without its icon still works.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(icon_.rgba.data(), icon_.size, icon_.size, 32,
                                                               icon_.size * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) return fail("SDL_CreateRenderer");
    // Whole-number scaling, letterboxed in black, whatever size the window is given.
    if (SDL_RenderSetLogicalSize(renderer_, kScreenWidth, kShownRows) != 0 ||
        SDL_RenderSetIntegerScale(renderer_, SDL_TRUE) != 0)
        return fail("SDL_RenderSetLogicalSize");
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 kScreenWidth, kShownRows);
    if (!texture_) return fail("SDL_CreateTexture");
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kShownRows);
    frame_.resize(static_cast<size_t>(kScreenWidth) * kShownRows);
    SDL_StartTextInput();
    present();
    return true;
}

void SdlMachine::closeWindow() {
    if (window_) SDL_StopTextInput();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
}

void SdlMachine::present() {
    if (!texture_) return;
    convertShownWindow(video, frame_.data());
    if (!notice_.empty()) drawNotice(frame_.data(), notice_);
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), kScreenWidth * sizeof(uint32_t));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    lastPresent_ = now();
}

void SdlMachine::toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    present();
}

void SdlMachine::throwIfQuitRequested() const {
    if (quitRequested_) throw QuitRequested{};
}

void SdlMachine::handleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        quitRequested_ = true;
        endAskedFromOutside_ = true;
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quitRequested_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED: present(); break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: {
        const SDL_Keysym& key = event.key.keysym;
        keyDownKey_ = key.sym;
        keyDownModifiers_ = key.mod;
        if (isFullScreenToggle(key.sym, key.mod)) {
            if (!event.key.repeat && window_) toggleFullScreen();
            break;
        }
        const auto press = keyPressForKeyDown(key.sym, key.mod);
        if (!press) break;
        // The text a key types comes right behind its KEYDOWN. A keypad key that types is a
        // digit, not a move; a letter that types with AltGr is a character, not Alt+letter.
        SDL_Event next;
        const bool textFollows =
            SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
            next.type == SDL_TEXTINPUT;
        if (textFollows && (isKeypadKey(key.sym) || isAltGrText(key.sym, key.mod, next.text.text)))
            break;
        keys_.push_back(*press);
        break;
    }
    case SDL_TEXTINPUT: {
        // The modifiers of the key that typed it: by now they may have been let go.
        uint16_t modifiers = keyDownModifiers_;
        if (isAltGrText(keyDownKey_, modifiers, event.text.text)) modifiers &= ~KMOD_RALT;
        if (const auto press = keyPressForTextInput(event.text.text, modifiers))
            keys_.push_back(*press);
        break;
    }
    default:
        break;
    }
}

void SdlMachine::pumpEvents() {
    throwIfQuitRequested();
    if (!sdlStarted_) return;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        handleEvent(event);
        throwIfQuitRequested();
    }
}

bool SdlMachine::pictureStandsStill() {
    const auto& pixels = video.pixels;
    const bool still = lastPixels_.size() == pixels.size() &&
                       std::memcmp(lastPixels_.data(), pixels.data(), pixels.size()) == 0 &&
                       std::memcmp(lastDac_.data(), video.dac.data(), sizeof lastDac_) == 0 &&
                       lastDisplayStart_ == video.displayStart;
    if (!still) {
        lastPixels_.assign(video.pixels.begin(), video.pixels.end());
        lastDac_ = video.dac;
        lastDisplayStart_ = video.displayStart;
    }
    return still;
}

bool SdlMachine::keyWaiting() {
    pumpEvents();
    if (!keys_.empty()) {
        idle_ = false;   // the program answers the key, most likely by drawing
        return true;
    }
    // A polling loop gets at most a frame every refresh, and none while nothing changes.
    if (window_ && now() - lastPresent_ >= frameInterval()) {
        // Only a loop that only polls sleeps: one that draws between polls keeps its speed.
        idle_ = pictureStandsStill();
        if (idle_)
            lastPresent_ = now();
        else
            present();
    }
    if (window_ && idle_) SDL_Delay(1);
    return false;
}

KeyPress SdlMachine::readKey() {
    pumpEvents();
    if (keys_.empty()) {
        // A key can only come through the window.
        if (!window_ && !openWindow()) throw QuitRequested{};
        present();
        while (keys_.empty()) {
            SDL_Event event;
            if (!SDL_WaitEvent(&event)) {
                std::fprintf(stderr, "%s: waiting for a key failed: %s\n", program_.c_str(),
                             SDL_GetError());
                quitRequested_ = true;
            } else {
                handleEvent(event);
            }
            throwIfQuitRequested();
        }
    }
    const KeyPress key = keys_.front();
    keys_.pop_front();
    idle_ = false;
    if (!notice_.empty()) takeNoticeDown(); // read: the key goes on to the program as any other
    return key;
}

void SdlMachine::waitForRetraceEnd() {
    pumpEvents();
    const uint64_t interval = frameInterval();
    const uint64_t due = lastRetraceEnd_ + interval;
    uint64_t t = now();
    if (lastRetraceEnd_ != 0 && t < due) {
        const uint64_t ns = (due - t) * 1000000000ull / SDL_GetPerformanceFrequency();
        std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
        t = now();
    }
    // Keep to the 60 Hz grid unless a whole frame was missed; then start again from now.
    lastRetraceEnd_ = (lastRetraceEnd_ != 0 && t < due + interval) ? due : t;
    present();
}

} // namespace quorvan
