// The dialog event without a world: its choices, its end-of-entry rules, the scripts' operations
// and queries, and its save record.
#include "adventure/dialogs/evt_dial.h"
#include "adventure/events/event_server.h"

#include "framework/save_archive.h"
#include "tests/support/save_fixture.h"

#include "request_trace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Exercises a dialog event registered in an event server that has no world. Tests fill the dialog
// through Register and Add, often write its Status or flags directly to reach a situation, then
// let ChooseNext, ChooseByItem, Step or ForcedUpdate act on it. PlayOut carries a started entry to
// its end, and Take reads and empties the requests made so far. For saving, WriteSave stores one
// server and Load restores the record into a second one that was given the same dialog.
constexpr int32_t N = kAdvNone;
constexpr int32_t kArea = 5;
constexpr int32_t kDialog = 40;
constexpr int32_t kCharacter = 600;
constexpr int32_t kClue = 44;

using advtest::Req;

class DialEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(std::filesystem::path(root_.Path()) / "Saves" / "USER00");
    }

    EvtDial *Register(CEventServer &server, bool active = true) {
        // The server's area and the dialog's area are the same, so FindEvent can be used without
        // naming an area.
        server.SetArea(kArea);
        // EXPECT is used because the function returns a value; gtest's ASSERT macros need a void
        // function. Callers therefore check the pointer themselves where it matters.
        EXPECT_TRUE(server.RegisterDialog(0, kDialog, kArea, N, kCharacter, N, 1000, N, 500, kCharacter, 0, 0,
                                          active));
        return static_cast<EvtDial *>(server.FindEvent(kDialog));
    }
    // One group, lines 10 * id and 10 * id + 1.
    bool Add(CEventServer &server, int32_t type, int32_t id, bool active = true, int32_t height = 0) {
        // The closing pair alone means that the group hands over no objects.
        const int32_t close[] = {-1, -1};
        CObjList groups;
        groups.Insert(CTalkGroup::FromList(10 * id, 10 * id + 1, close, 2));
        CSubDialValues v;
        v.Id = id;
        v.Type = type;
        v.Active = active;
        v.Height = height;
        SubDial *entry = MakeSubDial(nullptr, v, groups);
        if (server.AddSubDialog(0, kDialog, kArea, entry))
            return true;
        // A refused entry stays with the caller, which has to free it; an accepted one belongs to
        // the server's dialog and must not be deleted here.
        delete entry;
        return false;
    }
    std::vector<Req> Take(EvtDial &dialog) {
        std::vector<Req> out;
        for (CNamedObject *o = dialog.Requests.GetHead(); o; o = o->next) {
            auto *r = static_cast<CAdvRequest *>(o);
            out.push_back({r->Kind(), r->Arg0, r->Arg1, r->Arg2});
        }
        dialog.Requests.Clear();
        return out;
    }
    // Steps the running entry through to its end.
    void PlayOut(EvtDial &dialog) {
        // One group needs two steps after its start, one for the second line and one to end. The
        // limit of 10 leaves room for a greeting followed by a FIN entry and stops a dialog that
        // never ends.
        for (int i = 0; i < 10 && dialog.StepEntry(nullptr, nullptr, nullptr, true); ++i) {
        }
    }
    std::string WriteSave(CEventServer &server) {
        EXPECT_TRUE(test_support::BeginGameSave(1));
        SaveWriteSection("Adv");
        EXPECT_TRUE(server.Save());
        // The archive is closed before the text is read back, so the whole record has been written
        // by then.
        EXPECT_TRUE(CloseSaveArchive());
        return test_support::GameSaveText(root_, 1);
    }
    bool Load(CEventServer &server) {
        // The record is read only if its object was opened, while the save is closed in both
        // cases.
        CStr className;
        uint32_t id = 0;
        const bool loaded = test_support::OpenGameSaveObject(1, "Adv", false, className, id) && server.Load();
        CloseCurrentSave();
        return loaded;
    }

    test_support::DataRootFolder root_{"tbo_dialogs"};
};

