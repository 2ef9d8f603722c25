#pragma once
// The one state record of a program: every cell the routines work on, grouped by the
// subsystem that owns it. Both programs use the same record; the viewer leaves the editor's
// cells alone. It is made once at start and passed by reference; nothing in it is allocated.
#include <array>
#include <cstdint>

#include "format/plate_format.h"
#include "platform/dos_files.h"
#include "platform/machine.h"

namespace quorvan {

// Cells that several subsystems read and write.
struct SharedCells {
    uint8_t drawColour = 1;
    uint16_t cursorX = 100, cursorY = 100;
    uint16_t regionLeft = 1, regionTop = 20, regionRight = 638, regionBottom = 544;
    uint16_t penX = 0, penY = 0;
    uint16_t textX = 100, textY = 100;
    uint8_t displayOnly = 0;
    uint16_t currentPage = 1;
    uint16_t pageCount = kTextPages;
    uint8_t fileError = 0;
    uint8_t savedVideoMode = 0;
};

// The plate buffer: header, record stream and end byte, as the file holds them
// (format/plate_format.h), with the append and undo bookkeeping.
constexpr int kUndoCapacity = 1000;
constexpr int kNameSize = 13;

struct PlateCells {
    // bytes[0..4] the header ("KDR", PlateKind), bytes[5..] the stream.
    std::array<uint8_t, kPlateBufferSize> bytes{'K', 'D', 'R', 0, 0, kEndByte};
    uint16_t appendIndex = 0;
    uint16_t readIndex = 0;
    uint16_t textRecordStart = 0;
    uint16_t textCountField = 0;      // stream position of the open text record's count
    // Stream bytes that belong to this plate: a load's bytes, or the records and the end
    // byte. Walks of the stream never read past them, even when no end byte comes first.
    uint16_t streamBytes = 1;
    std::array<uint16_t, kUndoCapacity> undoStack{};
    uint16_t undoCount = 0;
    uint16_t loadedLength = 0;        // stream length of the last successful load
    std::array<char, kNameSize> loadName{};
    std::array<char, kNameSize> saveName{};
    uint16_t loadHandle = 0, saveHandle = 0;
    // The records as the plate was last loaded or saved (none after emptying). While its own
    // differ, they are kept in a file before a quit request, a new plate, a LOAD or a DISPLAY
    // takes the plate away.
    std::array<uint8_t, kMaxStreamLength> savedRecords{};
    uint16_t savedLength = 0;
    // A load reads here first, so that a refused file leaves the plate as it was.
    std::array<uint8_t, kPlateBufferSize + 1> scratch{};
    uint16_t readLength = 0; // bytes of an admitted file in scratch, 0 when none was admitted

