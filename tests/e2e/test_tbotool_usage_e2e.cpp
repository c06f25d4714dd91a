// tbotool's overview (--help) gives one line per command; each command, run without its
// arguments, prints its own usage. The two must not drift apart: every option and every
// sub-command a command's own usage names is in its overview line, and the overview names no
// option the command does not take.
#include "e2e_util.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::set<std::string> Options(const std::string &text) {
    std::set<std::string> options;
    const std::regex option("--[a-z0-9][a-z0-9-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

std::string Joined(const std::set<std::string> &words) {
    std::string text;
    for (const std::string &w : words)
        text += w + " ";
    return text;
}

struct Line {
    std::string command;
    std::string usage;
};

std::vector<Line> OverviewLines() {
    const auto help = e2e::Run(TBOTOOL_BIN, {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.output;
    std::vector<Line> lines;
    std::istringstream in(help.output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  ", 0) == 0) {
            const std::string usage = line.substr(2);
            lines.push_back({usage.substr(0, usage.find(' ')), usage});
        }
    return lines;
}

TEST(TbotoolUsage, EachOverviewLineNamesTheOptionsAndSubCommandsOfItsCommandsOwnUsage) {
    const std::vector<Line> lines = OverviewLines();
    ASSERT_GE(lines.size(), 20u);
    for (const Line &line : lines) {
        SCOPED_TRACE(line.command);
        const auto own = e2e::Run(TBOTOOL_BIN, {line.command});
        EXPECT_EQ(own.exitCode, 64) << own.output;
        ASSERT_NE(own.output.find("usage: tbotool " + line.command), std::string::npos) << own.output;
        // Only the usage lines (the first and those indented under it): some commands explain their
        // output after them.
        std::string usage;
        std::istringstream in(own.output);
        bool inUsage = false;
        for (std::string text; std::getline(in, text);) {
            inUsage = text.rfind("usage: tbotool ", 0) == 0 || (inUsage && text.rfind(" ", 0) == 0);
            if (inUsage)
                usage += text + "\n";
        }
        EXPECT_EQ(Joined(Options(line.usage)), Joined(Options(usage)))
            << "overview: " << line.usage << "\nown: " << usage;
        // The word after the command's name on each of its own usage lines.
        const std::regex subCommand("tbotool " + line.command + " ([a-z]+)\\b");
        for (auto it = std::sregex_iterator(usage.begin(), usage.end(), subCommand);
             it != std::sregex_iterator(); ++it) {
            const std::string word = (*it)[1].str();
            EXPECT_TRUE(std::regex_search(line.usage, std::regex("(^|[ |(])" + word + "\\b")))
                << "the overview does not name '" << word << "': " << line.usage;
        }
    }
}

} // namespace
