// Writes the seed corpus of every fuzz target into OUT/<target>/ with the project's own writers:
// the demo installation's files for the readers it feeds, and small files made here for the
// others (TGA variants, a save with its picture, a registry file, wide catalogs).
#include "adventure/aengine.h"
#include "adventure/dialogs/evt_dial.h"
#include "adventure/dialogs/sub_dial.h"
#include "adventure/events/event.h"
#include "docdb/bj_info.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/data_roots.h"
#include "framework/ini_file.h"
#include "framework/registry.h"
#include "framework/save_archive.h"
#include "framework/utf8.h"
#include "gfx2d/tga.h"
#include "host/clock.h"
#include "host/options.h"
#include "host/registry_file.h"
#include "media/sound_flags.h"
#include "narrative/interp.h"
#include "tools/bf_writer.h"
#include "tools/catalog_writer.h"
#include "tools/demo_entities.h"
#include "tools/din_writer.h"
#include "tools/docdb_writer.h"
#include "tools/eff_writer.h"
#include "tools/icons_writer.h"
#include "tools/kx6_encoder.h"
#include "tools/mkdemo.h"
#include "tools/movie_subtitle_writer.h"
#include "tools/pge_writer.h"
#include "tools/raw_writer.h"
#include "tools/ses_writer.h"
#include "tools/spr_writer.h"
#include "tools/tgp_writer.h"
#include "tools/ui_template_writer.h"
#include "tools/vdq_writer.h"
#include "tools/vkm_writer.h"
#include "world/level_world.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Set once by main, before the first seed is written. Put builds each target's folder under it, so
// nothing here may call Put or Copy earlier.
fs::path gOut;

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string and no error, so a caller that cares has to test for empty, as MovieSubtitleSeeds does.
std::string ReadFile(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The target's folder is made on first use. Writing a name twice under one target keeps the last
// bytes, so names must differ within a target wherever both seeds are wanted.
void Put(const std::string &target, const std::string &name, const std::string &bytes) {
    fs::create_directories(gOut / target);
    std::ofstream out(gOut / target / name, std::ios::binary | std::ios::trunc);
    // Written by length and not as a C string, since most seeds hold zero bytes.
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Keeps the bare file name and drops the folder. Two files of the same name from different folders
// would land on one seed, which is why the card and index seeds call Put with a prefix of their
// own.
void Copy(const std::string &target, const fs::path &file) {
    Put(target, file.filename().string(), ReadFile(file));
}

// Every file of the folder (recursively) whose extension matches, ignoring case.
std::vector<fs::path> Files(const fs::path &folder, const std::string &extension) {
    std::vector<fs::path> found;
    // The iterator throws if the folder does not exist, so the demo must have been made before
    // this is called.
    for (const auto &entry : fs::recursive_directory_iterator(folder)) {
        std::string ext = entry.path().extension().string();
        // Just the file's side is lowered: callers must pass the extension in lower case and with
        // its dot, such as ".txt".
        for (char &c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (entry.is_regular_file() && ext == extension)
            found.push_back(entry.path());
    }
    // Directory order is unspecified. Sorting gives the same order on every run, and also settles
    // which file wins when Copy meets the same name twice.
    std::sort(found.begin(), found.end());
    return found;
}

// A small gradient surface of that format code.
void Gradient(CMipSurface &surface, uint32_t code, int32_t width, int32_t height) {
    // Create runs on each call, so one surface can be passed again with another format and size,
    // as TgaSeeds does.
    CPixelFormat format;
    surface.Create(width, height, format.SetFromCode(code));
    CSurfaceLockScope lock(surface, kSurfaceLockWrite);
    // Bits are rounded up to whole bytes: 15 bits give (15 + 7) / 8 = 2, where a plain division
    // would give 1 and fill half of each row.
    const int32_t bytes = (surface.format.bitCount + 7) / 8;
    // x counts bytes, not pixels, so the channels of one pixel get different values. The cast
    // keeps the low 8 bits: byte 40 of row 0 is 280, stored as 24.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width * bytes; ++x)
            surface.Row(y)[x] = static_cast<uint8_t>(x * 7 + y * 13);
}

// Goes through a memory stream so that the image comes back as bytes for Put, with no file in
// between.
std::string TgaOf(CMipSurface &surface) {
    std::ostringstream out(std::ios::binary);
    WriteTga(out, surface);
    return out.str();
}

// Header bytes of an image the writer does not make (paletted, run-length).
std::string TgaHeader(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint8_t mapBits, uint16_t width,
                      uint16_t height, uint8_t depth) {
    // All 18 header bytes start at zero, and those not set below stay so: no image identifier, a
    // colour map that starts at entry 0, and an origin of 0,0.
    std::string h(18, '\0');
    h[1] = static_cast<char>(mapType);
    h[2] = static_cast<char>(imageType);
    // 16-bit fields are stored low byte first, so a map length of 4 becomes 04 00. Width and
    // height below follow the same order.
    h[5] = static_cast<char>(mapLength & 0xFF);
    h[6] = static_cast<char>(mapLength >> 8);
    h[7] = static_cast<char>(mapBits);
    h[12] = static_cast<char>(width & 0xFF);
    h[13] = static_cast<char>(width >> 8);
    h[14] = static_cast<char>(height & 0xFF);
    h[15] = static_cast<char>(height >> 8);
    h[16] = static_cast<char>(depth);
    // Bit 5 of the TGA descriptor byte says that the rows are stored from the top down.
    h[17] = 0x20;
    return h;
}

void TgaSeeds(const std::string &target) {
    CMipSurface surface;
    // The first number is the pixel format code that SetFromCode takes. An odd 5 by 3 picture here
    // and a square one below give rows of different lengths.
    Gradient(surface, 154, 5, 3);
    Put(target, "argb32.tga", TgaOf(surface));
    Gradient(surface, 136, 4, 4);
    Put(target, "rgb15.tga", TgaOf(surface));
    // 8 bits through a four-entry colour map of 24-bit entries.
    std::string paletted =
        TgaHeader(1, 1, 4, 24, 4, 2, 8) + std::string("\x00\x00\xFF\x00\xFF\x00\xFF\x00\x00\xFF\xFF\xFF", 12);
    // One index per pixel of the 4 by 2 image: 0 1 2 3, then 3 2 1 0. The length must be given,
    // because the literal starts with a zero byte and would otherwise make an empty string.
    paletted += std::string("\x00\x01\x02\x03\x03\x02\x01\x00", 8);
    Put(target, "paletted8.tga", paletted);
    // Run-length 24 bits: a run of 5, then a literal of 3.
    std::string rle = TgaHeader(0, 10, 0, 0, 4, 2, 24);
    // 0x84 has its high bit set, so it is a run of 4 + 1 pixels of the next three bytes. 0x02 has
    // it clear, so 2 + 1 literal pixels follow. Together they make the 8 pixels of 4 by 2, and the
    // run of 5 crosses the end of the first row.
    rle += std::string("\x84\x10\x20\x30\x02\x01\x02\x03\x04\x05\x06\x07\x08\x09", 14);
    Put(target, "rle24.tga", rle);
}

// Sets as tbotool spr pack makes them: 16-bit frames with a transparent corner, and 8-bit ones.
void SpriteSeeds() {
    std::vector<tools::SprPicture> pictures;
    for (int32_t frame = 0; frame < 3; ++frame) {
        tools::SprPicture picture;
        // The frames are 4, 5 and 6 pixels wide, so a set holds pictures of unequal size.
        picture.width = 4 + frame;
        picture.height = 3;
        // Pixel 0 has zero alpha and the others are opaque. The colour sum can pass 24 bits, but
        // the extra bit falls into an alpha that is already full: pixel 17 of frame 2 sums to
        // 0x1922440 and ends as 0xFF922440.
        for (int32_t i = 0; i < picture.width * picture.height; ++i)
            picture.argb.push_back(i == 0 ? 0u
                                          : 0xFF000000u | static_cast<uint32_t>(i * 0x102040 + frame * 0x400000));
        pictures.push_back(picture);
    }
    // The same pictures go through both depths. A set that BuildSprSet refuses is left out without
    // a message and the other one is still tried.
    for (bool eightBit : {false, true}) {
        tools::SprSet set;
        std::string error;
        if (tools::BuildSprSet(pictures, eightBit, set, error))
            Put("sprite_set", eightBit ? "frames8.spr" : "frames16.spr", tools::SprBytes(set));
    }
}

// Interface templates of every feature the reader knows, in both encodings; they also seed the
// token reader.
void TemplateSeeds(const fs::path &demo) {
    // Each inner list is one file, one string to a line. Some references do not resolve plainly:
    // the group g lists s3, which is not declared, and h names itself as its ASCENSEUR. Tidying
    // these would change what the seeds cover.
    const std::vector<std::vector<std::string>> templates = {
        {"// a screen", "MAIN main 100 50 300 200 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
         "REM STATIQUE hidden 1 0 0 10 10 REM",
         "STATIQUE title 1 10 10 200 20 TEXTE 42 255 200 100 arial 16 0 0 0 0 0 0 1 1 0 1 0 2 BORDER 0 0 255 2",
         "STATIQUE picture 2 10 40 0 0 BITMAPS pic ICONES icon PARAMS 1 ROLLOVER 104",
         "STATIQUE box 3 10 70 120 60 TEXTE 1 255 255 255 arial 14 0 0 0 0 0 0 1 0 1 22 1 4",
         "BULLE 42 0 0 0 0 0 0 0 0 0 1 0 1 0 255 255 200 0 0 0 ANIMS 1 1 10", "STATIQUE a_b -5 3.7 4 10 10",
         "BOUTON later 9 0 0 10 10", "END"},
        {"VIRTUAL MAIN m 0 0 640 480 BITMAPS pic", "STATIQUE s 1 0 0 0 0 BITMAPS icon", "END"},
        // slider, multi-line text, hypertext and edit field, adopting each other by name
        {"MAIN m 0 0 640 480", "BOUTON up 3 0 0 16 12", "SLIDER bar 5 0 0 16 120 PARAMS 1 3 1 1 0 1 BOUTONHAUT up 1",
         "STATIQUEMULTI t 6 40 90 300 4 TEXTE 0 230 230 230 arial 16 0 0 0 0 0 0 1 0 0 0 4 ASCENSEUR bar PARAMS 0 0",
         "SLIDER spin 7 0 0 16 24 PARAMS 10 0 120 10 0 0 CURSORZONE -3 7",
         "EDIT e 8 40 0 120 24 TEXTE 0 255 255 255 arial 16 0 0 0 0 0 0 1 0 0 0 CURSOR 255 0 0 400 SPIN spin",
         "STATIQUEMULTIHYPER h 9 10 10 100 50 ASCENSEUR e ASCENSEUR h", "SLIDER loop 10 0 0 9 9 BOUTONBAS loop 1",
         "END"},
        // The controls: a picture named on the BITMAP element's own line, one that starts a new
        // element on the next, switches adopted by a group that a tab takes as its bar, pages, and
        // a list box.
        {"MAIN m 0 0 800 600", "BITMAP b 1 10 10 40 30 BITMAP pic", "BITMAP", "c 2 60 10 20 20",
         "COMMUTATEUR s1 3 0 0 40 20 BITMAPS pic pic pic BITMAPS2 icon icon icon TEXTE 42 255 255 255 arial 12 0 0 "
         "0 0 0 0 1 0 0 TEXTE2 1",
         "COMMUTATEUR s2 4 0 0 40 20", "GROUPECOMMUTATEURS g 5 0 0 100 20 COMMUTATEURS 3 2 s1 s2 s3",
         "TAB t 6 100 100 300 200 COMMUTATEURS g PAGE 1 pg PAGE 2 pg PARAMS 0",
         "LISTBOX l 7 400 100 200 100 FORMATLIGNE 0 0 200 20 12 COLONNES 0 1 2 3 4 5 6 7 8 9 10 11 SELECTION 300 "
         "0 0 ASCENSEUR s2 PARAMS 1",
         "END"},
    };
    // Names count from 1, giving template1_8.txt and template1_16.txt for the first list. Putting
    // a new list in the middle renames the seeds after it.
    int n = 0;
    for (const auto &lines : templates) {
        ++n;
        for (auto encoding : {tools::TemplateEncoding::Ansi, tools::TemplateEncoding::Utf16}) {
            const std::string name = "template" + std::to_string(n) +
                                     (encoding == tools::TemplateEncoding::Ansi ? "_8.txt" : "_16.txt");
            const std::string bytes = tools::TemplateBytes(lines, encoding);
            Put("ui_template", name, bytes);
            Put("token_file", name, bytes);
        }
    }
    // rfind from position 0 can match at the start alone, so this is a "begins with Int" test, and
    // it minds case. Those files go to both targets, the other text files to the token reader.
    for (const fs::path &f : Files(demo, ".txt")) {
        if (f.filename().string().rfind("Int", 0) == 0)
            Copy("ui_template", f);
        Copy("token_file", f);
    }
}

// The demo's card files of both databases and resolutions, and a few of the writer's own: every
// field, a lower-case keyword, pictures, and a record cut by the end of the file.
void CardSeeds(const fs::path &demo) {
    // Database and resolution go into the seed name, as in BaseDoc_640x480_ followed by the file
    // name, so that equal names in the four folders do not overwrite each other.
    for (const char *database : {"BaseDoc", "BaseJeu"})
        for (const char *resolution : {"640x480", "800x600"})
            for (const fs::path &f : Files(demo / database / resolution, ".txt"))
                Put("docdb_cards", std::string(database) + "_" + resolution + "_" + f.filename().string(),
                    ReadFile(f));
    tools::CardTextBlock block;
    block.id = 1;
    block.hyper = block.style2 = block.style3 = block.style4 = block.style5 = block.unused6 = block.shadow7 = true;
    // 150 percent, and a red of 300 just below, lie outside 0 to 100 and 0 to 255, so the reader
    // also meets values past the usual ranges.
    block.percent = 150;
    block.red = 300;
    block.horizontal = "Droite";
    block.vertical = "Bas";
    block.background = "fond";
    // Copies every field set so far, then changes the number, page and keyword. A field added to
    // the first block must be set above this line to reach the second.
    tools::CardTextBlock second = block;
    second.id = 2;
    second.page = 11;
    second.keyword = "bloc_texte";
    const std::string whole = tools::CardFile()
                                  .Line("// every field")
                                  .Block(block)
                                  .Block(second)
                                  .Picture({3, 2, "carte", 10, 20, true, 30, 40})
                                  .Picture({4, 2, "plan", 10, 20, false, 0, 0})
                                  .Text();
    Put("docdb_cards", "writer_whole.txt", whole);
    // The text must be longer than 20 bytes. On a shorter one the unsigned subtraction would wrap
    // and substr would return it whole, uncut.
    Put("docdb_cards", "writer_cut.txt", whole.substr(0, whole.size() - 20));
}

void RawSeeds(const fs::path &demo) {
    Put("raw_picture", "pic4x3.raw", tools::RawBytes(4, 3, {1, 2, 3, 4, 0xF81F, 6, 7, 8, 9, 10, 11, 12}));
    Put("raw_picture", "one.raw", tools::RawBytes(1, 1, {0xFFFF}));
    std::string truncated = tools::RawBytes(10, 10, {});
    // The cut is made after encoding, so the file ends three bytes before what the encoder wrote
    // for a 10 by 10 picture.
    truncated.resize(truncated.size() - 3);
    Put("raw_picture", "short.raw", truncated);
    for (const fs::path &f : Files(demo, ".raw"))
        Copy("raw_picture", f);
}

// Small streams of both layouts and an odd mono count (its last low nibble unused).
void VdqSeeds() {
    std::vector<int16_t> samples;
    // The remainder keeps samples within -10000 to 9999, which fits 16 bits. Sample 21 is 20517,
    // which leaves 517 and gives -9483.
    for (int i = 0; i < 301; ++i)
        samples.push_back(int16_t((i * 977) % 20000 - 10000));
    Put("vdq", "mono.vdq", tools::EncodeVdq(samples, false, 22050));
    // Stereo needs an even count: dropping one of the 301 samples leaves 300, or 150 for each
    // channel.
    samples.pop_back();
    Put("vdq", "stereo.vdq", tools::EncodeVdq(samples, true, 11025));
}

void SaveSeed(const fs::path &work) {
    const fs::path root = work / "save";
    // The folder's number agrees with the 1 passed to CreateSaveArchive below, as USER00 does with
    // the 0 in StorySaves. Change them together.
    fs::create_directories(root / "USER01");
    SetBigFileMode(false);
    // Data roots are shared by the whole process. Clearing first leaves this folder as the sole
    // root, and the list is cleared again once the archive is closed.
    ClearDataRoots();
    AddDataRoot((root.string() + "/").c_str());
    CMipSurface picture;
    Gradient(picture, 138, 8, 6);
    // With no archive open there is nothing for the write calls below to go to, so neither
    // save_archive seed is made.
    if (!CreateSaveArchive("", 1, 3, 'C', picture, false))
        return;
    SaveWriteSection("GAME");
    SaveWriteUInt("Quest", 1);
    SaveWriteString("Name", "hall");
    // Objects nest: Inner, ID 5, is opened and closed inside Entite, ID 4. Each begin needs its
    // own end before the next section starts.
    SaveBeginObject();
    SaveWriteString("Class", "Entite");
    SaveWriteUInt("ID", 4);
    SaveWriteInt3("Position", -1, 2, 300);
    SaveWriteBool("Visible", true);
    SaveBeginObject();
    SaveWriteString("Class", "Inner");
    SaveWriteUInt("ID", 5);
    SaveEndObject();
    SaveEndObject();
    SaveWriteSection("WORLD");
    SaveWriteUIntString("Area", 2, "Hall");
    // The archive has to be closed before it is read back below, so that everything written has
    // reached the file.
    CloseSaveArchive();
    ClearDataRoots();
    std::string save, thumbnail;
    // The file names are chosen by the archive code, so the save and its picture are found by
    // extension, in either case. Whatever is not found stays an empty string.
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".SAV" || ext == ".sav")
            save = ReadFile(entry.path());
        else if (ext == ".tga" || ext == ".TGA")
            thumbnail = ReadFile(entry.path());
    }
    Put("save_archive", "game.sav", save);
    // One seed that carries both parts: the save's bytes, a marker line, then the raw image bytes.
    Put("save_archive", "with_picture.sav", save + "\n#THUMBNAIL\n" + thumbnail);
}

// The demo story saved as the game saves it ("Eng", "Adv", "Int") at the chapter's start, once
// the relic is picked up, and once the conversation is over; for the target that loads a game.
void StorySaves(const fs::path &demo) {
    // This writes into the demo folder itself, so it has to come after the steps of main that
    // gather files from there.
    SetBigFileMode(false);
    ClearDataRoots();
    AddDataRoot((demo.string() + "/").c_str());
    fs::create_directories(demo / "Saves" / "USER00");
    const std::string ini = (demo / "System" / "TAMBOATH.INI").string();
    // Gives a folder from the [Paths] section with a backslash added. The string is returned by
    // value, so a c_str() taken from it in a call's arguments is good until that full expression
    // ends.
    const auto folder = [&ini](const char *key) {
        char buffer[512];
        ReadIniString(ini.c_str(), "Paths", key, buffer, sizeof buffer, "");
        return std::string(buffer) + "\\";
    };
    double now = 100.0;
    // The clock reads now by reference, and time moves when frame adds to it, so the story does
    // not depend on the machine's speed. Each way out of this function must reset the clock, or it
    // would refer to a variable that is gone.
    host::SetTestClock([&now] { return now; });
    SoundIsOpen = 0;
    SaveVersion = 4;
    SaveRevision = 54;
    {
        // The engine takes a pointer to the world, and the interpreter takes pointers to both, so
        // they are built in this order and destroyed in reverse at the end of the block.
        CLevelWorld world(folder("Script Decor").c_str(), folder("Modules Decor").c_str(),
                          folder("Objets").c_str(), folder("Warps").c_str(), folder("Sound").c_str(),
                          tools::kDemoEventScript, 0, 0, 0);
        // A failure costs the story saves alone: a message is printed, the clock is reset, and
        // main carries on with the next step.
        if (!world.Init()) {
            std::fputs("fuzz_seeds: the demo world does not start\n", stderr);
            host::SetTestClock({});
            return;
        }
        CAEngine engine(&world, folder("Scenario").c_str(), "", "", folder("Sound").c_str(), false, 100);
        CInterp interp(&engine, &world, folder("Scenario").c_str(), 0, 0, 1);
        // LoadScripts gives 0 on success. The tracker target is set only if the scripts have
        // loaded, since || stops at the first failure.
        if (interp.LoadScripts(kAdvNone, true) != 0 || !engine.SetTrackerTarget(tools::kDemoCeltePlayerId)) {
            std::fputs("fuzz_seeds: the demo story does not start\n", stderr);
            host::SetTestClock({});
            return;
        }
        const auto frame = [&](bool action, bool next) {
            // One frame is a tenth of a second. The clock moves first, then the engine updates,
            // then the interpreter steps, so both see the same new time. The two action flags are
            // set afresh on each call and do not carry over.
            now += 0.1;
            engine.Action1 = action;
            engine.Action2 = next;
            engine.Update();
            interp.Step(true);
        };
        // Writes the present state twice, as a plain save and as an autosave. The Save calls write
        // to the archive that is open, so they must stand between CreateSaveArchive and
        // CloseSaveArchive.
        const auto save = [&](const char *name) {
            CMipSurface picture;
            Gradient(picture, 138, 8, 6);
            if (!CreateSaveArchive("Saves\\", 0, 1, 'C', picture, false))
                return;
            world.Save();
            engine.Save();
            interp.Save();
            if (!CloseSaveArchive())
                return;
            // Each file found is put under the same seed name, so this relies on a single save
            // lying in the folder.
            for (const fs::path &file : Files(demo / "Saves", ".sav"))
                Put("save_restore", name, ReadFile(file));
            // The same game with the databases' sections, as the game writes its autosave.
            if (!CreateSaveArchive("Saves\\", 0, 0, 'C', picture, true))
                return;
            world.Save();
            engine.Save();
            interp.Save();
            // The page marked as seen here, and the text block activated in the journal below,
            // give each database some state to record before its Save.
            CIntBaseDoc encyclopaedia(folder("BaseDoc").c_str(), false, "Arial", 12, true, false);
            encyclopaedia.SetPageSeen(10, 1, true);
            encyclopaedia.Save();
            CIntBaseJeu journal(folder("BaseJeu").c_str(), false, "Arial", 12, true, false);
            // The unique_ptr hands the CBJInfo over to the call, so nothing here has to free it.
            journal.ActivateTextBlock(1, 0, true, std::make_unique<CBJInfo>(1, 0));
            journal.Save();
            if (CloseSaveArchive())
                Put("save_game", name, ReadFile(demo / "Saves" / "USER00" / "AUTOC.SAV"));
            // Files ignores case, so an AUTOC.SAV left behind would be picked up by the next
            // call's search for ".sav" and compete with the plain save for the same seed name.
            fs::remove(demo / "Saves" / "USER00" / "AUTOC.SAV");
            fs::remove(demo / "Saves" / "USER00" / "AUTOC.tga");
        };
        // Taken before the first frame has run, so it holds the state just after loading.
        save("start.sav");
        const Event *pick = engine.EventServer.FindEvent(1);
        // Runs until event 1 has counted once and is no longer speaking, for at most 600 frames or
        // 60 seconds of story time. pick points at the live event, so its fields change as the
        // frames run; a null one skips the loop.
        for (int32_t n = 0; pick && n < 600 && (pick->Count == 0 || pick->Speaking); ++n)
            frame(false, false);
        frame(false, false);
        save("picked.sav");
        // The cast gives null both when event 2 is absent and when it is another kind of event.
        // fin is then null too, and the loop below does not run.
        const auto *dialog = dynamic_cast<const EvtDial *>(engine.EventServer.FindEvent(2));
        const SubDial *fin = dialog ? dialog->FindEntry(kDialFin, 1) : nullptr;
        // Action2 is held on each frame, while Action1 is pressed just when the dialog is waiting
        // for a choice. It ends when the fin entry has counted once, or after 600 frames.
        for (int32_t n = 0; fin && n < 600 && fin->Count == 0; ++n)
            frame(dialog->Status == kDialChoosing, true);
        frame(false, false);
        save("talked.sav");
    }
    // The world, engine and interpreter are already gone here, as their block has closed, so they
    // keep the test clock for their whole life.
    host::SetTestClock({});
    ClearDataRoots();
}

// Effect scripts: every component kind, loops, parallel branches and sub-effects, and a block
// that does not parse.
void SesSeeds() {
    tools::SesScript script;
    script.components.push_back(tools::SesMapping("flame", 4, 30));
    tools::SesComponent random = tools::SesMapping("sparks", 8, 24);
    // The two sequences run from 0 to 3 and from 4 to 7, which together span the 8 given to
    // SesMapping above. Each sequence needs its own Begin and End pair, numbered from 0.
    random.params.push_back({"NumberOfSequences", {2}, ""});
    random.params.push_back({"SequenceBegin0", {0}, ""});
    random.params.push_back({"SequenceEnd0", {3}, ""});
    random.params.push_back({"SequenceBegin1", {4}, ""});
    random.params.push_back({"SequenceEnd1", {7}, ""});
    random.params.push_back({"RandomAnim", {}, "true"});
    random.params.push_back({"Start", {}, "Random"});
    script.components.push_back(random);
    script.components.push_back(tools::SesTransparency("glow", "variable", "LINEAR",
                                                       {{0, 0, 0, 0}, {15, 255, 128, 0}, {30, 0, 0, 0}}));
    tools::SesComponent sine =
        tools::SesTransparency("pulse", "substractive", "SINUS", {{0, 64, 64, 64}, {60, 0, 0, 0}});
    sine.params.push_back({"Variation", {20, 40, 60}, ""});
    script.components.push_back(sine);
    // The names called in the mains must be those of components added above. This block answers to
    // two names, fire and ember.
    script.mains.push_back(
        {{"fire", "ember"}, {tools::SesLoop(-1, {tools::SesCall("flame"), tools::SesCall("sparks")})}});
    // The branches of the parallel are given with 0 and 10, and the second holds a loop of its
    // own. x_smoke is plain text, not a component of this script.
    script.mains.push_back({{"halo"},
                            {tools::SesParallel({{0, {tools::SesCall("glow")}},
                                                 {10, {tools::SesLoop(2, {tools::SesCall("pulse")})}}}),
                             "x_smoke"}});
    Put("ses_script", "fire.ses", tools::SesText(script));
    // Replaces the mains and keeps the components, so flame is still defined and what differs from
    // the first script is the arguments of its calls.
    script.mains = {{{"fire"}, {"flame(fast, 12)", "flame()"}}};
    Put("ses_script", "bad_call.ses", tools::SesText(script));
}

// Descriptors of both kinds with every extra of a part line, and character scripts with and
// without frame names.
void EffectSeeds() {
    tools::EffFile parts;
    // The second part's list stops early, so its last fields keep their defaults while the first
    // part fills them all.
    parts.parts = {{"glowball", "glow", "glow", true, "", "hum", 50, 1},
                   {"glowball", "x_spark", "spark", false, "glow", "hum"}};
    Put("eff_file", "parts.eff", tools::EffText(parts));
    tools::EffFile perso;
    perso.kind = "PERSO";
    perso.persos = {{"aura", "hum", 80, 1}};
    Put("eff_file", "perso.eff", tools::EffText(perso));
    tools::SesScript script;
    script.components.push_back(tools::SesMapping("flame", 4, 12));
    script.components.push_back(tools::SesTransparency("glow", "additive", "LINEAR",
                                                       {{0, 0, 0, 0}, {15, 255, 128, 0}, {30, 0, 0, 0}}));
    script.mains.push_back(
        {{"glow"}, {tools::SesParallel({{0, {tools::SesCall("glow")}}, {30, {tools::SesCall("flame")}}})}});
    Put("perso_script", "named.ses", tools::SesText(script));
    // The mains go but the components stay, so the block added as text below can still call glow
    // and flame. That block has no name after main, unlike the one in named.ses.
    script.mains.clear();
    Put("perso_script", "every.ses", tools::SesText(script) + "main { glow(30); loop(2) { flame(30); }; }\n");
}

void RegistrySeed(const fs::path &work) {
    // Set before the first write so that the registry file is made in the work folder, which main
    // removes at the end.
    host::GetOptions().configDir = (work / "config").string();
    WriteRegistryInt("Zarn", "Tamber's Oath", "Options", "display size", 1);
    WriteRegistryString("Zarn", "Tamber's Oath", "Options", "sound drv", "_none_");
    // The third kind of value, raw bytes, next to the integer and the string above.
    host::RegistryValue raw;
    raw.type = host::kRegBinary;
    raw.data = {1, 2, 0xFF};
    host::RegistrySetValue("software\\Zarn\\Tamber's Oath\\Drives", "", raw);
    Put("registry", "registry.ini", ReadFile(host::RegistryFilePath()));
}

} // namespace