TEST_F(DialEventTest, TheFirstConversationWithoutGreetingStartsTheFirstFinThenOffersTheChoice) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->Gone);
    // The switched-off FIN 2 comes first in the list, yet the choice must pass over it and take 3.
    ASSERT_TRUE(Add(server, kDialFin, 2, false));
    ASSERT_TRUE(Add(server, kDialFin, 3));
    dialog->Status = kDialChoosing;
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Status, kDialEntryRunning);
    EXPECT_EQ(dialog->Mode, kDialFin);
    EXPECT_EQ(dialog->Sub, 3);
    EXPECT_FALSE(dialog->Gone);
    // The line is 30 because Add numbers lines from 10 * id, here 10 * 3.
    EXPECT_EQ(Take(*dialog),
              (std::vector<Req>{{5, 30, static_cast<int32_t>(kPlayerLineColour), 0}, {13, 1, 0, 0}}));
    PlayOut(*dialog);
    EXPECT_EQ(dialog->Status, kDialChoosing);
    EXPECT_FALSE(dialog->FromStand);
    const std::vector<Req> end = Take(*dialog);
    ASSERT_FALSE(end.empty());
    // Only the last request is checked: 15 with 1 comes after everything the ending entry asked
    // for, when the dialog is back at the choice.
    EXPECT_EQ(end.back(), (Req{15, 1, 0, 0}));
}

TEST_F(DialEventTest, AGreetingWithBreakPlaysTheFinAndEndsTheConversation) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    const int32_t close[] = {-1, -1};
    CObjList groups;
    groups.Insert(CTalkGroup::FromList(1, 2, close, 2));
    CSubDialValues v;
    v.Id = 1;
    v.Type = kDialStand;
    v.Break = true;
    ASSERT_TRUE(server.AddSubDialog(0, kDialog, kArea, MakeSubDial(nullptr, v, groups)));
    ASSERT_TRUE(Add(server, kDialFin, 3));
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Mode, kDialStand);
    // This runs two entries in a row: with Break set, the end of the greeting leads straight into
    // FIN 3, and the conversation ends after that without offering a choice.
    PlayOut(*dialog);
    EXPECT_EQ(dialog->Status, kDialIdle);
    EXPECT_TRUE(dialog->Gone);
    EXPECT_FALSE(dialog->FindEntry(kDialStand, 1)->IsActive());
    int32_t count = 0;
    // Code 3 reads the count of a FIN entry, which shows that FIN 3 was really played, once.
    EXPECT_TRUE(dialog->Query(3, 3, count));
    EXPECT_EQ(count, 1);
}

TEST_F(DialEventTest, LeavingWhileChoosingMakesTheNextConversationTakeRetour) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialFin, 3));
    ASSERT_TRUE(Add(server, kDialRetour, 4));
    // FIN 3 is played first so that the dialog reaches the choice by itself; its requests are then
    // dropped to leave just those of the departure.
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    PlayOut(*dialog);
    ASSERT_EQ(dialog->Status, kDialChoosing);
    Take(*dialog);
    // Without a world the trigger never holds: the player has gone.
    dialog->Step(nullptr, nullptr, nullptr, false, false, {});
    EXPECT_TRUE(dialog->Gone);
    EXPECT_EQ(dialog->Status, kDialTurningBack);
    const std::vector<Req> left = Take(*dialog);
    // Both requests are searched for rather than compared by position, so other requests around
    // them do not matter. The second one names the character and the dialog.
    EXPECT_NE(std::find(left.begin(), left.end(), Req{14, 0, kCharacter, 0}), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), Req{16, 1, kCharacter, kDialog}), left.end());
    // Operation 39 reports that the character has finished turning, which sets FaceDone.
    ASSERT_TRUE(dialog->ApplyOp(39, 0, 0));
    EXPECT_TRUE(dialog->FaceDone);
    // Writing the status skips the approach. Since Gone is set, the choice must now prefer RETOUR
    // 4 to the FIN entry that is also active.
    dialog->Status = kDialChoosing;
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Mode, kDialRetour);
    EXPECT_EQ(dialog->Sub, 4);
}

