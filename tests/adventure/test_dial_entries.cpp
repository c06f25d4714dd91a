// Dialog entries: the requests each step makes, kind by kind, and the ending rules; without a world,
// so only the entries' own request lists are seen.
#include "adventure/dialogs/sub_dial.h"

#include "request_trace.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

// Drives single dialog entries by hand and compares the requests they leave behind with the
// expected ones. Entry builds an entry of the wanted kind over the same two talk groups, Start and
// Step move it on one line at a time, and Take turns its request list into plain Req values and
// empties it, so a comparison sees just what was added since the one before. The parameterised
// suites run one scenario over several kinds, and the last tests cover missing groups, malformed
// group lists and Reset.
constexpr int32_t N = kAdvNone;
constexpr int32_t P = static_cast<int32_t>(kPlayerLineColour);
constexpr int32_t C = static_cast<int32_t>(kNpcLineColour);
constexpr int32_t kFight = 70;
constexpr int32_t kAttack = 71;
constexpr int32_t kCard = 72;
constexpr int32_t kJournal = 73;

using advtest::Req;

// Requests come out in list order, head first, so comparing with a vector also pins the order in
// which the entry asked for things.
std::vector<Req> Take(SubDial &entry) {
    std::vector<Req> out;
    for (CNamedObject *o = entry.Requests.GetHead(); o; o = o->next) {
        auto *r = static_cast<CAdvRequest *>(o);
        out.push_back({r->Kind(), r->Arg0, r->Arg1, r->Arg2});
    }
    entry.Requests.Clear();
    return out;
}

// Two groups: lines 101/102 with objects 7 (inventory 0) and 8 (inventory 1), then 201/202.
void TwoGroups(CObjList &groups) {
    // Object and inventory numbers alternate and a pair of -1 closes the list. The last argument
    // of FromList counts array elements, so two objects plus the closing pair make 6.
    const int32_t first[] = {7, 0, 8, 1, -1, -1};
    const int32_t second[] = {-1, -1};
    groups.Insert(CTalkGroup::FromList(101, 102, first, 6));
    groups.Insert(CTalkGroup::FromList(201, 202, second, 2));
}

std::unique_ptr<SubDial> Entry(CSubDialValues v) {
    CObjList groups;
    TwoGroups(groups);
    // An id left at kAdvNone becomes 5; tests that check the id, such as 44 or 0x12345, set their
    // own.
    if (v.Id == N)
        v.Id = 5;
    // A use entry takes an extra CUseDialValues, so it is constructed directly instead of through
    // MakeSubDial.
    if (v.Type == kDialUse)
        return std::make_unique<SubDialUse>(nullptr, v, CUseDialValues{}, groups);
    return std::unique_ptr<SubDial>(MakeSubDial(nullptr, v, groups));
}

const std::vector<Req> kStartTrace = {{5, 101, P, 0}, {13, 1, 0, 0}};
const std::vector<Req> kSecondGroup = {{1, 7, 0, 0}, {1, 8, 1, 0}, {5, 201, P, 0}};

TEST(DialEntry, TwoGroupsSayTheirLinesAndHandOverTheirObjects) {
    CSubDialValues v;
    v.Type = kDialStand;
    v.Fight = kFight;
    v.Attack = kAttack;
    v.DocCard = kCard;
    v.Journal = kJournal;
    auto entry = Entry(v);
    ASSERT_TRUE(entry->Start(-1));
    EXPECT_EQ(Take(*entry), kStartTrace);
    EXPECT_TRUE(entry->Step(-1, true));
    EXPECT_EQ(Take(*entry), (std::vector<Req>{{5, 102, C, 0}}));
    EXPECT_TRUE(entry->Step(-1, true));
    EXPECT_EQ(Take(*entry), kSecondGroup);
    // The last group's answer offers the fight.
    EXPECT_TRUE(entry->Step(-1, true));
    EXPECT_EQ(Take(*entry), (std::vector<Req>{{5, 202, C, 0}, {10, kFight, 1, 0}}));
    // Without continue nothing is asked for and the lines are dropped.
    EXPECT_TRUE(entry->Step(-1, false));
    EXPECT_TRUE(Take(*entry).empty());
    EXPECT_EQ(entry->NpcLine, N);
    EXPECT_FALSE(entry->Step(-1, true));
    // The journal comes first, the fight request goes from 1 back to 0, and the card is asked for
    // twice, before and after the fight and attack requests. Line kAdvNone then clears the text
    // before 13 returns to 0.
    EXPECT_EQ(Take(*entry), (std::vector<Req>{{6, kJournal, 0, 0},
                                              {7, kCard, 0, 0},
                                              {10, kFight, 0, 0},
                                              {11, kAttack, 1, 0},
                                              {7, kCard, 0, 0},
                                              {5, N, 0, 0},
                                              {13, 0, 0, 0}}));
    EXPECT_EQ(entry->Status, kSubDone);
    EXPECT_TRUE(entry->IsChosen());
    EXPECT_EQ(entry->Count, 1u);
    EXPECT_TRUE(entry->AttackStarted);
}

