/*
 * Checks how animation tracks are sampled into a frame and how they are built from stored
 * channels. SampleTrack takes a time and a mask of channels and writes rotation, position and
 * scale into the frame's local values, which the tests read back directly. The fixture gives the
 * frame starting values that no key produces, so an untouched channel can be told from a written
 * one. The later tests pass a stored channel through CAnimTrack::FromChannel and look at which key
 * arrays, scales and notes arrive in the track.
 */
#include "geometry/anim_track.h"
#include "geometry/frame.h"
#include "geometry/model_db.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Quaternion AboutY(float angle) {
    return Quaternion::FromAxisAngle(Vec3(0, 1, 0), angle);
}

// Compares component by component, so a quaternion and its negation count as different although
// they describe the same turn.
void ExpectQuat(const Quaternion &a, const Quaternion &b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
    EXPECT_NEAR(a.w, b.w, 1e-6f);
}

// A frame under a parent that is itself placed, so that "relative to the parent" shows.
class SampleTrackTest : public ::testing::Test {
protected:
    void SetUp() override {
        parent.SetPosition(CFrame3D::WorldFrame(), Vec3(100, 0, 0));
        parent.SetOrientation(CFrame3D::WorldFrame(), AboutY(1.0f));
        frame.SetParent(&parent, 0);
        // Set relative to the parent, so these become the local values -1 and 3 that the tests
        // expect to find again when a channel is left alone.
        frame.SetPosition(&parent, Vec3(-1, -1, -1));
        frame.SetScale(&parent, 3.0f);
    }
    CFrame3D parent;
    CFrame3D frame;
};

// The turn grows from 0 to 1 radian over times 0 to 10, so time 5 must give half a radian.
CAnimTrack RotationTrack() {
    CAnimTrack track;
    track.rotationKeys = {{0.0f, AboutY(0.0f)}, {10.0f, AboutY(1.0f)}};
    return track;
}

TEST_F(SampleTrackTest, RotationHoldsTheEndKeysOutsideAndSlerpsBetween) {
    CAnimTrack track = RotationTrack();
    for (float t : {-5.0f, 0.0f}) {
        SampleTrack(track, t, frame, kSampleRotation);
        ExpectQuat(frame.localOrientation, AboutY(0.0f));
    }
    for (float t : {10.0f, 20.0f}) {
        SampleTrack(track, t, frame, kSampleRotation);
        ExpectQuat(frame.localOrientation, AboutY(1.0f));
    }
    SampleTrack(track, 5.0f, frame, kSampleRotation);
    Quaternion half;
    Quaternion::Slerp(half, AboutY(0.0f), AboutY(1.0f), 0.5f);
    ExpectQuat(frame.localOrientation, half);
    ExpectQuat(frame.localOrientation, AboutY(0.5f));
}

// At time 4 the first of the two equal keys wins, giving x = 1. Time 6 is halfway from the second
// key at 4 to the key at 8, so (2, 0, 0) and (4, 8, 0) blend to (3, 4, 0).
TEST_F(SampleTrackTest, EqualKeyTimesGiveTheFirstAtThatTimeAndBlendFromTheSecond) {
    CAnimTrack track;
    track.positionKeys = {{4.0f, Vec3(1, 0, 0)}, {4.0f, Vec3(2, 0, 0)}, {8.0f, Vec3(4, 8, 0)}};
    SampleTrack(track, 4.0f, frame, kSamplePosition);
    EXPECT_EQ(frame.localPosition.x, 1.0f);
    SampleTrack(track, 6.0f, frame, kSamplePosition);
    EXPECT_EQ(frame.localPosition.x, 3.0f);
    EXPECT_EQ(frame.localPosition.y, 4.0f);
}

// Mask 7 selects all three channels but the track has only rotation keys, so scale and position
// must keep the fixture's 3 and -1.
TEST_F(SampleTrackTest, ChannelWithoutKeysKeepsTheFramesValue) {
    CAnimTrack track = RotationTrack();
    SampleTrack(track, 5.0f, frame, 7);
    EXPECT_EQ(frame.localScale, 3.0f);
    EXPECT_EQ(frame.localPosition.x, -1.0f);
}

// Halfway between 1 and -1 the scale would be 0, which is replaced by 1. At time 1.5 it is -0.5,
// which is kept: only zero is replaced, not negative values.
TEST_F(SampleTrackTest, ScaleInterpolatedToZeroBecomesOne) {
    CAnimTrack track;
    track.scaleKeys = {{0.0f, 1.0f}, {2.0f, -1.0f}};
    SampleTrack(track, 1.0f, frame, kSampleScale);
    EXPECT_EQ(frame.localScale, 1.0f);
    SampleTrack(track, 1.5f, frame, kSampleScale);
    EXPECT_EQ(frame.localScale, -0.5f);
}

struct ChannelCase {
    uint32_t channels;
    bool rotation, position, scale;
};

class SampleChannels : public SampleTrackTest, public ::testing::WithParamInterface<ChannelCase> {};

