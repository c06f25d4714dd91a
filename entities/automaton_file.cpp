// Reading an automaton from its .aut file: state lines, each followed by a block of transitions.
#include "entities/automaton.h"

#include "framework/datafile.h"
#include "framework/errors.h"
#include "geometry/model_lib.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trimmed(const std::string &line) {
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

// Tokens are separated by blanks; a token that begins with a double quote runs to the next one
// and loses both quotes.
struct CTokens {
    std::vector<std::string> words;
    bool unterminated = false; // a quoted token without its closing quote

    // The token at that index, or the empty string past the end.
    const std::string &At(size_t index) const {
        // Static, so that the reference returned for a missing word outlives the call.
        static const std::string empty;
        return index < words.size() ? words[index] : empty;
    }
};

// A quote counts only where a token starts, and its closing quote ends the token even with no
// blank after it. So walk "my walk" break gives walk, my walk and break, while "a"b gives a and b.
// A pair of quotes with nothing between gives an empty word.
CTokens Tokenize(const std::string &line) {
    CTokens out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                // The rest of the line is kept as the last word; the flag tells Load that its
                // quote was never closed.
                out.unterminated = true;
                out.words.push_back(line.substr(i + 1));
                break;
            }
            out.words.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            const size_t begin = i;
            while (i < line.size() && !IsBlank(line[i]))
                ++i;
            out.words.push_back(line.substr(begin, i - begin));
        }
    }
    return out;
}

// Lines of the whole text, counted from 1 as they are read, empty ones included.
class CLineCursor {
public:
    explicit CLineCursor(const std::string &text) : text_(text) {}

    // Running out of text counts as one more line read, as a syntax error at the end names it.
    bool Next(std::string &line) {
        if (position_ >= text_.size()) {
            if (!pastEnd_) {
                pastEnd_ = true;
                ++number_;
            }
            return false;
        }
        const size_t end = text_.find('\n', position_);
        const size_t stop = end == std::string::npos ? text_.size() : end;
        line = Trimmed(text_.substr(position_, stop - position_));
        position_ = stop + 1;
        ++number_;
        return true;
    }
    // The next line that is not empty; false at the end of the text.
    bool NextNonEmpty(std::string &line) {
        while (Next(line)) {
            if (!line.empty())
                return true;
        }
        return false;
    }
    uint32_t Number() const { return number_; }

private:
    const std::string &text_;
    size_t position_ = 0;
    uint32_t number_ = 0;
    bool pastEnd_ = false;
};

bool IsSectionHeading(const std::string &word) {
    // Only these spellings match; another mix of capitals would be read as a state name.
    static const char *const kHeadings[] = {"perso", "Perso", "PERSO", "paths", "PATHS", "Paths"};
    return std::any_of(std::begin(kHeadings), std::end(kHeadings), [&](const char *h) { return word == h; });
}

void ReadFlags(const CTokens &tokens, CAutomatonState &state) {
    // Words 0 and 1 are the state's name and its animation file. Words not known below are
    // ignored, and an empty word, written "", ends the flags.
    for (size_t i = 2; i < tokens.words.size() && !tokens.words[i].empty(); ++i) {
        const std::string &word = tokens.words[i];
        if (word == "break")
            state.breakFlag = 1;
        else if (word == "direct")
            state.viaPause = 0;
        else if (word == "nocolli")
            state.noColli = 1;
        else if (word == "static")
            state.staticFlag = 1;
        else if (word == "standby")
            state.standby = 1;
        else if (word == "volatile")
            state.volatileFlag = 1;
        // The turn speed is the tenth character: "rotation_1"; "rotation1" sets nothing.
        else if (word.size() >= 10 && word.compare(0, 8, "rotation") == 0 &&
                 (word[9] == '1' || word[9] == '2'))
            state.rotation = word[9] - '0';
    }
}

void AddTransition(CAutomatonState &state, int32_t code, const std::string &target) {
    // The place after the last equal code keeps file order: adding code 3 to 0, 3, 5 puts it just
    // before the 5. FindTransition's binary searches need this order.
    auto after = std::upper_bound(state.transitions.begin(), state.transitions.end(), code,
                                  [](int32_t c, const CAutomatonTransition &t) { return c < t.code; });
    state.transitions.insert(after, CAutomatonTransition{code, target});
}

} // namespace

