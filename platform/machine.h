#pragma once
// The machine a program of ours runs on: the BIOS video, keyboard and clock services, the
// adapter's video memory and DAC, and the DOS file services. The program calls only this;
// its back ends stand behind it: the window (sdl/), key scripts (headless/), the browser (web/).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/disk_files.h"
#include "platform/dos_files.h"
#include "platform/keyboard.h"
#include "platform/video_memory.h"

namespace quorvan {

// Thrown by a back end when the user asks the program to end (window closed, SIGINT, SIGTERM).
// The program's entry point catches it and ends as QUIT does.
struct QuitRequested {};

// A character replaces its whole 8 x 16 text cell: the glyph in the colour, the rest colour 0.
// Cells past video memory are not drawn. writeString and writeCharacter draw through it.
void drawTextCell(VideoMemory& video, uint8_t row, uint8_t column, uint8_t code, uint8_t colour);

class Machine {
    std::unique_ptr<DosFiles> files_; // before `dos`, which refers to it

public:
    // The DOS file services over `directory` of the host's disk.
    explicit Machine(const std::string& directory) : Machine(std::make_unique<DiskFiles>(directory)) {}
    // Or over any other folder: one kept in memory, or the browser's.
    explicit Machine(std::unique_ptr<DosFiles> files) : files_(std::move(files)), dos(*files_) {}
    virtual ~Machine() = default;
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    VideoMemory video;
    DosFiles& dos;

    // BIOS video services.
    void setVideoMode(uint8_t mode);
    uint8_t videoMode() const { return video.mode; }
    void setTextCursor(uint8_t row, uint8_t column);
    // The character `count` times from the text cursor on, in `colour`; the cursor stays.
    void writeCharacter(uint8_t code, uint8_t colour, uint16_t count);
    void setDacRegister(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);

    // DOS display string: the characters up to '$' at the text cursor, in colour 7; the cursor
    // moves on.
    void writeString(const char* text);

    // Wait for the end of a vertical retrace, then program the CRT start address (bytes).
    void setDisplayStart(uint16_t start);

    // BIOS keyboard services: is a key waiting; read one (waits until there is one).
    virtual bool keyWaiting() = 0;
    virtual KeyPress readKey() = 0;

    // BIOS timer ticks, about 18.2 a second, counting on across midnight.
    virtual uint32_t ticks() = 0;

    // The plate the program shows or edits from now on, by its file name; none (null) when it
    // shows no plate file. The window back end names it in the window's title.
    virtual void plateShown(const char* name) { (void)name; }

    // A line the user must read, which the program has written on standard error too (where
    // drawing never saved was kept). The window back end also shows it in the window, since a
    // program started from the desktop has no terminal.
    virtual void notice(const char* line) { (void)line; }

protected:
    // The end of the next vertical retrace: the window back end presents a frame here.
    virtual void waitForRetraceEnd() = 0;
    virtual void displayStartChanged(uint16_t start) { (void)start; }
    virtual void videoModeChanged(uint8_t mode) { (void)mode; }
};

} // namespace quorvan
