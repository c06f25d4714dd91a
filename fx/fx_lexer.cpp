/*
 * Splits a text held in memory into tokens, one per call. Open and SetText each fill a
 * zero-terminated buffer, reset the scan state and call Next, so the first token is already
 * current when they succeed. Next skips blanks, finds the token's end, copies the token into a
 * fixed buffer and has Classify choose the kind from that copy. At yields zero past the end, which
 * stops the scanning loops, and Next keeps returning kEnd from there on.
 */
#include "fx/fx_lexer.h"

#include "framework/datafile.h"
#include "framework/debug_stream.h"

#include <cctype>
#include <cstring>

namespace {

// A plain char can be negative, and std::isalpha is undefined for such values, hence the cast.
bool IsLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

struct Keyword {
    const char *text;
    int32_t kind;
};

const Keyword kKeywords[] = {
    {"MAPPING", CFXScriptLexer::kMapping},
    {"TRANSPARENCY", CFXScriptLexer::kTransparency},
    {"PALETTE", CFXScriptLexer::kPalette},
    {"PARTICLES", CFXScriptLexer::kParticles},
    {"main", CFXScriptLexer::kMain},
    {"loop", CFXScriptLexer::kLoop},
    {"parallelEffects", CFXScriptLexer::kParallelEffects},
    {"Frame", CFXScriptLexer::kFrame},
};

// The character at index i pairs with kPunctuationKinds[i], so both must change together: '(' is
// at index 2 and gives kOpenParen.
const char kPunctuation[] = "{}()=:;,";
const int32_t kPunctuationKinds[] = {
    CFXScriptLexer::kOpenBrace,  CFXScriptLexer::kCloseBrace, CFXScriptLexer::kOpenParen,
    CFXScriptLexer::kCloseParen, CFXScriptLexer::kEquals,     CFXScriptLexer::kColon,
    CFXScriptLexer::kSemicolon,  CFXScriptLexer::kComma,
};

} // namespace

bool CFXScriptLexer::Open(const char *folder, const char *fileName) {
    folder_ = folder;
    fileName_ = fileName;
    CStr path = folder_;
    path.AppendText(fileName);
    CDataFile file;
    if (!file.Open(path.Text(), DF_READ | DF_SHARE_DENY_WRITE))
        return false;
    uint32_t size = 0;
    if (!file.GetSize(&size) || size > static_cast<uint32_t>(INT32_MAX - 1))
        return false;
    // The file is read into a local buffer first, so a failed read keeps the previous text and
    // position, although folder_ and fileName_ have changed by then. The size limit above keeps
    // size + 1 within int32_t.
    std::unique_ptr<char[]> text(new char[size + 1]);
    if (size > 0 && !file.Read(text.get(), size))
        return false;
    text[size] = '\0';
    buffer_ = std::move(text);
    size_ = static_cast<int32_t>(size);
    position_ = 0;
    line_ = 1;
    kind_ = kEnd;
    Next();
    return true;
}

void CFXScriptLexer::SetText(const char *text, int32_t length) {
    if (!text || length < 0)
        length = 0;
    buffer_.reset(new char[static_cast<size_t>(length) + 1]);
    if (length > 0)
        std::memcpy(buffer_.get(), text, static_cast<size_t>(length));
    buffer_[static_cast<size_t>(length)] = '\0';
    size_ = length;
    position_ = 0;
    line_ = 1;
    // Classify can leave the kind untouched, so it is reset here; otherwise a first token it does
    // not recognise would carry a kind over from the earlier text.
    kind_ = kEnd;
    Next();
}

void CFXScriptLexer::SkipBlanks() {
    for (;;) {
        const char c = At(position_);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (c == '\n')
                ++line_;
            ++position_;
        } else if (c == '!') {
            while (At(position_) != '\0' && At(position_) != '\n')
                ++position_;
            if (At(position_) == '\n') {
                ++line_;
                ++position_;
            }
        } else {
            return;
        }
    }
}

int32_t CFXScriptLexer::Next() {
    SkipBlanks();
    tokenLine_ = line_;
    if (At(position_) == '\0') {
        kind_ = kEnd;
        text_[0] = '\0';
        number_ = 0;
        return kind_;
    }

    int32_t start = position_;
    int32_t end = position_;
    const char first = At(position_);
    if (IsLetter(first) || first == '_') {
        end = start + 1;
        while (IsLetter(At(end)) || IsDigit(At(end)) || At(end) == '_' || At(end) == '-')
            ++end;
        position_ = end;
    } else if (IsDigit(first)) {
        end = start + 1;
        while (IsDigit(At(end)))
            ++end;
        position_ = end;
    } else if (first == '\'') {
        // The first character after the quote is always taken, even a quote.
        start = position_ + 1;
        end = start;
        if (At(end) != '\0') {
            ++end;
            while (At(end) != '\0' && At(end) != '\'')
                ++end;
        }
        // Steps over the closing quote; when the text ends first, the position stays at the end
        // and the following call gives kEnd.
        position_ = At(end) == '\'' ? end + 1 : end;
    } else {
        end = start + 1;
        position_ = end;
    }

    int32_t length = end - start;
    if (length > kMaxTokenLength) {
        DebugStream << "CFXScriptLexer " << fileName_.Text() << ": a token of " << length
                    << " characters at line " << tokenLine_ << " is cut to " << kMaxTokenLength << "\n";
        length = kMaxTokenLength;
    }
    // Only the copy is cut: position_ is already behind the whole token, so the dropped characters
    // are not scanned again as another token.
    std::memcpy(text_, buffer_.get() + start, static_cast<size_t>(length));
    text_[length] = '\0';
    Classify(length);
    return kind_;
}

void CFXScriptLexer::Classify(int32_t length) {
    if (IsDigit(text_[0])) {
        int64_t value = 0;
        // Sums in 64 bits and holds the result at INT32_MAX: for "2147483648" the last step gives
        // 214748364 * 10 + 8, one too many, and 2147483647 is kept.
        for (const char *p = text_; IsDigit(*p); ++p)
            value = value * 10 + (*p - '0') > INT32_MAX ? INT32_MAX : value * 10 + (*p - '0');
        number_ = static_cast<int32_t>(value);
        kind_ = kNumber;
        return;
    }
    // strchr also finds the terminating zero, at index 8, past the eight kinds, so a zero
    // character must not get there. Quoted text comes through here too: a quoted '{' is still
    // kOpenBrace.
    if (length == 1 && text_[0] != '\0') {
        if (const char *found = std::strchr(kPunctuation, text_[0])) {
            kind_ = kPunctuationKinds[found - kPunctuation];
            return;
        }
    }
    for (const Keyword &keyword : kKeywords) {
        if (CompareNoCase(text_, keyword.text) == 0) {
            kind_ = keyword.kind;
            return;
        }
    }
    if (IsLetter(text_[0]))
        kind_ = kWord;
    // Anything else ("_x", "-", ...) keeps the kind of the previous token.
}
