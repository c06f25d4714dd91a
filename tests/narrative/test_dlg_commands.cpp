// DLG commands: every keyword hands its operation code, with the entry and the kind in their own
// argument positions, to the dialog event of the given area; on a real conversation the codes
// reach the entry lists they name.
#include "adventure/dialogs/evt_dial.h"
#include "adventure/events/event_server.h"
#include "command_fixture.h"
#include "tests/adventure/event_doubles.h"

#include <string>
#include <vector>

namespace {

using narrative_test::CommandTest;

// A written DLG reference is resolved and executed by Run, the event server looks for the dialog
// with that id in that area, and the tests read what arrived there. Two dialogs take turns at the
// receiving end: a recorder that keeps raw operation triples, and a registered conversation whose
// entries change state. The recorder proves the numbers sent, the conversation proves their
// effect. The expected triples come from a table kept apart from the registered rows, so a slip in
// either shows. A test must add its dialog before running a reference, because a command that
// finds none still gives 0.
constexpr int32_t kCourtyard = tools::kDemoQuestArea;
// The references below spell this id as 81 and the courtyard's area as 112, so changing either
// constant means changing those texts too.
constexpr int32_t kDialog = 81;
// DLG is the fifth domain, after SYS, NAR, OBJ and EVT, which puts its statements at index 4.
constexpr int32_t kDlgDomain = 4;

// A dialog stand-in that records every operation the server hands it.
class RecordingDialog : public TestEvent {
public:
    RecordingDialog(int32_t id, int32_t area) : TestEvent(0, id, area) { dialog = true; }
    // Keeps the triples in order of arrival and changes no state, so a test can check how many
    // operations came as well as what they held.
    bool ApplyOp(int32_t code, int32_t index, int32_t value) override {
        calls.push_back({code, index, value});
        return false; // the commands give 0 whatever the dialog answers
    }
    std::vector<std::vector<int32_t>> calls;
};

// The keyword parts, the kind index each names, and their enable and disable codes.
struct KindPart {
    const char *part;
    int32_t kind;
    int32_t enable;
    int32_t disable;
};

// The row {"RET", 1, 4, 5} makes ENABLERET send {4, 5, 0} for entry 5, while ENABLERETOPTC sends
// {33, 1, 5}. The codes can't be derived from the kind index: RETTESTP uses 30 and 32 while
// RETTESTN uses 29 and 31.
const KindPart kParts[] = {
    {"STD", 0, 11, 12},         {"RET", 1, 4, 5},           {"FIN", 2, 13, 14},      {"SUJ", 3, 15, 16},
    {"GIV", 4, 19, 20},         {"USE", 5, 17, 18},         {"RETTESTP", 6, 30, 32}, {"RETTESTN", 7, 29, 31},
    {"ACT", 8, 9, 10},          {"RETACTP", 9, 23, 24},     {"RETACTN", 10, 21, 22}, {"ACTOBJ", 11, 7, 8},
    {"RETACTOBJP", 12, 27, 28}, {"RETACTOBJN", 13, 25, 26},
};

struct ExpectedCall {
    std::string keyword;
    std::vector<int32_t> call; // code, index, value for (dialog, area, entry 5)
};

// Built from the kind table, not from the command rows.
std::vector<ExpectedCall> ExpectedCalls() {
    constexpr int32_t entry = 5;
    std::vector<ExpectedCall> out;
    // Seven keywords for each of the 14 parts make 98, and NOTIFYACTION brings the total to 99.
    for (const KindPart &p : kParts) {
        const std::string part = p.part;
        // These codes differ for each kind, so the kind isn't sent: the entry goes in the index
        // position and the value stays 0.
        out.push_back({"ENABLE" + part, {p.enable, entry, 0}});
        out.push_back({"DISABLE" + part, {p.disable, entry, 0}});
        // Codes 33 to 37 are shared by all kinds, so the kind takes the index position and the
        // entry moves to the value.
        out.push_back({"ENABLE" + part + "OPTC", {33, p.kind, entry}});
        out.push_back({"DISABLE" + part + "OPTC", {34, p.kind, entry}});
        out.push_back({"ENABLE" + part + "ATT", {35, p.kind, entry}});
        // STD breaks the naming pattern: its keyword ends in OPTCATT, yet it sends the plain ATT
        // code 36.
        out.push_back({part == "STD" ? std::string("DISABLESTDOPTCATT") : "DISABLE" + part + "ATT",
                       {36, p.kind, entry}});
        out.push_back({"RESET" + part, {37, p.kind, entry}});
    }
    out.push_back({"NOTIFYACTION", {1, entry, 1}});
    return out;
}

class DlgCommandTest : public CommandTest {
protected:
    RecordingDialog *AddRecordingDialog() {
        auto *dialog = new RecordingDialog(kDialog, kCourtyard);
        return engine_->EventServer.InsertEvent(dialog, kAdvNone, kAdvNone, kAdvNone, 0) ? dialog : nullptr;
    }