// The demo's warps: hall01's face images and depth maps, hall02's packed file, and the colour
// frames held in it.
void WarpSeeds(const fs::path &demo) {
    const fs::path warps = demo / "Warps";
    for (const char *name : {"hall01ft.tga", "hall01bk.tga", "hall01ft.zbf"})
        Copy("warp_faces", warps / name);
    Copy("warp_packed", warps / "hall02.vkm");
    const std::string packed = ReadFile(warps / "hall02.vkm");
    // Reads four bytes, low byte first. Past the end it gives 0, so a missing or short file fails
    // the size test below and nothing is read out of bounds.
    auto u32 = [&](size_t at) {
        return at + 4 <= packed.size() ? uint32_t(uint8_t(packed[at])) | uint32_t(uint8_t(packed[at + 1])) << 8 |
                                             uint32_t(uint8_t(packed[at + 2])) << 16 |
                                             uint32_t(uint8_t(packed[at + 3])) << 24
                                       : 0u;
    };
    // The first chunk of the first group is its colour frame.
    const uint32_t size = u32(68);
    // The chunk's size counts its own 8-byte header, so the frame starts at 68 + 8 = 76 and is
    // size - 8 long: a size of 108 gives 100 bytes. Testing for more than 8 keeps that subtraction
    // from wrapping.
    if (size > 8 && 68 + size <= packed.size())
        Put("kx6_frame", "hall02bk.kxf", packed.substr(76, size - 8));
    Put("kx6_frame", "small.kxf",
        tools::EncodeKx6Frame(16, 4, {0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x123456}));
}

