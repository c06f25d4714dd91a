// Locating the installation and keeping the data roots in step with the data CD.
#include "framework/datafile.h"
#include "install_fixture.h"
#include "media/sound_driver.h"
#include "media/sound_stream.h"
#include "support/sound_support.h"
#include "tools/bf_writer.h"
#include "tools/vdq_writer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using app_test::SettingsWithInstall;

// A test writes the settings, puts a disc in the pseudo drive D: if it needs one, and calls
// LocateInstallation. It then looks at what that left in the globals: InstallFolder, CdFolder, the
// data roots and DataMediumReady. Settings and disc have to be in place before the call, which
// reads both.
class Locate : public app_test::Installation {
protected:
    void SetUp() override {
        Installation::SetUp();
        Language("english", true, true, "[Language]\n");
    }
    // Writes an archive holding one small file. The tests give the disk's and the disc's archives
    // different file names, so a name that is found tells which archive was opened.
    void Archive(const std::string &path, const std::string &file) {
        std::string error;
        ASSERT_TRUE(tools::WriteBfArchive(path, tools::BfTreeFromFiles({{file, "x"}}), error)) << error;
    }
    // Returns a copy of the drive's state at this moment; ask again after a mount or an eject.
    host::Drive DriveD() {
        host::Drive drive;
        EXPECT_TRUE(host::FindDrive('D', drive));
        return drive;
    }
};

TEST_F(Locate, AFlatInstallationUsesItsFolderAndThePseudoCdOverIt) {
    Settings(SettingsWithInstall("Type=flat"));
    ASSERT_TRUE(LocateInstallation());
    EXPECT_EQ(std::string(InstallFolder.Text()), InstallRoot()) << "the folder keeps its letter case";
    EXPECT_EQ(std::string(CdFolder.Text()), InstallRoot());
    // D: is a root of its own here even though CdFolder already names the installation folder; the
    // first mount is what drops it.
    EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot(), "D:\\"}));
    EXPECT_FALSE(DataMediumReady) << "a flat installation mounts when the application is shown";
    EXPECT_EQ(BoxLog(), "");
    host::Drive drive = DriveD();
    EXPECT_EQ(drive.type, host::DriveType::CdRom);
    EXPECT_EQ(drive.label, "");
}

TEST_F(Locate, AnInstallFolderWithoutItsSeparatorStillGetsOneBackslash) {
    // The path now ends in a slash, and InstallFolder must still come out the same as without one.
    host::GetOptions().install = Install() + "/";
    Settings(SettingsWithInstall("Type=flat"));
    ASSERT_TRUE(LocateInstallation());
    EXPECT_EQ(std::string(InstallFolder.Text()), InstallRoot());
}

TEST_F(Locate, ACdInstallationFindsItsDiscByLabelInAnyCaseAndMountsIt) {
    dir_.Put("disc/TBO_CD.BF", "");
    Settings(SettingsWithInstall("Type=CD\nAuto-Eject=0"));
    // The label is in lower case, unlike the other tests' TAMBOATH1, and must match all the same.
    PseudoCd("disc", "tamboath1");
    ASSERT_TRUE(LocateInstallation());
    EXPECT_EQ(std::string(CdFolder.Text()), "D:\\");
    EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot(), "D:\\"}));
    EXPECT_TRUE(DataMediumReady);
    EXPECT_EQ(BoxLog(), "");
}

TEST_F(Locate, AMislabelledDiscIsAskedForAgainUntilCancelled) {
    Settings(SettingsWithInstall("Type=cd"));
    // The per cent sign shows that the catalog's text goes into the box as it is and is not taken
    // for a format.
    InstallCatalog({{102, "Insert disc one (100%)"}});
    PseudoCd("disc", "TAMBOATH2");
    // One OK is queued, so the first box leads to a second check and the second box gets the
    // default answer.
    host::QueueBoxAnswer(host::kBoxOk);
    EXPECT_FALSE(LocateInstallation());
    const std::string box = "[Warning] Insert disc one (100%)\n\nD:\\ = " + dir_.Path() + "/disc\n";
    EXPECT_EQ(BoxLog(), box + box) << "OK checks again; the default answer Cancels";
    EXPECT_FALSE(DataMediumReady);
}