// Time 10 lies on the last rotation key and past the single position and scale keys, so each
// selected channel takes its last key's value.
TEST_P(SampleChannels, OnlyTheSelectedChannelsChangeAndNoneMeansAll) {
    const ChannelCase c = GetParam();
    CAnimTrack track = RotationTrack();
    track.positionKeys = {{0.0f, Vec3(5, 6, 7)}};
    track.scaleKeys = {{0.0f, 2.0f}};
    SampleTrack(track, 10.0f, frame, c.channels);
    EXPECT_EQ(frame.localOrientation.y != 0.0f, c.rotation);
    EXPECT_EQ(frame.localPosition.x == 5.0f, c.position);
    EXPECT_EQ(frame.localScale == 2.0f, c.scale);
}

// Bits 1, 2 and 4 select rotation, position and scale. A mask with none of them, such as 0 or 8,
// means all three; once one of them is set, other bits are ignored, so 9 acts like 1.
INSTANTIATE_TEST_SUITE_P(
    Bits, SampleChannels,
    ::testing::Values(ChannelCase{0, true, true, true}, ChannelCase{7, true, true, true},
                      ChannelCase{31, true, true, true}, ChannelCase{1, true, false, false},
                      ChannelCase{2, false, true, false}, ChannelCase{4, false, false, true},
                      ChannelCase{8, true, true, true}, ChannelCase{9, true, false, false}));

// UpdateWorld first makes the child's cached values current, so the 0 read after sampling shows
// that the sampled frame marked its child too. The frame then sits at its parent's origin, which
// puts the child at x = 100.
TEST_F(SampleTrackTest, SamplingInvalidatesTheSubtreeSoWorldValuesFollow) {
    CFrame3D child;
    child.SetParent(&frame, 0);
    child.UpdateWorld();
    CAnimTrack track;
    track.positionKeys = {{0.0f, Vec3(0, 0, 0)}};
    SampleTrack(track, 0.0f, frame, kSamplePosition);
    EXPECT_EQ(child.valid, 0);
    Vec3 world;
    child.GetPosition(world, CFrame3D::WorldFrame());
    EXPECT_NEAR(world.x, 100.0f, 1e-4f);
}

// A channel with linear keys only. The scale keys carry 9 in y and z so that a reader taking
// anything but x would show, and the first has x = 0 to reach the zero replacement.
DbAnimTrack StoredTrack() {
    DbAnimTrack stored;
    stored.name = "hip";
    stored.length = 42;
    stored.linearRotKeys = {{0, AboutY(0.3f)}};
    stored.linearPosKeys = {{1, Vec3(1, 2, 3)}};
    stored.linearScaleKeys = {{2, Vec3(0, 9, 9)}, {3, Vec3(2, 9, 9)}};
    return stored;
}

TEST(AnimTrackFromChannel, WithoutTangentKeysTheLinearArraysAreTaken) {
    CAnimTrack track;
    CAnimTrack::FromChannel(StoredTrack(), track);
    EXPECT_EQ(track.name, "hip");
    EXPECT_EQ(track.length, 42u);
    ASSERT_EQ(track.rotationKeys.size(), 1u);
    ASSERT_EQ(track.positionKeys.size(), 1u);
    EXPECT_EQ(track.positionKeys[0].time, 1.0f);
    EXPECT_EQ(track.positionKeys[0].position.z, 3.0f);
    ASSERT_EQ(track.scaleKeys.size(), 2u);
    EXPECT_EQ(track.scaleKeys[0].scale, 1.0f); // a stored 0 becomes 1
    EXPECT_EQ(track.scaleKeys[1].scale, 2.0f); // x only
}

// One tangent rotation key is enough to switch the source of all three arrays: the linear position
// and scale keys of StoredTrack are dropped and not mixed in. The time of -2 shows that key times
// are signed.
TEST(AnimTrackFromChannel, AnyTangentKeyMakesAllThreeArraysComeFromTheTangentKeys) {
    DbAnimTrack stored = StoredTrack();
    DbRotKey rot;
    rot.time = -2;
    rot.value = AboutY(0.7f);
    stored.rotKeys = {rot};
    CAnimTrack track;
    CAnimTrack::FromChannel(stored, track);
    ASSERT_EQ(track.rotationKeys.size(), 1u);
    EXPECT_EQ(track.rotationKeys[0].time, -2.0f);
    ExpectQuat(track.rotationKeys[0].orientation, AboutY(0.7f));
    EXPECT_TRUE(track.positionKeys.empty());
    EXPECT_TRUE(track.scaleKeys.empty());
}

TEST(AnimTrackFromChannel, NotesKeepTimeOrderAndInsertionOrderForEqualTimes) {
    DbAnimTrack stored;
    stored.noteKeys = {{5, "b"}, {1, "a"}, {5, "c"}};
    CAnimTrack track;
    CAnimTrack::FromChannel(stored, track);
    std::vector<std::string> texts;
    for (const auto &[time, text] : track.notes)
        texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));
}

} // namespace