    // A conversation with companion 600 in the courtyard, its entries switched off.
    EvtDial *AddConversation() {
        CEventServer &server = engine_->EventServer;
        if (!server.RegisterDialog(0, kDialog, kCourtyard, kAdvNone, tools::kDemoCompanionId, kAdvNone,
                                   200000, kAdvNone, 200000, tools::kDemoCompanionId, 0, 0, true))
            return nullptr;
        auto *dialog = static_cast<EvtDial *>(server.FindEventInArea(kDialog, kCourtyard));
        // Id 5 is used in three different lists on purpose: a lookup by id alone could then reach
        // the wrong entry.
        const struct {
            int32_t kind;
            int32_t id;
        } entries[] = {
            {kDialRetTcN, 5}, {kDialRetActN, 5}, {kDialAction, 7}, {kDialStand, 9}, {kDialRetAobN, 5}};
        for (const auto &e : entries) {
            CSubDialValues values;
            values.Id = e.id;
            values.Type = e.kind;
            // Entries start switched off so that an ENABLE command makes a visible change.
            values.Active = false;
            CObjList groups;
            if (!server.AddSubDialog(0, kDialog, kCourtyard, MakeSubDial(world_.get(), values, groups)))
                return nullptr;
        }
        return dialog;
    }
};

TEST_F(DlgCommandTest, EveryKeywordSendsItsCodeWithEntryAndKindInTheirPositions) {
    RecordingDialog *dialog = AddRecordingDialog();
    ASSERT_NE(dialog, nullptr);
    const std::vector<ExpectedCall> expected = ExpectedCalls();
    // Both sizes are checked because the loop only visits expected keywords; a row added to the
    // registry alone would otherwise go unnoticed.
    ASSERT_EQ(expected.size(), 99u);
    ASSERT_EQ(tables_.statements[kDlgDomain].GetCount(), 99);
    for (const ExpectedCall &e : expected) {
        SCOPED_TRACE(e.keyword);
        // NOTIFYACTION is the one DLG keyword with a fourth argument, the value that ends up in
        // the triple's last position.
        const std::string arguments = e.keyword == "NOTIFYACTION" ? "(81, 112, 5, 1)" : "(81, 112, 5)";
        dialog->calls.clear();
        EXPECT_EQ(Run("DLG " + e.keyword + arguments), 0);
        ASSERT_EQ(dialog->calls.size(), 1u);
        EXPECT_EQ(dialog->calls[0], e.call);
    }
}

TEST_F(DlgCommandTest, AnotherAreaOrAnUnknownDialogReachesNothing) {
    RecordingDialog *dialog = AddRecordingDialog();
    ASSERT_NE(dialog, nullptr);
    // Three ways to miss: the right id in area 1, the unknown id 82 in the right area, and area
    // 999. The id and the area must both match.
    EXPECT_EQ(Run("DLG ENABLEACT(81, 1, 5)"), 0);
    EXPECT_EQ(Run("DLG ENABLEACT(82, 112, 5)"), 0);
    EXPECT_EQ(Run("DLG RESETSTD(81, 999, 5)"), 0);
    EXPECT_TRUE(dialog->calls.empty());
}

TEST_F(DlgCommandTest, NotifyActionIsDoneOnlyForTheValueOne) {
    RecordingDialog *dialog = AddRecordingDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        int32_t value;
        int32_t sent;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}, {-1, 0}};
    // The operation is sent in every case; only its value is reduced to 1 or 0. An argument of 2
    // or -1 therefore arrives as {1, 7, 0}.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        dialog->calls.clear();
        EXPECT_EQ(Run("DLG NOTIFYACTION(81, 112, 7, " + std::to_string(c.value) + ")"), 0);
        ASSERT_EQ(dialog->calls.size(), 1u);
        EXPECT_EQ(dialog->calls[0], (std::vector<int32_t>{1, 7, c.sent}));
    }
}

