#include "platform/headless/headless_machine.h"

#include <algorithm>

#include "platform/headless/png_snapshot.h"
#include "platform/quoted_name.h"

namespace quorvan {

namespace {
// A program that polls this often with no key left is waiting for one that will never come.
constexpr uint32_t kIdlePollLimit = 1u << 20;
} // namespace

HeadlessMachine::HeadlessMachine(const std::string& directory, std::vector<ScriptEvent> script)
    : HeadlessMachine(std::make_unique<DiskFiles>(directory), std::move(script)) {}

HeadlessMachine::HeadlessMachine(std::unique_ptr<DosFiles> files, std::vector<ScriptEvent> script)
    : Machine(std::move(files)), script_(script.begin(), script.end()) {}

void HeadlessMachine::pushEvents(const std::vector<ScriptEvent>& events) {
    script_.insert(script_.end(), events.begin(), events.end());
}

void HeadlessMachine::takeDueSnapshots() {
    while (!script_.empty() && std::holds_alternative<SnapshotCommand>(script_.front())) {
        const auto& command = std::get<SnapshotCommand>(script_.front());
        const bool window = command.area == SnapshotCommand::Area::ShownWindow;
        const int firstRow = window ? firstShownRow(video) : 0, rows = window ? kShownRows : kPlateRows;
        std::string failure;
        if (snapshotWriter_) {
            failure = snapshotWriter_(command.file, video, firstRow, rows);
        } else if (!writeSnapshotPng(video, firstRow, rows, command.file)) {
            failure = "cannot write " + quotedName(command.file);
        }
        if (!failure.empty()) failedSnapshots_.push_back(failure);
        script_.pop_front();
    }
}

// A poll only looks: the pictures due before the next key wait for the program to wait for
// it, so that a snap during the title's fade shows the title's key wait, after the fade.
bool HeadlessMachine::keyWaiting() {
    ++ticks_;
    const bool keyAhead = std::any_of(script_.begin(), script_.end(), [](const ScriptEvent& e) {
        return std::holds_alternative<KeyPress>(e);
    });
    if (keyAhead) {
        idlePolls_ = 0;
        return true;
    }
    if (++idlePolls_ >= kIdlePollLimit) {
        takeDueSnapshots();
        throw ScriptEnded{};
    }
    return false;
}

KeyPress HeadlessMachine::readKey() {
    takeDueSnapshots();
    if (script_.empty()) throw ScriptEnded{};
    idlePolls_ = 0;
    const KeyPress key = std::get<KeyPress>(script_.front());
    script_.pop_front();
    return key;
}

} // namespace quorvan