TEST_F(Locate, AVolatileInstallationStartedFromTheCdUsesTheCdAlone) {
    // With the installation set to D:, the settings are read from the disc, so they and the
    // language folder have to be put there.
    dir_.Put("disc/System/TAMBOATH.INI", SettingsWithInstall("Type=VOLATILE\nUseBIF=1"));
    dir_.Put("disc/Locale/english/Catalogs/.keep", "");
    PseudoCd("disc", "TAMBOATH1");
    host::GetOptions().install = "D:\\";
    ASSERT_TRUE(LocateInstallation());
    EXPECT_EQ(std::string(InstallFolder.Text()), "D:\\");
    EXPECT_EQ(std::string(CdFolder.Text()), "D:\\");
    // Installation and CD are the same folder here, and it is listed once.
    EXPECT_EQ(Roots(), (std::vector<std::string>{"D:\\"}));
    EXPECT_EQ(InstallType, kInstallVolatile);
    EXPECT_FALSE(GetBigFileMode()) << "big files wait for the first mount";
    EXPECT_EQ(BoxLog(), "");
}

TEST_F(Locate, AVolatileInstallationOnTheDiskMountsAtOnce) {
    Settings(SettingsWithInstall("Type=volatile\nUseBIF=1\nAuto-Eject=0"));
    Archive(Install() + "/TBO_DD.BF", "a.txt");
    Archive(Install() + "/TBO_CD.BF", "b.txt"); // the pseudo CD is the installation folder
    ASSERT_TRUE(LocateInstallation());
    // Unlike a volatile start from the CD or a flat installation, this one mounts within
    // LocateInstallation, so big files are on when it returns.
    EXPECT_TRUE(DataMediumReady);
    EXPECT_TRUE(GetBigFileMode());
    EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot(), "D:\\"}))
        << "mounted before the CD folder became the installation";
    EXPECT_EQ(std::string(CdFolder.Text()), InstallRoot());
}

TEST_F(Locate, BigFilesOpenTheDisksArchiveAtTheFirstMount) {
    Settings(SettingsWithInstall("Type=flat\nUseBIF=1\nAuto-Eject=0"));
    Archive(Install() + "/TBO_DD.BF", "a.txt");
    ASSERT_TRUE(LocateInstallation());
    // UseBIF has been read but not yet applied: archives are opened by the mount, and a flat
    // installation isn't mounted yet.
    EXPECT_FALSE(GetBigFileMode());
    EXPECT_EQ(FindChannel(0), nullptr);
    MountDataMedium();
    EXPECT_TRUE(GetBigFileMode());
    EXPECT_NE(FindChannel(0), nullptr);
    // Mounting builds the list of roots anew: the D: root is gone, and the CD folder, being the
    // same path, adds no second entry.
    EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot()})) << "the CD folder is the installation";
    // The file exists in the archive alone, so finding it shows that the archive is read.
    EXPECT_TRUE(FileExists("a.txt", 0, false, false));
}

TEST_F(Locate, MountingTwiceBuildsTheSameRoots) {
    dir_.Put("disc/.keep", "");
    Archive(dir_.Path() + "/disc/TBO_CD.BF", "b.txt");
    Archive(Install() + "/TBO_DD.BF", "a.txt");
    Settings(SettingsWithInstall("Type=CD\nUseBIF=1"));
    PseudoCd("disc", "TAMBOATH1");
    IsNtFamily = true;
    ASSERT_TRUE(LocateInstallation());
    std::vector<std::string> first = Roots();
    // LocateInstallation has already mounted once, as the type is CD. This second mount must not
    // add the roots again or lose either archive.
    MountDataMedium();
    EXPECT_EQ(Roots(), first);
    EXPECT_EQ(first, (std::vector<std::string>{InstallRoot(), "D:\\"}));
    EXPECT_NE(FindChannel(0), nullptr);
    EXPECT_NE(FindChannel(1), nullptr);
    EXPECT_TRUE(FileExists("b.txt", 1, false, false));
}

TEST_F(Locate, EjectingWithoutAutoEjectReleasesTheCdArchiveButNotTheTray) {
    dir_.Put("disc/.keep", "");
    Archive(dir_.Path() + "/disc/TBO_CD.BF", "b.txt");
    Archive(Install() + "/TBO_DD.BF", "a.txt");
    Settings(SettingsWithInstall("Type=CD\nUseBIF=1\nAuto-Eject=0"));
    PseudoCd("disc", "TAMBOATH1");
    ASSERT_TRUE(LocateInstallation());
    ASSERT_NE(FindChannel(1), nullptr);
    // The fixture's clock, read before and after, shows how long the eject waited.
    const double before = now_;
    EXPECT_TRUE(EjectDataCd());
    EXPECT_GE(now_ - before, 0.5) << "the drive is given half a second";
    EXPECT_EQ(Roots(), (std::vector<std::string>{InstallRoot()}));
    EXPECT_NE(FindChannel(0), nullptr);
    // The disc's archive has to be closed so that nothing keeps the disc in use, while the disk's
    // on channel 0 stays open.
    EXPECT_EQ(FindChannel(1), nullptr);
    EXPECT_TRUE(DriveD().hasMedium);
    EXPECT_TRUE(DataMediumReady) << "only an eject of the tray clears it";
}