TEST_F(DlgCommandTest, TestReturnsAndActionReturnsAreDifferentLists) {
    EvtDial *dialog = AddConversation();
    ASSERT_NE(dialog, nullptr);
    SubDial *testReturn = dialog->FindEntry(kDialRetTcN, 5);
    SubDial *actionReturn = dialog->FindEntry(kDialRetActN, 5);
    ASSERT_NE(testReturn, nullptr);
    ASSERT_NE(actionReturn, nullptr);

    // Both entries have id 5, so only the kind carried by the code tells them apart.
    EXPECT_EQ(Run("DLG ENABLERETTESTN(81, 112, 5)"), 0);
    EXPECT_TRUE(testReturn->IsActive());
    EXPECT_FALSE(actionReturn->IsActive());

    EXPECT_EQ(Run("DLG ENABLERETACTN(81, 112, 5)"), 0);
    EXPECT_TRUE(actionReturn->IsActive());
    EXPECT_EQ(Run("DLG DISABLERETTESTN(81, 112, 5)"), 0);
    EXPECT_FALSE(testReturn->IsActive());
    EXPECT_TRUE(actionReturn->IsActive());
}

TEST_F(DlgCommandTest, NotifyActionValueTwoClearsTheActionDoneFlag) {
    EvtDial *dialog = AddConversation();
    ASSERT_NE(dialog, nullptr);
    auto *action = static_cast<SubDialAction *>(dialog->FindEntry(kDialAction, 7));
    ASSERT_NE(action, nullptr);
    // The flag is set first, so that the value 2, which reaches the dialog as 0, has something to
    // clear.
    EXPECT_EQ(Run("DLG NOTIFYACTION(81, 112, 7, 1)"), 0);
    EXPECT_TRUE(action->ActDone);
    EXPECT_EQ(Run("DLG NOTIFYACTION(81, 112, 7, 2)"), 0);
    EXPECT_FALSE(action->ActDone);
}

TEST_F(DlgCommandTest, FlagsAndResetLookOnlyInTheListTheKeywordNames) {
    EvtDial *dialog = AddConversation();
    ASSERT_NE(dialog, nullptr);
    SubDial *stand = dialog->FindEntry(kDialStand, 9);
    ASSERT_NE(stand, nullptr);

    // Despite OPTC in its keyword, this command clears Att alone; Optc stays set until
    // DISABLESTDOPTC below.
    EXPECT_EQ(Run("DLG DISABLESTDOPTCATT(81, 112, 9)"), 0);
    EXPECT_FALSE(stand->Att);
    EXPECT_TRUE(stand->Optc);
    EXPECT_EQ(Run("DLG DISABLESTDOPTC(81, 112, 9)"), 0);
    EXPECT_FALSE(stand->Optc);
    EXPECT_EQ(Run("DLG ENABLESTDATT(81, 112, 9)"), 0);
    EXPECT_TRUE(stand->Att);

    // Id 9 exists among the STAND entries only: the SUJET reset finds nothing.
    stand->Status = kSubDone;
    EXPECT_EQ(Run("DLG RESETSUJ(81, 112, 9)"), 0);
    EXPECT_EQ(stand->Status, kSubDone);
    EXPECT_FALSE(stand->Optc);
    // The reset makes the entry ready again and also restores Optc, which was cleared above.
    EXPECT_EQ(Run("DLG RESETSTD(81, 112, 9)"), 0);
    EXPECT_EQ(stand->Status, kSubReady);
    EXPECT_TRUE(stand->Optc);
}

TEST_F(DlgCommandTest, ObjectActionReturnsAreNotSwitchedButTheirFlagsAre) {
    EvtDial *dialog = AddConversation();
    ASSERT_NE(dialog, nullptr);
    SubDial *entry = dialog->FindEntry(kDialRetAobN, 5);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Run("DLG ENABLERETACTOBJN(81, 112, 5)"), 0);
    EXPECT_FALSE(entry->IsActive());
    // Set directly, because the ENABLE command has just been shown to leave this kind alone.
    // DISABLE now has an active entry to leave untouched.
    entry->SetActive(true);
    EXPECT_EQ(Run("DLG DISABLERETACTOBJN(81, 112, 5)"), 0);
    EXPECT_TRUE(entry->IsActive());
    EXPECT_EQ(Run("DLG DISABLERETACTOBJNOPTC(81, 112, 5)"), 0);
    EXPECT_FALSE(entry->Optc);
}

TEST_F(DlgCommandTest, MisplacedKeywordsAreUnknownCommands) {
    const char *const references[] = {"DLG DISABLESTDATT(81, 112, 9)", "EVT NOTIFYACTION(81, 112, 7, 2)"};
    for (const char *reference : references) {
        SCOPED_TRACE(reference);
        CExternResolution resolution;
        // The argument true selects the statement lists. The references are only resolved, so no
        // dialog is needed.
        const char *error = ResolveExternReference(tables_, reference, true, resolution);
        ASSERT_NE(error, nullptr);
        EXPECT_STREQ(error, kMsgUnknownExtern);
    }
}

} // namespace
