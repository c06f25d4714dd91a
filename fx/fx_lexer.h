#pragma once
// The lexer of effect scripts (".ses") and effect descriptor files (".eff"). Blanks and "!"
// comments (to the end of the line) separate tokens; names run over letters, digits, "_" and "-";
// numbers have no sign; a quoted text runs to the next "'". Main thread only.
#include "framework/str.h"

#include <cstdint>
#include <memory>

class CFXScriptLexer {
public:
    enum Kind : int32_t {
        kMapping = 0,
        kTransparency = 1,
        kPalette = 2,
        kParticles = 3,
        kOpenBrace = 4,
        kCloseBrace = 5,
        kOpenParen = 6,
        kCloseParen = 7,
        kEquals = 8,
        kMain = 9,
        kLoop = 10,
        kParallelEffects = 11,
        kFrame = 12,
        kColon = 13,
        kSemicolon = 14,
        kComma = 15,
        kNumber = 16,
        kWord = 17,
        kEnd = 18,
    };
    // Characters a token text holds; a longer token is cut there (with a warning on the debug
    // stream).
    static constexpr int32_t kMaxTokenLength = 51;

    CFXScriptLexer() = default;
    CFXScriptLexer(const CFXScriptLexer &) = delete;
    CFXScriptLexer &operator=(const CFXScriptLexer &) = delete;

    // Reads folder + file name whole from the first data root that holds it, and scans the first
    // token. False when no root holds the file or it cannot be read.
    bool Open(const char *folder, const char *fileName);
    // Takes a copy of the first length bytes of the text (the text ends earlier at a zero byte)
    // and scans the first token.
    void SetText(const char *text, int32_t length);

    // Scans the next token and returns its kind.
    int32_t Next();

    int32_t TokenKind() const { return kind_; }
    const char *TokenText() const { return text_; }
    int32_t TokenNumber() const { return number_; }
    // The line of the current token (from 1).
    int32_t TokenLine() const { return tokenLine_; }
    // The line at the read position.
    int32_t Line() const { return line_; }

    const CStr &Folder() const { return folder_; }
    const CStr &FileName() const { return fileName_; }

private:
    char At(int32_t position) const {
        return position < size_ ? buffer_[static_cast<size_t>(position)] : '\0';
    }
    void SkipBlanks();
    void Classify(int32_t length);

    CStr folder_;
    CStr fileName_;
    std::unique_ptr<char[]> buffer_; // the text and a terminating zero
    int32_t size_ = 0;
    int32_t position_ = 0;
    int32_t line_ = 1;
    int32_t tokenLine_ = 1;
    int32_t kind_ = kEnd;
    char text_[kMaxTokenLength + 1] = {};
    int32_t number_ = 0;
};