// What a re-activation (or an eject) does to the data roots while sound streams read from both
// archives: the disk's stream on the left channel, the disc's on the right. Whatever happened to
// the disc, the disk's archive stays open and its stream plays on; the disc's plays on while the
// same disc is in, and otherwise stops (its track is ready again, and nothing of it is heard).
enum class Away { DiscStays, AnotherDiscPutIn, DiscTakenOut, DiscEjected, MusicDiscPutIn };

struct AwayCase {
    const char *name;
    Away away;
    // Says whether the disc's stream plays on and also whether a file opened on the disc before
    // the change can still be read.
    bool discStreamGoesOn;
    char discFile; // what the disc root's b.txt holds after it, 0 when there is no disc root
};

void PrintTo(const AwayCase &c, std::ostream *out) {
    *out << c.name;
}

// Each case starts with both archives mounted and the sound streams ready, makes one change to the
// disc, then compares what was mixed, sample by sample, with what the tracks decode to. With one
// stream per side, the two can be judged apart in a single mix.
class Remount : public Locate, public ::testing::WithParamInterface<AwayCase> {
protected:
    // That is 22080 frames, about a second at 22050 a second.
    static constexpr size_t kRingFrames = 32 * 690; // the stream ring's length in frames

    // The order matters: the archives must exist before LocateInstallation mounts them, and the
    // sound has to be open before the streams are set up on it.
    void SetUp() override {
        Locate::SetUp();
        disk_ = Track("install/TBO_DD.BF", "Music\\disk.vdq", "a.txt", 'x', true);
        disc_ = Track("disc/TBO_CD.BF", "Voices\\disc.vdq", "b.txt", '1', false);
        // This other disc has the same file names and the same samples as the first, so the byte
        // in b.txt is what tells them apart.
        Track("other/TBO_CD.BF", "Voices\\disc.vdq", "b.txt", '2', false);
        Settings(SettingsWithInstall("Type=CD\nUseBIF=1\nAuto-Eject=0"));
        PseudoCd("disc", "TAMBOATH1");
        ASSERT_TRUE(LocateInstallation());
        ASSERT_TRUE(sound_support::OpenTestSound(false));
        ASSERT_TRUE(InitSoundStreams());
    }
    // Undoes SetUp in reverse order, the streams going before the sound they play through.
    void TearDown() override {
        CloseSoundStreams();
        sound_support::CloseTestSound();
        Locate::TearDown();
    }
    // An archive holding a stereo stream of four rings, heard on one side only, and a one-byte
    // file; what the stream's side decodes to.
    std::vector<int16_t> Track(const std::string &archive, const std::string &stream, const std::string &file,
                               char byte, bool left) {
        // Four rings of two samples a frame, 176640 in all, silent until one side is filled.
        std::vector<int16_t> samples(kRingFrames * 4 * 2, 0), decoded;
        // The left side takes the even places and the right side the odd ones. Each has a tone of
        // its own, so streams heard on the wrong side would not match.
        for (size_t i = 0; i < kRingFrames * 4; ++i)
            samples[2 * i + (left ? 0 : 1)] = int16_t(9000 * std::sin(double(i) * (left ? 0.031 : 0.047)) +
                                                      3000 * std::sin(double(i) * 0.0021));
        // The tests compare with the decoded samples, not with the ones put in, because encoding
        // need not give those back exactly.
        const std::string vdq = tools::EncodeVdq(samples, true, 22050, &decoded);
        dir_.Put(archive, tools::BuildBfArchive(
                              tools::BfTreeFromFiles({{stream, vdq}, {file, std::string(1, byte)}})));
        return Side(decoded, left);
    }
    // Picks one side out of interleaved samples: from L0 R0 L1 R1 the left gives L0 L1 and the
    // right R0 R1.
    static std::vector<int16_t> Side(const std::vector<int16_t> &stereo, bool left) {
        std::vector<int16_t> out;
        for (size_t i = left ? 0 : 1; i < stereo.size(); i += 2)
            out.push_back(stereo[i]);
        return out;
    }
    // A failed read gives 0, which can't be mistaken for content, as the files hold 'x', '1' or
    // '2'.
    static char ReadByte(CDataFile &file) {
        char byte = 0;
        return file.Read(&byte, 1) ? byte : 0;
    }
    // Apart from the eject, each change ends with MountDataMedium, the step a re-activation takes.
    // The eject calls no mount, because EjectDataCd puts the roots right itself. The ASSERT in
    // here leaves this function alone, so the caller wraps the call in ASSERT_NO_FATAL_FAILURE.
    void MakeTheChange(Away away) {
        switch (away) {
        case Away::DiscStays:
            MountDataMedium();
            break;
        case Away::AnotherDiscPutIn:
            // The label is the same as the first disc's, so the label alone can't show that the
            // disc was changed.
            PseudoCd("other", "TAMBOATH1");
            MountDataMedium();
            break;
        case Away::DiscTakenOut:
            // The disc goes without the program having asked for it, so its archive is still open
            // when the mount begins.
            ASSERT_TRUE(host::SetDriveMedium('D', false));
            MountDataMedium();
            break;
        case Away::DiscEjected:
            EXPECT_TRUE(EjectDataCd());
            break;
        case Away::MusicDiscPutIn: // a disc without the game's archive counts as none
            dir_.Put("music/Track01.cda", "x");
            PseudoCd("music", "AUDIO_CD");
            MountDataMedium();
            break;
        }
    }