// The threaded reader takes a movie as an archive entry: the entry's length, then the entry and
// what follows it in the archive (the rest of the movie when the entry cuts it, then another entry).
void PutMovieEntries(const std::string &name, const std::string &movie) {
    // Filler that stands for the next entry of the archive, so there are bytes to read beyond the
    // movie's own end.
    const std::string next(1024, '\xEE');
    for (size_t length : {movie.size(), movie.size() / 2, size_t(40)}) {
        // The fixed length of 40 is held to the movie's size. A 30-byte movie would give 30, 15
        // and 30, and the first and last would then share one name.
        const uint32_t field = uint32_t(std::min(length, movie.size()));
        std::string seed;
        // The length is written low byte first: 300 becomes 2C 01 00 00. The whole movie follows
        // in every seed, even when the length covers just part of it.
        for (int k = 0; k < 4; ++k)
            seed += char((field >> (8 * k)) & 0xFF);
        Put("vkm_reader", name + "." + std::to_string(field) + ".entry", seed + movie + next);
    }
}

// Movies: the demo's and small ones of the writer, silent and with sound, at two widths; the chunk
// walk reads each as a file, the threaded reader as an archive entry.
void MovieSeeds(const fs::path &demo) {
    auto put = [](const std::string &name, const std::string &movie) {
        Put("vkm_stream", name, movie);
        PutMovieEntries(name, movie);
    };
    // Files directly in Warps are passed over here. WarpSeeds takes hall02.vkm from there for
    // another target.
    for (const fs::path &f : Files(demo, ".vkm"))
        if (f.parent_path().filename() != "Warps")
            put(f.filename().string(), ReadFile(f));
    for (uint32_t width : {512u, 640u}) {
        tools::VkmMovie movie;
        movie.width = width;
        movie.height = 6;
        for (uint32_t k = 0; k < 4; ++k) {
            std::vector<uint32_t> pixels(size_t(width) * 6, 0x203040);
            // A bar of 8 pixels moves down one row and right by 4 columns on each frame: frame 3
            // has it on row 3, columns 12 to 19. The frames therefore differ in a few pixels, with
            // the rest unchanged.
            for (uint32_t x = 0; x < 8; ++x)
                pixels[k * width + x + 4 * k] = 0xFFEE00;
            movie.frames.push_back(pixels);
        }
        put("silent" + std::to_string(width) + ".vkm", tools::BuildVkmMovie(movie));
        tools::VkmSound sound;
        // The narrow movie is mono and the wide one stereo, where the 3000 samples make 1500 for
        // each channel.
        sound.stereo = width == 640;
        for (int i = 0; i < 3000; ++i)
            sound.samples.push_back(int16_t((i * 37) % 2000 - 1000));
        // Adds the sound to the same movie object, so the silent version has to be written before
        // this.
        tools::AddVkmSound(movie, sound, 480.0);
        put("sound" + std::to_string(width) + ".vkm", tools::BuildVkmMovie(movie));
    }
}

