#pragma once
// The browser back end: the shown window goes into the page's canvas, keys come from the
// page's key queue, the clock is the browser's, and waits give the browser its turn (the
// program's own loops stay as they are; the module is built with Asyncify).
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/disk_files.h"
#include "platform/machine.h"

namespace quorvan {

class WebMachine : public Machine {
public:
    // `chartSet`: the folder is a published chart set's (see WebFiles).
    explicit WebMachine(bool chartSet = false);

    bool keyWaiting() override;
    KeyPress readKey() override;
    uint32_t ticks() override;

    // From the page: a key for the queue, and the page going away (ends the program as a
    // window's close button does).
    void pushKey(KeyPress key) { keys_.push_back(key); }
    void requestQuit() { quitRequested_ = true; }
    // The folder of plates, which the machine's DOS services work on.
    DiskFiles& folder() { return static_cast<DiskFiles&>(dos); }

protected:
    void waitForRetraceEnd() override;

private:
    void throwIfQuitRequested() const;
    // Puts the shown window into the canvas if it changed since it was last put there.
    void present();

    double start_ = 0;
    bool quitRequested_ = false;
    std::deque<KeyPress> keys_;
    std::vector<uint32_t> argb_;
    std::vector<uint32_t> shown_; // what the canvas holds, as RGBA bytes in memory order
};

} // namespace quorvan