TEST_F(DialEventTest, AClueStartsItsSubjectEvenSwitchedOffAnObjectNeedsAnActiveEntry) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialSujet, kClue, false));
    ASSERT_TRUE(Add(server, kDialGive, 9, false));
    dialog->Status = kDialChoosing;
    // The refusal leaves the status at kDialChoosing, so the same dialog can be offered the clue
    // right after.
    EXPECT_FALSE(dialog->ChooseByItem(9, dialog->ObjectsInventory));
    EXPECT_EQ(dialog->Status, kDialChoosing);
    // The inventory passed in decides which kind is looked up: the clues lead to a SUJET entry,
    // the objects to a GIVE. The SUJET entry was added switched off and starts all the same.
    ASSERT_TRUE(dialog->ChooseByItem(kClue, dialog->CluesInventory));
    EXPECT_EQ(dialog->Mode, kDialSujet);
    EXPECT_EQ(dialog->Sub, kClue);
}

TEST_F(DialEventTest, AChoiceWithNothingToStartIsRefusedAndTheDialogKeepsWaiting) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialFin, 3, false));
    dialog->Status = kDialChoosing;
    EXPECT_FALSE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Status, kDialChoosing);
    // A test result whose entry is missing is refused too.
    dialog->Once = true;
    dialog->TestRet = 77;
    EXPECT_FALSE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Status, kDialChoosing);
    // Neither refusal may leave a request behind, or the engine would act on an entry that never
    // started.
    EXPECT_TRUE(Take(*dialog).empty());
}

TEST_F(DialEventTest, AGiveWithoutItsAnimationHeightIsRefused) {
    CEventServer server(nullptr);
    Register(server);
    // Heights 4 and -1 lie just outside the accepted range, while 3 is accepted below and 0 is
    // what Add passes by default. A refused entry leaves nothing behind, so id 9 can be tried
    // again.
    EXPECT_FALSE(Add(server, kDialGive, 9, true, 4));
    EXPECT_FALSE(Add(server, kDialGive, 9, true, -1));
    EXPECT_TRUE(Add(server, kDialGive, 9, true, 3));
    // Another dialog id or area: no dialog takes it.
    CSubDialValues v;
    CObjList none;
    SubDial *entry = MakeSubDial(nullptr, v, none);
    EXPECT_FALSE(server.AddSubDialog(0, kDialog + 1, kArea, entry));
    // No dialog took the entry, so it is still owned here.
    delete entry;
}

TEST_F(DialEventTest, OperationsAndQueries) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialAction, 8));
    ASSERT_TRUE(Add(server, kDialRetAobN, 13));
    ASSERT_TRUE(Add(server, kDialSujet, kClue));
    int32_t out = 0;
    // Unknown dialog, unknown entry.
    EXPECT_FALSE(server.ApplyDialogOp(kDialog + 1, kArea, 1, 8, 1));
    EXPECT_FALSE(server.ApplyDialogOp(kDialog, kArea, 9, 99, 0));
    EXPECT_FALSE(server.QueryDialog(kDialog, kArea, 7, 99, out));
    // 25 to 28 answer true and change nothing.
    for (int32_t code = 25; code <= 28; ++code) {
        EXPECT_TRUE(dialog->ApplyOp(code, 13, 0)) << code;
        EXPECT_TRUE(dialog->FindEntry(kDialRetAobN, 13)->IsActive()) << code;
    }
    ASSERT_TRUE(server.ApplyDialogOp(kDialog, kArea, 1, 8, 1));
    // Starting from -1 proves that the query really wrote the 0.
    out = -1;
    EXPECT_TRUE(dialog->Query(15, 8, out));
    EXPECT_EQ(out, 0);
    // Operation 3 with 0 switches the subject off. Operation 15 below switches it on again even
    // though its last argument is 0.
    ASSERT_TRUE(server.ApplyDialogOpAnyArea(kDialog, 3, kClue, 0));
    EXPECT_FALSE(dialog->FindEntry(kDialSujet, kClue)->IsActive());
    ASSERT_TRUE(dialog->ApplyOp(15, kClue, 0));
    EXPECT_TRUE(dialog->FindEntry(kDialSujet, kClue)->IsActive());
    // Operation 34 takes the kind first and the entry id second, unlike the operations above,
    // where the id comes first.
    ASSERT_TRUE(dialog->ApplyOp(34, kDialAction, 8));
    EXPECT_FALSE(dialog->FindEntry(kDialAction, 8)->Optc);
    EXPECT_FALSE(dialog->ApplyOp(36, 14, 8));
    // 16: whether the list named by out holds the id; 17: false, the character in out.
    out = kDialRetAobN;
    EXPECT_TRUE(server.QueryDialogAnyArea(kDialog, 16, 13, out));
    out = kDialAction;
    EXPECT_FALSE(dialog->Query(16, 13, out));
    out = 0;
    // The false result of code 17 is no failure here, as out still receives the character's id.
    EXPECT_FALSE(dialog->Query(17, 0, out));
    EXPECT_EQ(out, kCharacter);
    // Query 7 (ACTION): not chosen yet.
    EXPECT_FALSE(dialog->Query(7, 8, out));
    // out held 600 from the query before, so the 0 was written by this one.
    EXPECT_EQ(out, 0);
}

