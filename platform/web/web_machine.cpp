#include "platform/web/web_machine.h"

#include <emscripten.h>

#include <cstring>
#include <memory>

#include "platform/web/web_files.h"

namespace quorvan {

namespace {

// The folder the page mounts and keeps.
constexpr const char* kFolder = "/plates";

// What a wait waits for; the page wakes the program when it comes.
enum Wait : int { ForKey = 0, ForFrame = 1 };

// Gives the browser its turn until the page calls the wake-up it was handed.
EM_JS(void, quorvan_wait, (int what), {
    return Asyncify.handleSleep(function(wakeUp) { Module.quorvanPark(what, wakeUp); });
});
EM_JS(void, quorvan_show, (const void* rgba, int width, int height), {
    Module.quorvanShow(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});

// The BIOS counts one tick every 65536 periods of the 1193182 Hz timer.
constexpr double kTicksPerMillisecond = 1193182.0 / 65536.0 / 1000.0;

} // namespace

WebMachine::WebMachine(bool chartSet)
    : Machine(std::make_unique<WebFiles>(kFolder, chartSet)), start_(emscripten_get_now()),
      argb_(static_cast<size_t>(kScreenWidth) * kShownRows),
      shown_(static_cast<size_t>(kScreenWidth) * kShownRows, 1) {}

uint32_t WebMachine::ticks() {
    return static_cast<uint32_t>(static_cast<uint64_t>((emscripten_get_now() - start_) * kTicksPerMillisecond));
}

void WebMachine::throwIfQuitRequested() const {
    if (quitRequested_) throw QuitRequested{};
}

void WebMachine::present() {
    convertShownWindow(video, argb_.data());
    // 0xAARRGGBB to the canvas's R, G, B, A bytes.
    bool changed = false;
    for (size_t i = 0; i < argb_.size(); ++i) {
        const uint32_t p = argb_[i];
        const uint32_t rgba = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        changed |= shown_[i] != rgba;
        shown_[i] = rgba;
    }
    if (changed) quorvan_show(shown_.data(), kScreenWidth, kShownRows);
}

bool WebMachine::keyWaiting() {
    throwIfQuitRequested();
    if (!keys_.empty()) return true;
    // A loop that polls gets one look a frame, and the browser the rest.
    quorvan_wait(ForFrame);
    present();
    throwIfQuitRequested();
    return !keys_.empty();
}

KeyPress WebMachine::readKey() {
    throwIfQuitRequested();
    while (keys_.empty()) {
        present();
        quorvan_wait(ForKey);
        throwIfQuitRequested();
    }
    const KeyPress key = keys_.front();
    keys_.pop_front();
    return key;
}

void WebMachine::waitForRetraceEnd() {
    throwIfQuitRequested();
    quorvan_wait(ForFrame);
    present();
    throwIfQuitRequested();
}

} // namespace quorvan
