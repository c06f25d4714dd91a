/*
 * Turns the event script into a list of named records whose ids are the event codes. The
 * constructor reads the whole file into one string, then LineCursor hands out its non-blank lines
 * as views into that string. The first of them must be the quoted heading; after it each quoted
 * line becomes one record, until "#TAG" or the end of the text. Trouble on the way ends in
 * ThrowError.
 */
#include "entities/auto_events.h"

#include "framework/datafile.h"
#include "framework/errors.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

// Each takes the file's name.
constexpr const char *kCannotOpen = "Script \xE9v\xE9nements automate (%s):\nfichier introuvable...";
constexpr const char *kCannotRead = "Script \xE9v\xE9nements automate (%s):\nerreur de lecture...";
constexpr const char *kSyntax = "Script \xE9v\xE9nements automate (%s):\nerreur de syntaxe...";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Hands out the file's lines trimmed at both ends, empty ones skipped.
class LineCursor {
public:
    // The text must outlive the cursor and the lines it returned: both only point into it.
    explicit LineCursor(std::string_view text) : text_(text) {}

    bool Next(std::string_view &line) {
        while (position_ < text_.size()) {
            size_t end = text_.find('\n', position_);
            if (end == std::string_view::npos)
                end = text_.size();
            std::string_view candidate = text_.substr(position_, end - position_);
            position_ = end + 1;
            while (!candidate.empty() && IsBlank(candidate.front()))
                candidate.remove_prefix(1);
            while (!candidate.empty() && IsBlank(candidate.back()))
                candidate.remove_suffix(1);
            if (!candidate.empty()) {
                line = candidate;
                return true;
            }
        }
        return false;
    }

private:
    std::string_view text_;
    size_t position_ = 0;
};

} // namespace

CAutoEventList::CAutoEventList(const char *fileName) {
    CDataFile file;
    if (!file.Open(fileName, DF_READ | DF_SHARE_DENY_WRITE))
        ThrowError(kCannotOpen, fileName);
    uint32_t size = 0;
    if (!file.GetSize(&size))
        ThrowError(kCannotRead, fileName);
    std::string text(size, '\0');
    // An empty file skips the read and fails below for want of a heading.
    if (size > 0 && !file.Read(text.data(), size))
        ThrowError(kCannotRead, fileName);
    file.Close();

    LineCursor lines(text);
    std::string_view line;
    if (!lines.Next(line) || line != "\"#EVENT\"")
        ThrowError(kSyntax, fileName);
    int32_t code = 0;
    while (lines.Next(line)) {
        // A lone double quote is its own opening and closing quote: an empty name.
        if (line.front() != '"' || line.back() != '"')
            ThrowError(kSyntax, fileName);
        const std::string name(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string_view());
        if (name == "#TAG")
            break;
        // Codes count only the inserted names: with "A" and "B" after the heading, A gets 0 and B
        // gets 1. Moving a line in the script renumbers the events around it.
        Insert(new CNamedObject(name.c_str(), code++, 0));
    }
}