bool CAutomaton::Load(CModelLib *library_, bool withSkeleton) {
    // Set before anything can fail: the destructor releases through libraryAnimations, so states
    // read before a failed load are given back too.
    library = library_;
    libraryAnimations = library_ ? &library_->animations : nullptr;
    hasBones = withSkeleton ? 1 : 0;

    const CStr path = ConcatStrText(ConcatStrStr(folder, name), ".aut");
    std::string text;
    {
        CDataFile file;
        uint32_t size = 0;
        if (!file.Open(path.Text(), DF_READ | DF_SHARE_DENY_WRITE) || !file.GetSize(&size)) {
            ShowWarning("%s:\nFile not found...", path.Text());
            return false;
        }
        text.resize(size);
        if (size && !file.Read(text.data(), size)) {
            ShowWarning("%s:\nFile not found...", path.Text());
            return false;
        }
    }

    CLineCursor lines(text);
    auto syntaxError = [&]() {
        ShowWarning("Script %s:\nErreur de syntaxe ligne #%u...", path.Text(), lines.Number());
        return false;
    };

    std::string line;
    while (lines.Next(line)) {
        if (line.empty())
            continue;
        // The words are copies, so first and animationFile stay valid when line is overwritten by
        // the reads below.
        const CTokens tokens = Tokenize(line);
        const std::string &first = tokens.At(0);
        if (first.empty())
            return syntaxError();
        // The only way to succeed. Text after this line is not read.
        if (first == "end") {
            // Entities start in "pause": without it an automaton would leave them in no state.
            if (!defaultState) {
                ShowWarning("Script %s:\n\xE9tat \"pause\" pas d\xE9"
                            "fini...",
                            path.Text());
                return false;
            }
            return true;
        }
        if (IsSectionHeading(first))
            continue;

        const std::string &animationFile = tokens.At(1);
        if (animationFile.empty() || tokens.unterminated)
            return syntaxError();
        CAutomatonState parsed;
        parsed.name = first;
        ReadFlags(tokens, parsed);

        uint32_t length = 0;
        // A null library counts as a failed load. The animation is registered under the state's
        // name, which is how ReleaseStateAnimations finds it again.
        CAnimation *animation = library ? library->LoadAnimation(first.c_str(), animationFile.c_str(), idBase,
                                                                 length, withSkeleton)
                                        : nullptr;
        if (!animation) {
            ShowWarning("Automate \"%s\":\nprobl\xE8me sur chargement anim \"%s\" ( \xE9tat \"%s\" )\n"
                        "fichier DB inexistant ou invalide...",
                        name.Text(), animationFile.c_str(), first.c_str());
            return false;
        }
        // length is a count: 30 frames give 29, and 0 gives -1.
        parsed.lastFrame = static_cast<int32_t>(length) - 1;
        // A state named twice keeps its first definition; the later block adds transitions to it.
        CAutomatonState &state = states.try_emplace(first, std::move(parsed)).first->second;
        // Map entries do not move when others are added, so the pointer holds until states is
        // cleared.
        if (first == "pause")
            defaultState = &state;

        // The brace must stand alone on its line. At the end of the state line it would only be a
        // word for ReadFlags to ignore.
        if (!lines.NextNonEmpty(line) || line != "{")
            return syntaxError();
        for (;;) {
            if (!lines.Next(line))
                return syntaxError();
            if (line == "}")
                break;
            if (line.empty())
                continue;
            const CTokens transition = Tokenize(line);
            const std::string &event = transition.At(0);
            // The target is not checked against the states here, as its own line may come later in
            // the file. FindTransition looks it up when the transition is taken.
            const std::string &target = transition.At(1);
            if (event.empty() || target.empty())
                return syntaxError();
            int32_t code = 0;
            // Code 0 marks the default transition, and the first name of the event list has code 0
            // too, so its transitions join the default ones.
            if (event != "default") {
                CNamedObject *record =
                    eventNames ? eventNames->FindByName(event.c_str(), nullptr, true, true) : nullptr;
                // An unknown event costs only this transition: after the warning the block is read
                // on.
                if (!record) {
                    ShowWarning("Script %s:\n\xE9v\xE9nement %s pas enregistr\xE9...", path.Text(),
                                event.c_str());
                    continue;
                }
                code = record->id;
            }
            AddTransition(state, code, target);
        }
    }
    // Reached when the text runs out before an "end" line.
    return syntaxError();
}
