/*
 * Checks how the front end passes the listener's rolloff and placement to a 3D sound device. The
 * calls are refused until a 3D driver is open. Their last argument commits at once when true; when
 * false, the change waits in the manager until CommitSound3D. Positions and directions change the
 * sign of y on their way to the device.
 */
#include "geometry/quaternion.h"
#include "media/sound_front.h"
#include "sound_fixture.h"

#include <cmath>

namespace {

using soundtest::SoundFixture;

using SoundListener = SoundFixture;

void ExpectVector(const host::SoundVector &v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST_F(SoundListener, WithoutA3DDriverEveryListenerCallIsRefused) {
    CFrame3D frame;
    EXPECT_FALSE(SetSoundRolloff(-1.0f, true));
    EXPECT_FALSE(SetSoundListenerFrame(frame, true));
    EXPECT_FALSE(CommitSound3D());
    OpenDriver(false);
    EXPECT_FALSE(SetSoundRolloff(-1.0f, true));
    EXPECT_FALSE(SetSoundListenerFrame(frame, true));
    EXPECT_FALSE(CommitSound3D());
}

TEST_F(SoundListener, MinusOneStandsForTheDefaultRolloff) {
    SoundDefaultRolloff = 2.5f;
    OpenDriver(true);
    // A value other than the default goes in first, so the 2.5 read below can come just from the
    // -1 call.
    EXPECT_TRUE(SetSoundRolloff(4.0f, true));
    EXPECT_EQ(Device()->Listener().rolloffFactor, 4.0f);
    EXPECT_TRUE(SetSoundRolloff(-1.0f, true));
    EXPECT_EQ(Device()->Listener().rolloffFactor, 2.5f);
}

TEST_F(SoundListener, AnUncommittedRolloffWaitsForTheCommit) {
    OpenDriver(true);
    EXPECT_TRUE(SetSoundRolloff(10.0f, false));
    EXPECT_EQ(Device()->Listener().rolloffFactor, 1.0f);
    EXPECT_TRUE(CommitSound3D());
    EXPECT_EQ(Device()->Listener().rolloffFactor, 10.0f);
}

TEST_F(SoundListener, AFrameAtTheOriginFacesZWithMinusYOnTop) {
    OpenDriver(true);
    CFrame3D frame;
    ASSERT_TRUE(SetSoundListenerFrame(frame, true));
    const host::SoundListenerParams listener = Device()->Listener();
    ExpectVector(listener.position, 0.0f, 0.0f, 0.0f);
    // The engine's top (0, -1, 0) is the device's (0, 1, 0).
    ExpectVector(listener.front, 0.0f, 0.0f, 1.0f);
    ExpectVector(listener.top, 0.0f, 1.0f, 0.0f);
}

TEST_F(SoundListener, TheListenerTakesTheFramesWorldPlacement) {
    OpenDriver(true);
    CFrame3D parent;
    parent.SetPosition(CFrame3D::WorldFrame(), Vec3(1.0f, 0.0f, 0.0f));
    CFrame3D frame;
    frame.SetParent(&parent, 0);
    frame.SetPosition(&parent, Vec3(0.0f, 2.0f, 3.0f));
    frame.SetOrientation(&parent, Quaternion::FromAxisAngle(Vec3(0.0f, 1.0f, 0.0f), float(M_PI / 2)));
    const uint32_t commits = Device()->CommitCount();
    ASSERT_TRUE(SetSoundListenerFrame(frame, false));
    EXPECT_EQ(Device()->CommitCount(), commits) << "waits for the commit";
    // Read from the manager, because the uncommitted values have not reached the device.
    const host::SoundListenerParams listener = TheSoundManager->Listener().params;
    // The parent's (1, 0, 0) plus the local (0, 2, 3) is (1, 2, 3) in the world, and y changes
    // sign: (1, -2, 3). The quarter turn about y takes the front from z to x and leaves the top
    // alone.
    ExpectVector(listener.position, 1.0f, -2.0f, 3.0f);
    ExpectVector(listener.front, 1.0f, 0.0f, 0.0f);
    ExpectVector(listener.top, 0.0f, 1.0f, 0.0f);
}

TEST_F(SoundListener, StreamsAreNotUpdatedWhileStreamingIsOff) {
    OpenDriver(true);
    EXPECT_FALSE(UpdateSoundStreams());
}

} // namespace