    // What the disk's track decodes to on the left and the disc's on the right, the measure for
    // everything heard.
    std::vector<int16_t> disk_, disc_;
};

TEST_P(Remount, TheDisksStreamPlaysOnAndTheDiscsOnlyWhileTheSameDiscIsIn) {
    const AwayCase &c = GetParam();
    // Mind the numbering: stream 1 plays from the disk's archive, which is channel 0, and stream 0
    // from the disc's, channel 1.
    ASSERT_TRUE(OpenSoundStream(1, "Music\\disk.vdq", 1, 100, 0, Vec3()));
    ASSERT_TRUE(OpenSoundStream(0, "Voices\\disc.vdq", 1, 100, 0, Vec3()));
    ASSERT_TRUE(SoundStreams[1]->Play(false));
    ASSERT_TRUE(SoundStreams[0]->Play(false));
    // Both files are opened before the change and read after it, which shows what becomes of
    // handles already given out.
    CDataFile onDisk, onDisc;
    ASSERT_TRUE(onDisk.Open("a.txt", DF_READ | DF_SHARE_EXCLUSIVE));
    ASSERT_TRUE(onDisc.Open("b.txt", DF_READ | DF_SHARE_EXCLUSIVE));
    // Kept to compare the address later: the same channel object means that the archive was not
    // closed and opened again.
    const CBigFile::CChannel *diskChannel = FindChannel(0);
    // One ring is heard before the change, so both streams are well under way when it comes.
    std::vector<int16_t> heard = sound_support::MixTestSound(kRingFrames);

    ASSERT_NO_FATAL_FAILURE(MakeTheChange(c.away));
    EXPECT_EQ(FindChannel(0), diskChannel) << "the disk's archive is not opened again";
    EXPECT_EQ(ReadByte(onDisk), 'x');
    EXPECT_EQ(ReadByte(onDisc), c.discStreamGoesOn ? '1' : 0) << "read from a disc that is no longer there";
    EXPECT_EQ(GetDataRootCount(), c.discFile ? 2 : 1);
    if (c.discFile) {
        // Opening by name after the change goes through the new roots, while onDisc still belongs
        // to the old ones: with another disc in, this reads '2' and onDisc gives nothing.
        CDataFile again;
        ASSERT_TRUE(again.Open("b.txt", DF_READ | DF_SHARE_EXCLUSIVE));
        EXPECT_EQ(ReadByte(again), c.discFile) << "the disc in the drive is read";
    }

    // The mixes are 1 + 2 + 1 rings, just the length of a track. The states are read after three,
    // while a stream that goes on still has a ring left to play.
    const std::vector<int16_t> after = sound_support::MixTestSound(kRingFrames * 2);
    heard.insert(heard.end(), after.begin(), after.end());
    // The states are read after an Update, as a stream that lost its archive has to settle back to
    // ready.
    SoundStreams[0]->Update(0.0);
    SoundStreams[1]->Update(0.0);
    EXPECT_EQ(SoundStreams[1]->State(), kStreamPlaying);
    EXPECT_EQ(SoundStreams[0]->State(), c.discStreamGoesOn ? kStreamPlaying : kStreamReady);
    const std::vector<int16_t> last = sound_support::MixTestSound(kRingFrames);
    heard.insert(heard.end(), last.begin(), last.end());

    // Four whole rings must match to the sample, so a single gap or repeat at the change would
    // fail.
    std::vector<int16_t> disk(disk_.begin(), disk_.begin() + kRingFrames * 4);
    EXPECT_TRUE(Side(heard, true) == disk) << "the disk's stream is not heard whole";
    const std::vector<int16_t> right = Side(heard, false);
    if (c.discStreamGoesOn) {
        EXPECT_TRUE(right == std::vector<int16_t>(disc_.begin(), disc_.begin() + kRingFrames * 4));
    } else {
        // For a stream that stops, the ring before the change must be the track's and the last
        // ring silent. The two rings between are left open, as the exact point of the stop is not
        // fixed.
        EXPECT_TRUE(std::equal(right.begin(), right.begin() + kRingFrames, disc_.begin()));
        EXPECT_EQ(std::vector<int16_t>(right.end() - kRingFrames, right.end()),
                  std::vector<int16_t>(kRingFrames, 0))
            << "the disc's stream is still heard";
    }
    EXPECT_EQ(BoxLog(), "");
}