TEST_F(DialEventTest, TheRecordPadsItsKeysAndNestsItsEntries) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialAction, 8));
    ASSERT_TRUE(Add(server, kDialActObj, 11));
    dialog->Mode = 8;
    dialog->Sub = 8;
    dialog->TestRet = 44;
    dialog->TestRetOk = true;
    const std::string text = WriteSave(server);
    // Keys in the dialog's and the entries' own records are padded to seven characters, as in
    // "Mode   " and "Gone   ", but the Class key of the nested kind record is not. TestRet and
    // TestRetOk share one line, and every line ends in CR LF.
    for (const char *line :
         {"Class  \t\t\"EvtDial\"\r\n", "Mode   \t\t8\r\n", "Sub    \t\t8\r\n", "TestRet\t\t44 true\r\n",
          "Gone   \t\ttrue\r\n", "Once   \t\tfalse\r\n", "Class  \t\t\"SubDial\"\r\n", "OptComb\t\tfalse\r\n",
          "Class\t\t\"SDAction\"\r\n", "Class\t\t\"SDActObj\"\r\n", "ActDone\t\tfalse\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

struct RestoreCase {
    int32_t saved;
    bool active;
    int32_t restored;
};

TEST_F(DialEventTest, ARunningConversationRestartsFromTheApproachOrIdle) {
    // A conversation saved in status 3 or 1 while active comes back as 2, so it does not resume in
    // the middle of an entry. Saved inactive, 3 and 4 come back as 0, and a status of 0 stays 0.
    const RestoreCase cases[] = {{3, true, 2}, {3, false, 0}, {1, true, 2}, {4, false, 0}, {0, true, 0}};
    for (const RestoreCase &c : cases) {
        CEventServer saved(nullptr);
        EvtDial *dialog = Register(saved, c.active);
        ASSERT_TRUE(Add(saved, kDialAction, 8));
        ASSERT_TRUE(Add(saved, kDialFin, 3));
        dialog->Status = c.saved;
        dialog->Once = true;
        dialog->Gone = false;
        dialog->Action = 8;
        // Operation 1 sets ActDone on ACTION 8 and operation 14 with 0 switches FIN 3 off; both
        // have to survive the save.
        ASSERT_TRUE(dialog->ApplyOp(1, 8, 1));
        ASSERT_TRUE(dialog->ApplyOp(14, 3, 0));
        dialog->FindEntry(kDialFin, 3)->Count = 2;
        WriteSave(saved);

        CEventServer loaded(nullptr);
        // The dialog is registered as active in each case, so a restored 0 for an inactive one can
        // come only from the record. The same entries are added before Load so that their saved
        // values have somewhere to go.
        EvtDial *back = Register(loaded, true);
        ASSERT_TRUE(Add(loaded, kDialAction, 8));
        ASSERT_TRUE(Add(loaded, kDialFin, 3));
        ASSERT_TRUE(Load(loaded)) << c.saved;
        EXPECT_EQ(back->Status, c.restored) << c.saved << c.active;
        EXPECT_TRUE(back->Once);
        EXPECT_FALSE(back->Gone);
        EXPECT_EQ(back->Action, 8);
        EXPECT_TRUE(static_cast<SubDialAction *>(back->FindEntry(kDialAction, 8))->ActDone);
        EXPECT_FALSE(back->FindEntry(kDialFin, 3)->IsActive());
        EXPECT_EQ(back->FindEntry(kDialFin, 3)->Count, 2u);
    }
}

TEST_F(DialEventTest, ASubjectWithATestWaitsForTheResultThenItsFollowUpPlays) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    const int32_t close[] = {-1, -1};
    CObjList groups;
    groups.Insert(CTalkGroup::FromList(1, 2, close, 2));
    CSubDialValues v;
    v.Id = kClue;
    v.Type = kDialSujet;
    v.TestLine = 900;
    ASSERT_TRUE(server.AddSubDialog(0, kDialog, kArea, MakeSubDial(nullptr, v, groups)));
    ASSERT_TRUE(Add(server, kDialRetTcP, kClue));
    ASSERT_TRUE(Add(server, kDialRetTcN, kClue));
    // With Once set, the dialog no longer counts as having its first conversation.
    dialog->Once = true;
    ASSERT_TRUE(dialog->ChooseByItem(kClue, dialog->CluesInventory));
    PlayOut(*dialog);
    const std::vector<Req> end = Take(*dialog);
    // The request names the dialog, the subject and the test line, and Test keeps the subject's id
    // until the result arrives.
    EXPECT_NE(std::find(end.begin(), end.end(), Req{8, kDialog, kClue, 900}), end.end());
    EXPECT_EQ(dialog->Test, kClue);
    // Operation 6 delivers the result. A 1 selects the RetTcP entry with the subject's id; the
    // result also ends the waiting and returns the dialog to idle.
    ASSERT_TRUE(dialog->ApplyOp(6, 1, 0));
    EXPECT_EQ(dialog->Test, N);
    EXPECT_EQ(dialog->Status, kDialIdle);
    dialog->Status = kDialChoosing;
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    EXPECT_EQ(dialog->Mode, kDialRetTcP);
    PlayOut(*dialog);
    // Playing the follow-up uses the result up, so it is not played again at the next choice.
    EXPECT_EQ(dialog->TestRet, N);
}

TEST_F(DialEventTest, SwitchingOffDuringAnEntryFinishesItOnTheNextStep) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialStand, 1));
    ASSERT_TRUE(dialog->ChooseNext(nullptr));
    dialog->SetActive(false);
    // Switching off is only noted while an entry runs. The dialog stays active until the next
    // Step, so the entry can be finished properly first.
    EXPECT_TRUE(dialog->IsActive());
    EXPECT_TRUE(dialog->DeferredOff);
    EXPECT_EQ(dialog->Step(nullptr, nullptr, nullptr, false, true, {}), 0);
    EXPECT_FALSE(dialog->IsActive());
    EXPECT_EQ(dialog->Status, kDialIdle);
    EXPECT_TRUE(dialog->Gone);
    int32_t count = 0;
    EXPECT_TRUE(dialog->Query(1, 1, count));
    // The cut-short greeting still counts as played, although its lines were not said to the end.
    EXPECT_EQ(count, 1);
}