    uint8_t* stream() { return bytes.data() + kHeaderSize; }
    const uint8_t* stream() const { return bytes.data() + kHeaderSize; }
    uint16_t plateKind() const { return plateKindOf(bytes.data()); }
    void setPlateKind(uint16_t kind) {
        bytes[kKindOffset] = static_cast<uint8_t>(kind);
        bytes[kKindOffset + 1] = static_cast<uint8_t>(kind >> 8);
    }
};

struct GraphicsCells {
    uint8_t cursorUnderColour = 0;
    uint16_t textCursorBarX = 0, textCursorBarY = 0;
    std::array<uint8_t, 5> textCursorUnder{};
    uint16_t displayStart = 80;
    uint8_t viewStepsUp = 0;
    uint8_t viewStepsDown = 11;
    uint16_t lineEndX = 0, lineEndY = 0;
    uint8_t lineStyle = 1;
    uint8_t dotPhase = 1;
    uint16_t ellipseCentreX = 0, ellipseCentreY = 0;
    uint16_t ellipseRadiusX = 100, ellipseRadiusY = 100;
    uint16_t fillSeedX = 0, fillSeedY = 0;
    uint16_t fillBelowColour = 0;
};

// Chart symbols: 24 built in, up to 25 more from user.shp.
constexpr int kSymbolBytes = 18;
constexpr int kSymbolRows = 9;
constexpr int kSymbolColumns = 16;
constexpr int kSymbolSlots = 49;
constexpr int kBuiltInSymbols = 24;
constexpr int kMaxUserSymbols = 25;
constexpr int kUserSymbolFileSize = 4 + kMaxUserSymbols * kSymbolBytes; // 454

// The two programs carry slightly different pictures of two symbols.
enum class Program : uint8_t { Editor, Viewer };

struct SymbolCells {
    std::array<std::array<uint8_t, kSymbolBytes>, kSymbolSlots> symbolTable{};
    uint16_t symbolCount = kBuiltInSymbols;
    uint16_t currentSymbol = 0;
    std::array<uint8_t, kUserSymbolFileSize> userSymbolBuffer{};
    uint16_t userSymbolHandle = 0;
};

// The program's own built-in pictures into slots 0..23.
void loadBuiltInSymbols(SymbolCells& symbols, Program program);

enum class EditMode : uint8_t { Graphics = 0, Text = 1 };

struct EditorCells {
    // Main menu and main loop.
    uint16_t menuChoice = 0;
    uint8_t defaultColour = 1;
    // Editing session.
    uint8_t leaveRequest = 0;
    EditMode editMode = EditMode::Graphics;
    uint8_t commandKey = 0;
    uint16_t currentRegion = 0;
    uint16_t textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
    uint8_t keepCursorPixel = 0;
    // "<FULL>" stands in the status row since a drawing was refused at this stream length.
    bool fullShown = false;
    uint16_t fullAtLength = 0;
    // Text tool.
    uint16_t typedCount = 0; // characters in the open text record; 0: none open
    uint8_t lineFull = 0;
};

// The file dialogs: the file select, which both programs run, and the editor's save-name dialog.
struct FileDialogCells {
    std::array<uint8_t, kFindRecordSize> findRecord{}; // the DOS transfer area of find-first/next
    std::array<char, 12> nameField{};                  // the name shown in the red box
    uint16_t nameLength = 0;                           // characters typed in the save-name dialog
    std::array<char, kNameSize> nameWork{};
};

constexpr int kTitleWidth = 640;
constexpr int kTitleRows = 480;
constexpr int kCodeTableSize = 4096;   // 12-bit codes
constexpr int kMaxCodeWidth = 12;
// The longest string a well-formed stream can hold is 4096 - 18 + 1 pixels with 16 colours and
// 4091 with the fewest (4 colours); 4096 covers every minimum code size.
constexpr int kStringStackSize = 4096;

// The title sequence and its picture decoder.
struct TitleCells {
    // The code stream and the values taken from the picture's header.
    const uint8_t* stream = nullptr;
    uint32_t streamLength = 0;           // bytes
    uint16_t colourMask = 15;
    uint16_t clearCode = 16;
    uint16_t endCode = 17;
    uint16_t firstFreeCode = 18;
    uint16_t initialCodeWidth = 5;
    uint16_t imageWidth = kTitleWidth;   // pixels per row

    // Decoder state.
    uint32_t bitPosition = 0;
    uint16_t codeWidth = 5;
    uint16_t codeMask = 31;
    uint16_t sizeLimit = 32;
    uint16_t nextCode = 18;
    uint16_t prevCode = 0;
    uint8_t firstPixel = 0;
    uint8_t clearPending = 0;
    uint16_t rowFill = 0;
    uint16_t pictureRow = 0;
    std::array<uint16_t, kCodeTableSize> prefixTable{};
    std::array<uint8_t, kCodeTableSize> suffixTable{};
    // Filled from its end downward, last pixel first, so that popping it reads the string in
    // memory order.
    std::array<uint8_t, kStringStackSize> stringStack{};
    std::array<uint8_t, kTitleWidth> rowBuffer{};
    std::array<uint16_t, kTitleRows> rowOffsetTable{};
};

struct State {
    // The symbol table starts with the program's own built-in pictures.
    explicit State(Machine& m, Program p = Program::Editor);
    Machine& machine;
    Program program;
    SharedCells shared;
    PlateCells plate;
    GraphicsCells graphics;
    SymbolCells symbols;
    EditorCells editor;
    FileDialogCells fileDialogs;
    TitleCells title;
};

} // namespace quorvan