INSTANTIATE_TEST_SUITE_P(Locate, Remount,
                         ::testing::Values(AwayCase{"DiscStays", Away::DiscStays, true, '1'},
                                           AwayCase{"AnotherDiscPutIn", Away::AnotherDiscPutIn, false, '2'},
                                           AwayCase{"DiscTakenOut", Away::DiscTakenOut, false, 0},
                                           AwayCase{"DiscEjected", Away::DiscEjected, false, 0},
                                           AwayCase{"MusicDiscPutIn", Away::MusicDiscPutIn, false, 0}),
                         [](const ::testing::TestParamInfo<AwayCase> &info) { return info.param.name; });

// The parameter goes into IsNtFamily, so the eject is tried by both ways of reaching the drive.
class EjectByFamily : public Locate, public ::testing::WithParamInterface<bool> {};

TEST_P(EjectByFamily, AutoEjectTakesTheDiscOut) {
    dir_.Put("disc/.keep", "");
    // No Auto-Eject line is given: by default the tray opens.
    Settings(SettingsWithInstall("Type=CD"));
    PseudoCd("disc", "TAMBOATH1");
    IsNtFamily = GetParam();
    ASSERT_TRUE(LocateInstallation());
    ASSERT_TRUE(DataMediumReady);
    EXPECT_TRUE(EjectDataCd());
    EXPECT_FALSE(DriveD().hasMedium);
    EXPECT_FALSE(DataMediumReady);
    EXPECT_FALSE(CheckDataCd(nullptr)) << "no disc is left to read";
    // With the drive empty, a second eject reports failure.
    EXPECT_FALSE(EjectDataCd());
}

INSTANTIATE_TEST_SUITE_P(Locate, EjectByFamily, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "VolumeDevice" : "OlderFamilysDevice";
                         });

TEST_F(Locate, AClockThatStandsStillDoesNotHoldTheEject) {
    dir_.Put("disc/.keep", "");
    Settings(SettingsWithInstall("Type=CD"));
    PseudoCd("disc", "TAMBOATH1");
    IsNtFamily = true;
    ASSERT_TRUE(LocateInstallation());
    // The clock is stopped once the installation is located. An eject that waited for half a
    // second to pass on this clock alone would not return.
    host::SetTestClock([] { return 5.0; });
    EXPECT_TRUE(EjectDataCd());
}

TEST_F(Locate, AVolumeThatCannotBeOpenedLeavesTheMediumUnmounted) {
    dir_.Put("disc/.keep", "");
    Settings(SettingsWithInstall("Type=CD"));
    PseudoCd("disc", "TAMBOATH1");
    IsNtFamily = true;
    // While this handle is open, the mount can't open the volume for itself.
    int other = host::OpenVolume('D'); // held by someone else, without sharing
    ASSERT_GE(other, 0);
    // Locating still succeeds: the folders are known, and DataMediumReady is what tells that the
    // mount did not happen.
    EXPECT_TRUE(LocateInstallation());
    EXPECT_FALSE(DataMediumReady);
    host::CloseVolume(other);
}