TEST_F(DialEventTest, AForcedConversationPlaysItsEntryAndEnds) {
    CEventServer server(nullptr);
    EvtDial *dialog = Register(server);
    ASSERT_TRUE(Add(server, kDialRetour, 3, false));
    ASSERT_TRUE(Add(server, kDialRetour, 4));
    // The first call packs the kind into the upper 16 bits and the entry id into the lower ones.
    // Entry 3 plays although it was added switched off, and the other RETOUR entry is switched
    // off.
    EXPECT_EQ(dialog->ForcedUpdate(nullptr, nullptr, nullptr, 0.1f, (kDialRetour << 16) | 3, false),
              kEventBusy);
    EXPECT_EQ(dialog->Sub, 3);
    EXPECT_FALSE(dialog->FindEntry(kDialRetour, 4)->IsActive());
    // Later calls pass 0 because the entry is already chosen. The result is a set of flags, so the
    // end is tested with a mask.
    int32_t result = 0;
    for (int i = 0; i < 10 && !(result & kEventForcedDone); ++i)
        result = dialog->ForcedUpdate(nullptr, nullptr, nullptr, 0.1f, 0, true);
    EXPECT_EQ(dialog->Status, kDialForcedOver);
    // Once over, a further call starts nothing and answers only kEventForcedDone.
    EXPECT_EQ(dialog->ForcedUpdate(nullptr, nullptr, nullptr, 0.1f, 0, true), kEventForcedDone);
    // Nothing to play: over at once.
    CEventServer empty(nullptr);
    EvtDial *none = Register(empty);
    none->ForcedUpdate(nullptr, nullptr, nullptr, 0.1f, (kDialSujet << 16) | 7, false);
    EXPECT_EQ(none->Status, kDialForcedOver);
}

} // namespace
