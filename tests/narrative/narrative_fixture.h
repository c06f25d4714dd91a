#pragma once
// Scripts are written into a folder of their own, which becomes the only data root; warning
// boxes are collected from the box log.
#include "framework/data_roots.h"
#include "host/message_box.h"
#include "narrative/narrative_parser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace narrative_test {

namespace fs = std::filesystem;

struct ParseOutcome {
    bool result = false;
    bool fatal = false;
    std::string fatalText;
    std::string boxes; // every box shown, as logged: "[Warning] text\n"
};

class NarrativeFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        dir_ = fs::temp_directory_path() / ("tbo_snr_" + name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((dir_.string() + "/").c_str());
        boxLog_ = (dir_ / "boxes.log").string();
        host::SetBoxLog(boxLog_);
    }
    void TearDown() override {
        host::SetBoxLog("");
        ClearDataRoots();
        fs::remove_all(dir_);
    }
    void Put(const std::string &name, const std::string &bytes) {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }
    std::string Boxes() const {
        std::ifstream in(boxLog_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Writes the file and reads it with a fresh parser (kept in parser_).
    ParseOutcome Parse(const std::string &text, const char *magic = kChapterMagic,
                       const std::string &name = "Q01C01_C.snr") {
        Put(name, text);
        fs::remove(boxLog_);
        parser_ = std::make_unique<CNarrativeParser>();
        ParseOutcome outcome;
        try {
            outcome.result = parser_->ReadSections(magic, name.c_str());
        } catch (const std::domain_error &e) {
            outcome.fatal = true;
            outcome.fatalText = e.what();
        }
        outcome.boxes = Boxes();
        return outcome;
    }
    // The text of the warning box for a message at a line of Q01C01_C.snr (UTF-8).
    static std::string Box(int line, const std::string &message, const std::string &name = "Q01C01_C.snr") {
        return "[Warning] " + name + ",\n\n[ligne " + std::to_string(line) + "]: " + message + "\n";
    }

    fs::path dir_;
    std::string boxLog_;
    std::unique_ptr<CNarrativeParser> parser_;
};

inline const char *kFatalText = "Script narratif: erreur fatale";

} // namespace narrative_test
