#include "document/plate_buffer.h"

#include <algorithm>
#include <cstring>

namespace quorvan {

namespace {

constexpr uint8_t kOpenOrCreateError = 5;
constexpr uint8_t kReadOrWriteError = 6;
constexpr uint8_t kCloseError = 7;

void pushUndo(PlateCells& p, uint16_t recordStart) {
    if (p.undoCount == kUndoCapacity) {
        // Forget the oldest drawing rather than run past the stack.
        std::copy(p.undoStack.begin() + 1, p.undoStack.end(), p.undoStack.begin());
        --p.undoCount;
    }
    p.undoStack[p.undoCount++] = recordStart;
}

// The records as they now are count as those last loaded or saved.
void markSaved(PlateCells& p, uint16_t length) {
    std::memcpy(p.savedRecords.data(), p.stream(), length);
    p.savedLength = length;
}

// Writes little-endian fields from appendIndex on.
struct RecordWriter {
    // Works on its own copy of the offset; appendIndex stays put until the finished record is
    // taken over.
    uint8_t* stream;
    uint16_t at;
    void byte(uint8_t v) { stream[at++] = v; }
    void word(uint16_t v) {
        byte(static_cast<uint8_t>(v));
        byte(static_cast<uint8_t>(v >> 8));
    }
};

RecordWriter beginRecord(State& s, RecordType type) {
    pushUndo(s.plate, s.plate.appendIndex);
    RecordWriter w{s.plate.stream(), s.plate.appendIndex};
    w.byte(static_cast<uint8_t>(type));
    return w;
}

// The end byte after the last record.
void endStream(PlateCells& p) {
    // The end byte lies at appendIndex but is not counted in it, so the next record's type byte
    // overwrites it. With appendIndex 11, streamBytes becomes 12.
    p.stream()[p.appendIndex] = kEndByte;
    p.streamBytes = static_cast<uint16_t>(p.appendIndex + 1);
}

void endRecord(State& s, const RecordWriter& w) {
    s.plate.appendIndex = w.at;
    endStream(s.plate);
}

} // namespace

std::span<const uint8_t> recordStream(const State& s) {
    const auto& p = s.plate;
    return {p.stream(), p.streamBytes < kStreamCapacity ? p.streamBytes : static_cast<size_t>(kStreamCapacity)};
}

bool plateHasRoom(const State& s, uint16_t size) {
    // The sum is computed as int, so a large size cannot wrap around 16 bits and seem to fit.
    return s.plate.appendIndex + size <= kMaxStreamLength;
}

bool appendLine(State& s, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2) {
    if (!plateHasRoom(s, kLineRecordSize)) return false;
    RecordWriter w = beginRecord(s, RecordType::Line);
    w.word(x1);
    w.word(y1);
    w.word(x2);
    w.word(y2);
    w.byte(s.shared.drawColour);
    w.byte(0); // the editor draws solid lines only
    endRecord(s, w);
    return true;
}

bool appendEllipse(State& s) {
    if (!plateHasRoom(s, kEllipseRecordSize)) return false;
    const auto& g = s.graphics;
    const auto& c = s.shared;
    RecordWriter w = beginRecord(s, RecordType::Ellipse);
    w.word(g.ellipseCentreX);
    w.word(g.ellipseCentreY);
    w.word(g.ellipseRadiusX);
    w.word(g.ellipseRadiusY);
    // Right and bottom go before left and top; replay reads the fields in this same order.
    w.word(c.regionRight);
    w.word(c.regionBottom);
    w.word(c.regionLeft);
    w.word(c.regionTop);
    w.byte(c.drawColour);
    endRecord(s, w);
    return true;
}

bool appendSymbol(State& s, uint16_t left, uint16_t top, uint16_t symbolIndex) {
    if (!plateHasRoom(s, kSymbolRecordSize)) return false;
    RecordWriter w = beginRecord(s, RecordType::Symbol);
    // The caller passes the top left corner, but replay loads these fields into cursorX and
    // cursorY: a corner at (92, 46) is stored as (100, 50).
    w.word(static_cast<uint16_t>(left + 8)); // the reference point: the crosshair again
    w.word(static_cast<uint16_t>(top + 4));
    w.word(symbolIndex);
    w.byte(s.shared.drawColour);
    endRecord(s, w);
    return true;
}

bool appendFill(State& s, uint16_t x, uint16_t y) {
    if (!plateHasRoom(s, kFillRecordSize)) return false;
    RecordWriter w = beginRecord(s, RecordType::Fill);
    w.word(x);
    w.word(y);
    w.byte(s.shared.drawColour);
    endRecord(s, w);
    return true;
}

bool openTextRecord(State& s, uint16_t x, uint16_t y, uint16_t page, uint8_t firstChar) {
    if (!plateHasRoom(s, kTextRecordHeaderSize + 1)) return false;
    auto& p = s.plate;
    p.textRecordStart = p.appendIndex;
    RecordWriter w = beginRecord(s, RecordType::Text);
    w.word(x);
    w.word(y);
    p.textCountField = w.at;
    w.at = static_cast<uint16_t>(w.at + 2); // filled when the record is closed
    w.word(page);
    w.byte(s.shared.drawColour);
    w.byte(firstChar);
    p.appendIndex = w.at; // no end byte while the record is open
    return true;
}

bool appendTextChar(State& s, uint8_t character) {
    if (!plateHasRoom(s, 1)) return false;
    s.plate.stream()[s.plate.appendIndex++] = character;
    return true;
}

void removeTextChar(State& s) {
    auto& p = s.plate;
    --p.appendIndex;
    // For a record starting at 100 the first character lies at 110. Removing it brings appendIndex
    // from 111 to 110, which means no text is left, and the stream goes back to 100.
    if (p.appendIndex == p.textRecordStart + kTextRecordHeaderSize) {
        // The last character went: the record disappears as if it had never been opened.
        p.appendIndex = p.textRecordStart;
        // The entry pushed when the record was opened goes too, or the next undo would find a
        // record that no longer exists.
        if (p.undoCount > 0) --p.undoCount;
        endStream(p);
    }
}

void closeTextRecord(State& s, uint16_t count) {
    auto& p = s.plate;
    // Low byte first, as RecordWriter stores words: a count of 300 becomes 0x2C, 0x01.
    p.stream()[p.textCountField] = static_cast<uint8_t>(count);
    p.stream()[p.textCountField + 1] = static_cast<uint8_t>(count >> 8);
    endStream(p);
}

void closeOpenTextRecord(State& s) {
    auto& e = s.editor;
    // A typedCount of 0 stands for no open record, so calling this again does nothing more.
    if (e.typedCount != 0) closeTextRecord(s, e.typedCount);
    e.typedCount = 0;
    e.lineFull = 0;
}

void emptyPlate(State& s) {
    auto& p = s.plate;
    p.textRecordStart = 0;
    p.appendIndex = 0;
    endStream(p);
    p.readIndex = 0;
    p.undoCount = 0; // no entry may point past the stream
    markSaved(p, 0);
}

void putRecordsOnUndoStack(State& s) {
    auto& p = s.plate;
    p.undoCount = 0;
    int records = 0;
    RecordWalk counted(recordStream(s));
    while (counted.next()) ++records;
    // Undo cuts the stream at a record's start. Of a damaged stream (bytes after its end byte, a
    // record cut short or of no known type) that would cut away more than the record: such a
    // plate's records stay out of reach, as they were.
    if (counted.position() != p.appendIndex) return;
    int skipped = records > kUndoCapacity ? records - kUndoCapacity : 0;
    for (RecordWalk walk(recordStream(s)); walk.next();)
        if (skipped-- <= 0) p.undoStack[p.undoCount++] = static_cast<uint16_t>(walk.position());
}

bool plateUnsaved(const State& s) {
    const auto& p = s.plate;
    return p.appendIndex != p.savedLength || std::memcmp(p.stream(), p.savedRecords.data(), p.appendIndex) != 0;
}

LoadResult readPlateFile(State& s, LoadRule rule) {
    auto& p = s.plate;
    // Cleared before anything can fail: after a refused file takeReadPlate sees 0 and keeps the
    // plate.
    p.readLength = 0;
    auto& dos = s.machine.dos;
    if (!dos.openFile(p.loadName.data(), p.loadHandle)) {
        s.shared.fileError = kOpenOrCreateError;
        return LoadResult::OpenFailed;
    }
    // One byte more than the buffer holds tells a file that is too long.
    uint16_t bytesRead = 0;
    bool readOk = dos.readFile(p.loadHandle, p.scratch.data(), static_cast<uint16_t>(p.scratch.size()), bytesRead);
    if (!readOk) s.shared.fileError = kReadOrWriteError;
    bool closeOk = dos.closeFile(p.loadHandle);
    // When both the read and the close fail, the read error is the one reported, here and in the
    // result below.
    if (!closeOk && readOk) s.shared.fileError = kCloseError;
    if (!readOk) return LoadResult::ReadFailed;
    if (!closeOk) return LoadResult::CloseFailed;
    if (rule == LoadRule::WholePlate) {
        if (bytesRead < kHeaderSize + 1 || bytesRead > kPlateBufferSize) return LoadResult::WrongSize;
    } else {
        if (bytesRead < kHeaderSize) return LoadResult::NoMagic; // too short to hold one
        // The extra byte only served to detect the length; the viewer's rule cuts the file to what
        // the plate buffer holds.
        if (bytesRead > kPlateBufferSize) bytesRead = kPlateBufferSize;
    }
    if (!checkMagic(p.scratch.data())) return LoadResult::NoMagic;
    p.readLength = bytesRead;
    return LoadResult::Loaded;
}

void takeReadPlate(State& s) {
    auto& p = s.plate;
    const uint16_t bytesRead = p.readLength;
    if (bytesRead == 0) return; // no file was admitted: the plate stays
    std::memcpy(p.bytes.data(), p.scratch.data(), bytesRead);
    p.loadedLength = bytesRead > kHeaderSize ? static_cast<uint16_t>(bytesRead - kHeaderSize - 1) : 0;
    p.streamBytes = static_cast<uint16_t>(bytesRead - kHeaderSize);
    p.undoCount = 0;
    p.textRecordStart = 0;
    p.readIndex = 0;
    markSaved(p, p.loadedLength);
}

LoadResult loadPlate(State& s, LoadRule rule) {
    const LoadResult result = readPlateFile(s, rule);
    if (result == LoadResult::Loaded) takeReadPlate(s);
    return result;
}

SaveResult savePlate(State& s) {
    auto& p = s.plate;
    auto& dos = s.machine.dos;
    if (!dos.createFile(p.saveName.data(), p.saveHandle)) {
        s.shared.fileError = kOpenOrCreateError;
        return SaveResult::CreateFailed;
    }
    endStream(p);
    if (!dos.writeFile(p.saveHandle, p.bytes.data(), static_cast<uint16_t>(p.appendIndex + kHeaderSize + 1))) {
        s.shared.fileError = kReadOrWriteError;
        dos.discardFile(p.saveHandle);
        return SaveResult::WriteFailed;
    }
    if (!dos.closeFile(p.saveHandle)) {
        s.shared.fileError = kCloseError;
        return SaveResult::CloseFailed;
    }
    markSaved(p, p.appendIndex);
    return SaveResult::Saved;
}

} // namespace quorvan
