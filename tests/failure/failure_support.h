#pragma once
// What the failure tests share: the editor on a scripted machine whose keys can do something
// to the world before they are handed over (delete a file, ask to quit), standard error
// captured, and expected plate files built from records.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_machine.h"

namespace quorvan::failure {

using Bytes = std::vector<uint8_t>;

// Keys of a key script ("F1 s Right*3 e Esc \"NAME\" Enter").
std::vector<KeyPress> keys(const std::string& script);

// Hands out its keys one by one; before key i it runs the action set for i, if any. A quit
// request is raised when the program asks for key `quitAt` (or for one after the last key).
class ProbeMachine : public HeadlessMachine {
public:
    ProbeMachine(const std::filesystem::path& dir, std::vector<KeyPress> keys);

    std::map<size_t, std::function<void()>> before;
    size_t quitAt = SIZE_MAX;
    size_t keysRead() const { return next_; }

    bool keyWaiting() override { return next_ < keys_.size(); }
    KeyPress readKey() override;

private:
    std::vector<KeyPress> keys_;
    size_t next_ = 0;
};

// Runs the editor on the machine in this process; its standard error goes to `errors`.
// Returns the exit status of runPlateEditor.
int runEditor(ProbeMachine& machine, std::string& errors);

// A plate file: magic, kind, the records, the end byte.
Bytes plateFile(uint16_t kind, const std::vector<Bytes>& records);
Bytes lineRecord(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t colour);
Bytes textRecord(uint16_t x, uint16_t y, uint16_t page, uint8_t colour, const std::string& chars);

// Names and contents of the files in `dir`, hidden ones included; anything but a regular file
// holds "<not a regular file>".
std::map<std::string, Bytes> filesIn(const std::filesystem::path& dir);
Bytes readWhole(const std::filesystem::path& file);
void writeWhole(const std::filesystem::path& file, const Bytes& bytes);

// Whether the dialog's red box shows `message` (12 characters) in colour 10 at (275, 212) in
// the plate font, on the blanked name field (text row 13, columns 33 to 44).
bool redBoxShows(const VideoMemory& video, const std::string& message);

} // namespace quorvan::failure
