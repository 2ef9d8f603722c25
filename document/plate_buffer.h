#pragma once
// The plate buffer: appending records with their undo entries, the text-record protocol,
// emptying, and loading and saving plate files.
#include <cstdint>
#include <span>

#include "format/record_walk.h"
#include "state/state.h"

namespace quorvan {

// The bytes a walk of the plate's records reads (format/record_walk.h): the stream bytes that
// belong to the plate, never more than the buffer's stream. A walk stops at their end even
// when no end byte comes first.
std::span<const uint8_t> recordStream(const State& s);

// Whether a record of `size` bytes still fits in front of the end byte.
bool plateHasRoom(const State& s, uint16_t size);

// Each append is refused, changing nothing, when the record does not fit; the colour is
// drawColour. A full undo stack drops its oldest entry.
bool appendLine(State& s, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
bool appendEllipse(State& s); // the ellipse cells and the region bounds as clip rectangle
bool appendSymbol(State& s, uint16_t left, uint16_t top, uint16_t symbolIndex);
bool appendFill(State& s, uint16_t x, uint16_t y);

bool openTextRecord(State& s, uint16_t x, uint16_t y, uint16_t page, uint8_t firstChar);
bool appendTextChar(State& s, uint8_t character);
void removeTextChar(State& s);
void closeTextRecord(State& s, uint16_t count);
// The text tool's record, if one is open, closed with the characters typed so far.
void closeOpenTextRecord(State& s);

void emptyPlate(State& s);

// The start of every record of the stream on the undo stack (the last kUndoCapacity of them when
// there are more), when the records fill it up to the end byte at appendIndex; none for a damaged
// stream. After a LOAD, undo reaches the loaded records too.
void putRecordsOnUndoStack(State& s);

// The plate's records differ from those it was last loaded or saved with (none after emptying):
// drawing that a rescue must keep before the plate goes.
bool plateUnsaved(const State& s);

enum class LoadResult : uint8_t {
    Loaded,
    OpenFailed,  // fileError 5
    ReadFailed,  // fileError 6
    CloseFailed, // fileError 7; the plate is not replaced
    WrongSize,   // shorter than 6 or longer than 12,006 bytes
    NoMagic,     // the first three bytes are not "KDR"
};

enum class LoadRule : uint8_t {
    WholePlate, // the editor: 6 to 12,006 bytes with the magic, or the plate stays as it was
    FirstBytes, // the viewer: up to 12,006 bytes of any file with the magic
};

// Reads the file named by loadName. Only a file the rule admits replaces the plate (the undo
// stack cleared, the loaded records counting as saved); otherwise the plate in memory stays as
// it was.
LoadResult loadPlate(State& s, LoadRule rule = LoadRule::WholePlate);

// loadPlate in two steps, for a caller that acts between them: readPlateFile reads the file
// into the scratch buffer and answers as loadPlate would, touching only the scratch buffer,
// readLength and fileError; after a Loaded answer takeReadPlate makes those bytes the plate.
LoadResult readPlateFile(State& s, LoadRule rule = LoadRule::WholePlate);
void takeReadPlate(State& s);

enum class SaveResult : uint8_t {
    Saved,
    CreateFailed, // fileError 5
    WriteFailed,  // fileError 6
    CloseFailed,  // fileError 7: also when the name was taken meanwhile
};

// Writes header, stream and end byte to a new file named by saveName. A failed save leaves
// no file behind.
SaveResult savePlate(State& s);

} // namespace quorvan
