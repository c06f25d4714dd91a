#pragma once
// External commands run on the demo world: a real adventure engine on the demo's quest 0 (the
// courtyard, area 112, with the Celtic player), the registry built on them, and a way to run a
// written reference as a script would ("OBJ LOAD(700, 4, 1, 0, 0, 0)", "DEC AREA()").
#include "adventure/aengine.h"
#include "narrative/commands/extern_command.h"
#include "tests/support/demo_world.h"
#include "tools/demo_decor.h"
#include "tools/demo_entities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace narrative_test {

// One command as its domain's list should hold it.
struct CommandRow {
    const char *keyword;
    int32_t arguments;
};

// The domain's index in the registry tables; -1 for a name that is none.
inline int32_t DomainIndex(const std::string &domain) {
    for (int32_t i = 0; i < kExternDomainCount; ++i)
        if (domain == ExternDomains[i])
            return i;
    return -1;
}

// The list holds exactly these commands, in this order, each with its argument count and a body.
inline void ExpectCommandRows(const CObjList &list, const std::vector<CommandRow> &rows) {
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(rows.size()));
    const CNamedObject *node = list.GetHead();
    for (const CommandRow &row : rows) {
        const auto *command = static_cast<const CExternCommand *>(node);
        EXPECT_STREQ(command->GetName(), row.keyword);
        EXPECT_EQ(command->ArgCount(), row.arguments) << row.keyword;
        EXPECT_TRUE(command->IsBuilt()) << row.keyword;
        node = node->next;
    }
}

// One command as the registry should hold it, with its domain and its table.
struct ListedCommand {
    const char *domain;
    bool statement;
    const char *keyword;
    int32_t arguments;
};

// Each of the domains' two lists holds exactly the rows of `listed` for it, in their order.
inline void ExpectListedInOrder(const CExternTables &tables, std::initializer_list<const char *> domains,
                                const std::vector<ListedCommand> &listed) {
    for (const char *domain : domains) {
        const int32_t index = DomainIndex(domain);
        ASSERT_GE(index, 0) << domain;
        for (bool statement : {false, true}) {
            SCOPED_TRACE(std::string(domain) + (statement ? " statements" : " values"));
            std::vector<CommandRow> expected;
            for (const ListedCommand &row : listed)
                if (std::string(row.domain) == domain && row.statement == statement)
                    expected.push_back({row.keyword, row.arguments});
            ExpectCommandRows(statement ? tables.statements[index] : tables.values[index], expected);
        }
    }
}

class CommandTest : public test_support::DemoWorldTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DemoWorldTest::SetUp());
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), false, 100);
        ASSERT_TRUE(engine_->SetQuest(tools::kDemoQuestLandscape, false, true));
        ASSERT_EQ(engine_->GetCurrentArea(), tools::kDemoQuestArea);
        RegisterExternCommands(tables_, engine_.get(), world_.get());
    }
    void TearDown() override {
        ClearTables(tables_);
        engine_.reset();
        DemoWorldTest::TearDown();
    }

    static void ClearTables(CExternTables &tables) {
        for (int32_t domain = 0; domain < kExternDomainCount; ++domain) {
            tables.values[domain].Clear();
            tables.statements[domain].Clear();
        }
    }

    // A fresh world and engine on the demo's folders, as a loaded game makes them; the registry
    // still holds the old ones.
    void NewWorldAndEngine() {
        engine_.reset();
        ASSERT_NO_FATAL_FAILURE(MakeWorld(world_));
        engine_ = std::make_unique<CAEngine>(world_.get(), Folder("Scenario").c_str(), "", "",
                                             Folder("Sound").c_str(), false, 100);
    }

    // Resolves the reference in the statement or value table and runs it at `scope` with its
    // written arguments (decimal numbers, possibly negative, or quoted texts). A reference that
    // does not resolve fails the test and gives -999.
    int32_t Call(const std::string &reference, bool statement, int32_t scope = 2) {
        return CallIn(tables_, reference, statement, scope);
    }
    // The same in other tables.
    static int32_t CallIn(const CExternTables &tables, const std::string &reference, bool statement,
                          int32_t scope) {
        CExternResolution resolution;
        if (const char *error = ResolveExternReference(tables, reference.c_str(), statement, resolution)) {
            ADD_FAILURE() << reference << ": " << error;
            return -999;
        }
        std::vector<std::string> texts;
        texts.reserve(resolution.arguments.size());
        std::vector<CExternArg> words(resolution.arguments.size());
        for (size_t i = 0; i < resolution.arguments.size(); ++i) {
            const std::string_view argument = resolution.arguments[i];
            if (!argument.empty() && argument.front() == '"') {
                texts.emplace_back(argument.substr(1, argument.size() >= 2 ? argument.size() - 2 : 0));
                words[i].text = texts.back().c_str();
            } else {
                words[i].number =
                    static_cast<int32_t>(std::strtol(std::string(argument).c_str(), nullptr, 10));
            }
        }
        return resolution.command->Execute(scope, words.empty() ? nullptr : words.data());
    }
    int32_t Run(const std::string &reference, int32_t scope = 2) { return Call(reference, true, scope); }
    int32_t Value(const std::string &reference, int32_t scope = 2) { return Call(reference, false, scope); }

    std::unique_ptr<CAEngine> engine_;
    CExternTables tables_;
};

} // namespace narrative_test
