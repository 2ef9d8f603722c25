#pragma once
// The scripted back end: keys come from a script, the clock moves on at every poll so that
// waits end at once, frames take no time, and pictures go to PNG files when the script says:
// a snapshot command is carried out when the program next waits for a key (readKey), never at
// a poll.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/machine.h"

namespace quorvan {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded {};

// Writes a picture a script asks for: rows `firstRow` to `firstRow + rows - 1` of `video` into
// `file`. Returns "" or one line saying why the file was not written.
using SnapshotWriter =
    std::function<std::string(const std::string& file, const VideoMemory& video, int firstRow, int rows)>;

class HeadlessMachine : public Machine {
public:
    explicit HeadlessMachine(const std::string& directory = ".", std::vector<ScriptEvent> script = {});
    // Over any folder: one kept in memory, for instance.
    explicit HeadlessMachine(std::unique_ptr<DosFiles> files, std::vector<ScriptEvent> script = {});

    void pushKey(KeyPress key) { script_.emplace_back(key); }
    void pushEvents(const std::vector<ScriptEvent>& events);

    bool keyWaiting() override;
    KeyPress readKey() override;
    uint32_t ticks() override { return ticks_++; }

    // Every display start programmed since the machine was made, in order.
    const std::vector<uint16_t>& displayStartLog() const { return startLog_; }
    void clearDisplayStartLog() { startLog_.clear(); }
    // How the pictures of the script are written; by default as plain PNG files.
    void setSnapshotWriter(SnapshotWriter writer) { snapshotWriter_ = std::move(writer); }
    // One line for each picture of the script that could not be written, naming it.
    const std::vector<std::string>& failedSnapshots() const { return failedSnapshots_; }

    // The plate the program last said it shows, as a window's title would name it; "" for none.
    void plateShown(const char* name) override { shownPlate_ = name != nullptr ? name : ""; }
    const std::string& shownPlate() const { return shownPlate_; }

protected:
    void waitForRetraceEnd() override {}
    void displayStartChanged(uint16_t start) override { startLog_.push_back(start); }

private:
    // Takes the pictures the script asks for before its next key.
    void takeDueSnapshots();

    std::deque<ScriptEvent> script_;
    std::vector<uint16_t> startLog_;
    SnapshotWriter snapshotWriter_;
    std::vector<std::string> failedSnapshots_;
    std::string shownPlate_;
    uint32_t ticks_ = 0;
    uint32_t idlePolls_ = 0;
};

} // namespace quorvan