// UTF-8 as the engine's own encoders write it: every character of the code page, characters of
// two, three and four bytes, and a drive line as the disc prompt shows one.
void Utf8Seeds() {
    std::string codePage;
    // Starts at 1 because the text is passed as a C string, which a zero byte would end at once.
    for (int c = 1; c < 256; ++c)
        codePage += char(c);
    Put("utf8", "code_page.txt", AnsiToUtf8(codePage.c_str()));
    // Chosen at the edges of the encoded lengths: U+07FF is the last of two bytes, U+0800 the
    // first of three, U+FFFF the last of three and U+10FFFF the last of four. The characters above
    // U+FFFF are surrogate pairs in the UTF-16 literal.
    Put("utf8", "wide.txt",
        WideToUtf8(u"\u00E9t\u00E9 \u20AC \u07FF\u0800\uFFFD\uFFFF \U0001F3B2\U0010FFFF"));
    Put("utf8", "drive.txt", AnsiToUtf8("D:\\ = /home/joueur/Jeux/Tamber\x92s Oath/CD \xE9t\xE9"));
}

// Movie subtitles: the demo's LogoC and a few of the writer's, packed as the target reads them.
void MovieSubtitleSeeds(const fs::path &demo) {
    const std::string timing = ReadFile(demo / "LogoC.tmc"), catalog = ReadFile(demo / "LogoC.cat");
    if (!timing.empty() && !catalog.empty())
        Put("movie_subtitles", "logoc.bin", tools::PackMovieSubtitleInput(timing, catalog));
    // Each line is a start, an end and its text. The sets include an end before its start (2000,
    // 1500), the largest 32-bit number for both times, and an empty text.
    const std::vector<std::vector<tools::MovieSubtitleLine>> sets{
        {{1000, 3000, "One line"}},
        {{0, 500, "First"}, {400, 900, "Overlapping"}, {2000, 1500, "Ends before it starts"}},
        {{100, 200, "Words joined#by the joiner and a line\nbreak"}, {4294967295u, 4294967295u, ""}},
    };
    int n = 0;
    for (const auto &lines : sets) {
        ++n;
        Put("movie_subtitles", "set" + std::to_string(n) + ".bin",
            tools::PackMovieSubtitleInput(tools::MovieTimingText(lines), tools::MovieCatalogBytes(lines)));
    }
    // A timing line naming a number the catalog lacks, and one cut short.
    Put("movie_subtitles", "absent.bin",
        tools::PackMovieSubtitleInput("7 0 100\r\n1 200", tools::MovieCatalogBytes({{0, 1, "Only"}})));
}