// Every kind's journal record names the dialog, the entry and the character, and gives the
// character the state "pause" for a replay of the scene.
class DialEntryJournal : public ::testing::TestWithParam<int32_t> {};

TEST_P(DialEntryJournal, TheRecordNamesTheDialogTheEntryTheCharacterAndItsState) {
    CSubDialValues v;
    v.Id = 0x12345;
    v.Type = GetParam();
    v.Journal = kJournal;
    auto entry = Entry(v);
    entry->Attach(nullptr, 1, 600, 40);
    ASSERT_TRUE(entry->Start(-1));
    for (int step = 0; step < 8; ++step) {
        // The list is not emptied between steps, so each scan starts at the oldest request. The 3
        // given to Step is the player id expected in the record.
        entry->Step(3, true);
        for (CNamedObject *o = entry->Requests.GetHead(); o; o = o->next) {
            auto *r = static_cast<CAdvRequest *>(o);
            if (r->Kind() != ReqJournalEntry)
                continue;
            ASSERT_NE(r->Record, nullptr);
            EXPECT_EQ(r->Record->id, 40);
            // The kind fills the upper half of the key and only the low 16 bits of the id are
            // kept: 0x12345 gives 0x2345, so its bit 16 cannot alter the kind.
            EXPECT_EQ(r->Record->key, (GetParam() << 16) | 0x2345);
            EXPECT_EQ(r->Record->playerId, 3);
            EXPECT_EQ(r->Record->characterId, 600);
            EXPECT_STREQ(r->Record->characterName.Text(), "pause");
            return;
        }
    }
    ADD_FAILURE() << "no journal request";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DialEntryJournal, ::testing::Values(kDialStand, kDialFin, kDialGive, kDialUse),
                         [](const auto &info) {
                             switch (info.param) {
                             case kDialStand:
                                 return std::string("Stand");
                             case kDialFin:
                                 return std::string("Fin");
                             case kDialGive:
                                 return std::string("Give");
                             default:
                                 return std::string("Use");
                             }
                         });

// How each kind ends after the two groups were said (the give's animation already over).
struct EndCase {
    int32_t type;
    int32_t cards;     // kind-7 requests at the end
    bool restartable;  // Start answers true again once ended
    bool offerWithout; // the FIGHT offer is made with OPTC cleared
};

class DialEntryEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(DialEntryEnd, CardsOfferAndRestart) {
    const EndCase c = GetParam();
    CSubDialValues v;
    v.Type = c.type;
    v.DocCard = kCard;
    v.Fight = kFight;
    auto entry = Entry(v);
    entry->Optc = false;
    ASSERT_TRUE(entry->Start(-1));
    // Reported before any step, the end of the animation is already known when a give runs out of
    // lines, so the loop below is not held up in kSubWaitAnim.
    entry->OnAnimEnd(entry->id);
    std::vector<Req> all;
    bool goesOn = true;
    for (int i = 0; i < 4 && goesOn; ++i) {
        goesOn = entry->Step(-1, true);
        for (const Req &r : Take(*entry))
            all.push_back(r);
    }
    ASSERT_FALSE(goesOn);
    int cards = 0;
    bool offered = false;
    for (const Req &r : all) {
        cards += r.kind == ReqDocCard;
        // A fight request with 0 in b withdraws the offer, so only a 1 counts.
        offered = offered || (r.kind == ReqOfferFight && r.b == 1);
    }
    EXPECT_EQ(cards, c.cards);
    EXPECT_EQ(offered, c.offerWithout);
    EXPECT_TRUE(entry->IsChosen());
    EXPECT_EQ(entry->Start(-1), c.restartable);
}

