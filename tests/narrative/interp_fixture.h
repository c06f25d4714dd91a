#pragma once
// The interpreter on the demo quest's world, the chapters tests write for it, and the chapter
// variables, events and dialog entries they look at.
#include "adventure/aengine.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"
#include "app/named_callback.h"
#include "command_fixture.h"
#include "narrative/interp.h"
#include "narrative/narrative_parser.h"
#include "world/level_world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace narrative_test {

// Takes the parser's constants and variables over as the chapter level (base 0), each variable at
// its initial number, as the loader does.
inline void TakeChapterDeclarations(CInterp &interp, CNarrativeParser &parser) {
    CInterpScope &scope = interp.GetScope(LevelChapter);
    scope.variables.Splice(parser.variables);
    scope.constants.Splice(parser.constants);
    scope.count = scope.variables.GetCount();
    scope.values = std::make_unique<uint32_t[]>(scope.count > 0 ? scope.count : 1);
    int32_t i = 0;
    for (CNamedObject *v = scope.variables.GetHead(); v; v = v->next)
        scope.values[i++] = static_cast<uint32_t>(v->key);
}

// The value of a variable the chapter sees; a name it does not see fails the test.
inline uint32_t ChapterVar(const CInterp &interp, const char *name) {
    int32_t index = -1;
    EXPECT_TRUE(interp.FindVariable(name, LevelChapter, index)) << name;
    return interp.GetVar(index);
}

inline void SetChapterVar(CInterp &interp, const char *name, uint32_t value) {
    int32_t index = -1;
    ASSERT_TRUE(interp.FindVariable(name, LevelChapter, index)) << name;
    interp.SetVar(index, value);
}

// A chapter event of the area, not yet happened.
inline Event *AddChapterEvent(CAEngine &engine, int32_t id, int32_t area) {
    EXPECT_TRUE(
        engine.EventServer.RegisterSave(LevelChapter, id, area, kAdvNone, 1000, kAdvNone, 0, true, false));
    return engine.EventServer.FindEvent(id);
}

// A chapter dialog of the area with the demo's companion, and its FIN entry; null when the engine
// refuses the entry.
inline SubDial *AddChapterDialogEntry(CAEngine &engine, CLevelWorld *world, int32_t dialog, int32_t entryId,
                                      int32_t area) {
    EXPECT_TRUE(engine.EventServer.RegisterDialog(LevelChapter, dialog, area, kAdvNone,
                                                  tools::kDemoCompanionId, kAdvNone, 1000, kAdvNone, 1000,
                                                  kAdvNone, 0, 0, true));
    CSubDialValues values;
    values.Id = entryId;
    values.Type = kDialFin;
    values.Character = tools::kDemoCompanionId;
    CObjList groups;
    auto *entry = new SubDial(world, values, groups);
    if (!engine.EventServer.AddSubDialog(LevelChapter, dialog, area, entry)) {
        delete entry;
        ADD_FAILURE() << "entry refused";
        return nullptr;
    }
    return entry;
}

// A listener that records the three numbers of every call into `calls` and answers `agree`; the
// record type names them as the test reads them.
template <class Record> class RecordingListener : public CNamedCallback {
public:
    RecordingListener(std::vector<Record> &calls, bool agree = true, int32_t filter = -1,
                      int32_t userValue = 0)
        : CNamedCallback(nullptr, filter, 0, nullptr, userValue), calls_(calls), agree_(agree) {}
    bool Fire(int32_t first, const char *, int32_t second, int32_t third) override {
        calls_.push_back({first, second, third});
        return agree_;
    }

private:
    std::vector<Record> &calls_;
    bool agree_;
};

// An interpreter on the demo world's engine, and the parser of the last chapter read.
class InterpWorldTest : public CommandTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CommandTest::SetUp());
        interp_ = std::make_unique<CInterp>(engine_.get(), world_.get(), "", 0, 0, 1);
    }
    void TearDown() override {
        interp_.reset();
        parser_.reset();
        CommandTest::TearDown();
    }

    // Writes a chapter of these DECLARE lines and the sections after them, reads it with a fresh
    // parser and takes its declarations over as the chapter level; false when it did not read.
    bool ReadChapter(const std::string &declare, const std::string &sections) {
        const std::string name = "Q09C01_C.snr";
        std::ofstream(std::filesystem::path(root_.Path()) / name, std::ios::binary)
            << "SCRIPT_CHAPTER\nSECTION DECLARE\n" + declare + "SECTION END\n" + sections;
        parser_ = std::make_unique<CNarrativeParser>();
        const bool read = parser_->ReadSections(kChapterMagic, name.c_str());
        TakeChapterDeclarations(*interp_, *parser_);
        return read;
    }

    std::unique_ptr<CInterp> interp_;
    std::unique_ptr<CNarrativeParser> parser_;
};

// The demo's story played as the game task plays it. Each frame the clock moves on, the engine
// updates (with the player's keys of the frame), `between` looks at what the update did, then the
// interpreter steps; the fixture's tests make the interpreter.
class DemoStoryTest : public CommandTest {
protected:
    void TearDown() override {
        interp_.reset();
        CommandTest::TearDown();
    }

    int32_t Frame(bool action = false, bool next = false, const std::function<void()> &between = {}) {
        now_ += 0.1;
        engine_->Action1 = action;
        engine_->Action2 = next;
        engine_->Update();
        if (between)
            between();
        return interp_->Step(true);
    }
    uint32_t Var(const char *name) const { return ChapterVar(*interp_, name); }

    std::unique_ptr<CInterp> interp_;
};

} // namespace narrative_test