// The demo's title picture draws text, and the font library keeps its configuration for the life of
// the process: not a leak of ours.
extern "C" const char *__lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name, so its name and C linkage must stay as they
    // are. The pattern drops leaks whose call stack passes through that library; others are still
    // reported.
    return "leak:libfontconfig\n";
}

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: fuzz_seeds OUT\n", stderr);
        return 64;
    }
    gOut = argv[1];
    const fs::path work = gOut / ".work";
    // Deletes everything already in OUT, so seeds of an earlier run do not linger. The folder
    // given must hold nothing else of value.
    fs::remove_all(gOut);
    fs::create_directories(work);
    std::string error;
    const fs::path demo = work / "demo";
    if (!tools::MakeDemo(demo.string(), error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        return 1;
    }

    // The order of these steps is free as long as they read the demo; StorySaves comes near the
    // end because it adds files to it.
    MovieSeeds(demo);
    MovieSubtitleSeeds(demo);
    Utf8Seeds();
    for (const fs::path &f : Files(demo, ".cat")) {
        Copy("catalog", f);
        Copy("text_reader", f);
    }
    Put("catalog", "wide.cat",
        tools::EncodeCatalogLines(
            tools::CatalogLines({{1, "Oui"}, {2, "Deux|lignes"}, {40, "\xC3\xA9t\xC3\xA9"}}),
            tools::CatalogEncoding::Utf16));
    for (const fs::path &f : Files(demo, ".ini"))
        Copy("ini", f);
    for (const fs::path &f : Files(demo, ".db"))
        Copy("model_db", f);
    for (const fs::path &f : Files(demo, ".snr")) {
        Copy("narrative_script", f);
        Copy("narrative_load", f);
    }
    for (const fs::path &f : Files(demo, ".sdc")) {
        Copy("decor_script", f);
        Copy("text_reader", f);
    }
    for (const fs::path &f : Files(demo, ".aut"))
        Copy("automaton", f);
    for (const fs::path &f : Files(demo, ".pge"))
        Copy("auto_prog", f);
    for (const fs::path &f : Files(demo, ".din"))
        Copy("dial_infos", f);
    int32_t table = 0;
    for (const auto &entries : tools::SampleDinTables())
        Put("dial_infos", "sample" + std::to_string(table++) + ".din", tools::DinText(entries));
    int32_t program = 0;
    for (const auto &lines : tools::SamplePgePrograms())
        Put("auto_prog", "sample" + std::to_string(program++) + ".pge", tools::PgeText(lines));
    for (const fs::path &f : Files(demo, ".cfg")) {
        Copy("entity_config", f);
        Copy("text_reader", f);
    }
    for (const fs::path &f : Files(demo, ".txt"))
        Copy("text_reader", f);
    for (const fs::path &f : Files(demo, ".wav"))
        Copy("wav", f);
    for (const fs::path &f : Files(demo, ".vdq"))
        Copy("vdq", f);
    for (const fs::path &f : Files(demo, ".smc")) {
        Copy("decor_module_map", f);
        // The LZ target takes the room offered, then the packed bytes after the map's fixed part.
        const std::string smc = ReadFile(f);
        // The map's fixed part takes 44 bytes, so a file needs at least one more to give any
        // packed data.
        if (smc.size() > 44) {
            // Width is at byte 0 and height at byte 4, low byte first. Three bytes of each are
            // taken, and bytes 3 and 7 are ignored.
            const uint32_t width = uint8_t(smc[0]) | uint8_t(smc[1]) << 8 | uint8_t(smc[2]) << 16;
            const uint32_t height = uint8_t(smc[4]) | uint8_t(smc[5]) << 8 | uint8_t(smc[6]) << 16;
            // One byte of room for every 8 cells: a map of 64 by 32 gives 2048 / 8 = 256.
            const uint32_t room = width * height / 8;
            // The room is copied in the machine's own byte order, as the LZ target reads it back
            // with memcpy. The target keeps any value up to 1048576 unchanged.
            std::string seed(reinterpret_cast<const char *>(&room), 4);
            Put("lz", f.filename().string() + ".lz", seed + smc.substr(44));
        }
    }
    for (const fs::path &f : Files(demo, ".tgp"))
        Copy("tgp", f);
    Put("tgp", "small.tgp", tools::BuildTgpFile(24, 16, tools::TestPicture565(24, 16, 3)));
    Put("tgp", "one_pixel.tgp", tools::BuildTgpFile(1, 1, {0xF81F}));
    for (const char *name : {"IconsC.cfg", "IconsP.cfg"})
        Copy("icons_database", demo / "Interface" / name);
    Put("icons_database", "wide.cfg",
        tools::IconsText(tools::DemoIcons(true), tools::CatalogEncoding::Utf16));

    // A small archive of the demo's scenario scripts and entity folder.
    std::string bf;
    const fs::path stage = work / "bf";
    // Objets has to be made first, because copying a single file does not create its folder. The
    // recursive copy below makes Scenario itself.
    fs::create_directories(stage / "Objets");
    fs::copy(demo / "Scenario", stage / "Scenario", fs::copy_options::recursive);
    fs::copy(demo / "Objets" / "Entite.cfg", stage / "Objets" / "Entite.cfg");
    fs::copy(demo / "Objets" / "events.txt", stage / "Objets" / "events.txt");
    // A failure here costs the bigfile seed alone: the message is printed and the remaining seeds
    // are still made.
    if (tools::PackBfFolder(stage.string(), (work / "demo.bf").string(), error))
        Copy("bigfile", work / "demo.bf");
    else
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());

    SesSeeds();
    for (const fs::path &f : Files(demo, ".eff"))
        Copy("eff_file", f);
    for (const fs::path &f : Files(demo, ".ses")) {
        Copy("ses_script", f);
        Copy("perso_script", f);
    }
    EffectSeeds();
    TgaSeeds("tga_image");
    TgaSeeds("tga_texture");
    for (const char *name : {"hero.tga", "crate.tga", "ombre.tga", "ombreH.tga", "Plak_ST.tga"})
        Copy("tga_texture", demo / "Objets" / name);
    SpriteSeeds();
    WarpSeeds(demo);
    SaveSeed(work);
    TemplateSeeds(demo);
    RawSeeds(demo);
    VdqSeeds();
    // Both databases use the same two index names, so the database goes in front to keep all four
    // seeds.
    for (const char *database : {"BaseDoc", "BaseJeu"})
        for (const char *index : {"indexce.txt", "indexch.txt"})
            Put("docdb_index", std::string(database) + "_" + index, ReadFile(demo / database / index));
    CardSeeds(demo);
    StorySaves(demo);
    RegistrySeed(work);
    // The work folder lies inside OUT, so it must go at the end or it would stand among the target
    // folders.
    fs::remove_all(work);
    return 0;
}