// Give and use stand apart: one card request instead of two, and a fight offer even with Optc
// cleared. Retour, Fin, RetActN and RetAobN can start again after their end; the other kinds
// listed stay done.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DialEntryEnd,
    ::testing::Values(EndCase{kDialStand, 2, false, false}, EndCase{kDialRetour, 2, true, false},
                      EndCase{kDialFin, 2, true, false}, EndCase{kDialRetActN, 2, true, false},
                      EndCase{kDialRetAobN, 2, true, false}, EndCase{kDialSujet, 2, false, false},
                      EndCase{kDialAction, 2, false, false}, EndCase{kDialGive, 1, false, true},
                      EndCase{kDialUse, 1, false, true}));

TEST(DialEntry, ASubjectMarksItsClueAndKeepsItsTest) {
    CSubDialValues v;
    v.Id = 44;
    v.Type = kDialSujet;
    v.TestLine = 900;
    auto entry = Entry(v);
    ASSERT_TRUE(entry->Start(-1));
    std::vector<Req> start = kStartTrace;
    // The clue request, carrying the entry's id 44, goes ahead of the first line.
    start.insert(start.begin(), {3, 44, 1, 1});
    EXPECT_EQ(Take(*entry), start);
    while (entry->Step(-1, true)) {
    }
    EXPECT_TRUE(entry->Test);
}

TEST(DialEntry, AGiveEndsOnlyOnceItsAnimationIsOver) {
    CSubDialValues v;
    v.Id = 12;
    v.Type = kDialGive;
    v.Height = 2;
    auto entry = Entry(v);
    ASSERT_TRUE(entry->Start(-1));
    std::vector<Req> start = kStartTrace;
    // The animation request carries the entry's id, the same 12 that OnAnimEnd is given below.
    start.push_back({2, 12, 0, 0});
    EXPECT_EQ(Take(*entry), start);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(entry->Step(-1, true));
    // The three steps before said the remaining lines, so this one has nothing left to say and
    // goes to kSubWaitAnim, where further steps keep it.
    EXPECT_TRUE(entry->Step(-1, true));
    EXPECT_EQ(entry->Status, kSubWaitAnim);
    EXPECT_TRUE(entry->Step(-1, true));
    EXPECT_EQ(entry->Status, kSubWaitAnim);
    entry->OnAnimEnd(12);
    // Continue is false here: once the animation is over, the entry finishes without another key
    // press.
    EXPECT_FALSE(entry->Step(-1, false));
    EXPECT_EQ(entry->Status, kSubDone);
    EXPECT_EQ(entry->Count, 1u);
}

TEST(DialEntry, AnEntryWithoutGroupsCannotStart) {
    CObjList none;
    CSubDialValues v;
    v.Id = 3;
    v.Type = kDialFin;
    std::unique_ptr<SubDial> entry(MakeSubDial(nullptr, v, none));
    EXPECT_FALSE(entry->Start(-1));
    EXPECT_TRUE(Take(*entry).empty());
    EXPECT_EQ(entry->Status, kSubReady);
}

TEST(DialEntry, AGroupListWithoutItsClosingPairIsRefused) {
    const int32_t open[] = {7, 0, 8, 1};
    EXPECT_EQ(CTalkGroup::FromList(1, 2, open, 4), nullptr);
    // A count of 3 cuts the second pair in half, which is refused as well.
    EXPECT_EQ(CTalkGroup::FromList(1, 2, open, 3), nullptr);
    // Values behind the closing pair do not make the list invalid.
    const int32_t closed[] = {7, 0, -1, -1, 9, 9};
    std::unique_ptr<CTalkGroup> group(CTalkGroup::FromList(1, 2, closed, 6));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->key, 1);
}

TEST(DialEntry, ResetReadiesADoneEntryAndKeepsItsHistory) {
    CSubDialValues v;
    v.Type = kDialStand;
    auto entry = Entry(v);
    entry->Reset();
    EXPECT_EQ(entry->Status, kSubReady);
    entry->Att = false;
    entry->Finish();
    EXPECT_EQ(entry->Count, 1u);
    // Finishing an entry that is already done does not count it a second time.
    entry->Finish();
    EXPECT_EQ(entry->Count, 1u);
    EXPECT_FALSE(entry->Start(-1));
    entry->Reset();
    EXPECT_TRUE(entry->Att);
    EXPECT_TRUE(entry->Once);
    EXPECT_TRUE(entry->Start(-1));
}

} // namespace