// The installations start-up refuses end the process: each runs in a child of its own.
TEST_F(Locate, StartedFromTheCdAnyTypeButVolatileCannotBeLocated) {
    // The settings on the disc name a type other than volatile, which is refused when the
    // installation itself is the CD.
    dir_.Put("disc/System/TAMBOATH.INI", SettingsWithInstall("Type=flat"));
    PseudoCd("disc", "TAMBOATH1");
    host::GetOptions().install = "D:\\";
    // The exit happens in a child process, so this test goes on afterwards and can look at the box
    // the child showed.
    EXPECT_EXIT(LocateInstallation(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(BoxLog(), "[Error] Could not locate game installation:\nApplication aborted...\n");
}

TEST_F(Locate, AHardDiskInstallationWithoutACdDriveEndsEvenWhenFlat) {
    Settings(SettingsWithInstall("Type=flat"));
    // A text with %d in it shows again that catalog texts are printed as they stand.
    InstallCatalog({{101, "No drive at 50%d"}});
    host::RemovePseudoCdDrive();
    EXPECT_EXIT(LocateInstallation(), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(BoxLog(), "[Error] No drive at 50%d\n") << "the settings and language were read first";
}

TEST_F(Locate, TheDataCdCheckPassesForEveryTypeButCd) {
    for (int32_t type : {kInstallFlat, kInstallDvd, kInstallVolatile}) {
        // The type is set directly, without locating anything, as the check goes by InstallType
        // and CdFolder.
        InstallType = type;
        EXPECT_TRUE(CheckDataCd("anything")) << type;
    }
    InstallType = kInstallCd;
    CdFolder = "D:\\";
    // A null label accepts whatever disc is in; the next line asks for the data CD's label and
    // fails on the same disc.
    EXPECT_TRUE(CheckDataCd(nullptr)) << "the pseudo CD holds a disc without a label";
    EXPECT_FALSE(CheckDataCd(kDataCdLabel));
    // There is no drive Q:, so even a check without a label fails.
    CdFolder = "Q:\\";
    EXPECT_FALSE(CheckDataCd(nullptr));
}

TEST_F(Locate, ARootIsAddedOnlyWhenNoRootHasExactlyItsPath) {
    AddDataRootIfMissing("/a/b\\");
    AddDataRootIfMissing("/a/b\\");
    EXPECT_EQ(Roots(), (std::vector<std::string>{"/a/b\\"}));
    // Paths that differ in letter case are two roots, since the comparison is exact.
    AddDataRootIfMissing("/A/B\\");
    EXPECT_EQ(Roots(), (std::vector<std::string>{"/a/b\\", "/A/B\\"}));
}

TEST(SoundSettings, DefaultsAreScaledAsStartUpUsesThem) {
    // This test has no fixture, so values left in the globals by an earlier one are cleared first.
    app_test::ResetStartupValues();
    // There are no settings to read in this folder, so the defaults come back.
    InstallFolder = "/no/such/installation\\";
    SoundSettings sound = ReadSoundSettings();
    EXPECT_FLOAT_EQ(sound.minDistance, 3.0f);
    EXPECT_FLOAT_EQ(sound.maxDistance, 30.0f);
    EXPECT_FLOAT_EQ(sound.rolloff, 1.0f);
    EXPECT_EQ(sound.voices, 100);
    EXPECT_EQ(sound.movies, 100);
    EXPECT_EQ(ReadWarpDisplayMode(), 0);
    // Put back by hand, as no TearDown does it for the tests that follow.
    InstallFolder = "";
}

// The file's whole numbers are scaled on reading: MinDist is divided by 100, so 150 gives 1.5, and
// Rolloff by 10, so 25 gives 2.5. Movies is taken as it is.
TEST_F(Locate, SoundAndWarpValuesComeFromTheSettingsFile) {
    Settings("[Sound]\nMinDist=150\nRolloff=25\nMovies=0\n[Warp]\nSoft=1\n");
    // LocateInstallation is not called here, so the folder the settings are read from has to be
    // set by hand.
    InstallFolder = InstallRoot().c_str();
    SoundSettings sound = ReadSoundSettings();
    EXPECT_FLOAT_EQ(sound.minDistance, 1.5f);
    EXPECT_FLOAT_EQ(sound.rolloff, 2.5f);
    EXPECT_EQ(sound.movies, 0);
    EXPECT_EQ(ReadWarpDisplayMode(), 1);
    // A value of 2 is not taken over; the mode falls back to 0, the same as with no setting.
    Settings("[Warp]\nSoft=2\n");
    EXPECT_EQ(ReadWarpDisplayMode(), 0);
}

} // namespace
