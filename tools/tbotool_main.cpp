// tbotool: the project's writers for every data format the engine reads, and mkdemo.
#include "tools/commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Joins the word typed on the command line to its help text and its function. main searches the
// table by name and Usage prints it from top to bottom, so a new command needs one entry here and
// a function with the signature of `run`; neither main nor Usage has to change.
struct Command {
    // Compared whole and with case: neither "SPR" nor "sp" finds "spr". The search stops at the
    // first match, so a second entry with the same name would never be reached.
    const char *name;
    // Has to begin with the command's name, because Usage prints this text without adding the name
    // itself. It may contain percent signs, as it is passed to fprintf as an argument and not as
    // the format. The text is printed on one line, with no wrapping.
    const char *usage;
    // Receives only what follows the command's name: "tbotool spr info a.spr" calls it with "info"
    // and "a.spr". The vector is empty when nothing follows, so a command has to check the size
    // before it reads args[0]. The returned number becomes the exit code of the process.
    int (*run)(const std::vector<std::string> &args);
};

// One line per command; each writer lives in its own tools/ file.
const Command kCommands[] = {
    {"mkdemo", "mkdemo [--bigfile] [--front-end] DIR   write the demo installation into DIR", &tools::RunMkDemo},
    {"bf", "bf pack DIR OUT.BF | list ARCHIVE | cat ARCHIVE NAME   write, list or print big-file archives",
     &tools::RunBf},
    {"tga", "tga info FILE | png IN OUT   print a TGA's size, or write it as PNG", &tools::RunTga},
    {"db",
     "db dump FILE | png MODEL.db OUT.png [--textures DIR] [--size WxH] [--cpu-features HEX] [--silhouette]   "
     "print a model database's version and its records by section, or draw the model as PNG",
     &tools::RunDb},
    {"cat", "cat get CATALOG N     print entry N of a string catalog as UTF-8", &tools::RunCat},
    {"docdb",
     "docdb cards FOLDER ID... [--catalog FILE] | links \"TEXT\" | check BASE [--side paladin|celte] "
     "[--width 640|800] [--journal] [--catalog FILE] | png INSTALL OUT.png [--journal] [--side paladin|celte] "
     "[--width 640|800] [--card ID] [--page N]   read card files fic_ID.txt as the databases do: "
     "per card its pages, then its blocks (with their links) and pictures in file order; or the link markup of a "
     "text; or check a database's index file and every card it names (warnings on stderr, exit 1); or draw "
     "a database of an installation as the game opens it",
     &tools::RunDocdb},
    {"sound",
     "sound render IN.wav OUT.wav [--at X Y Z] [--pan P] [--volume V] [--invert] [--software-3d]   play a "
     "sound once on the null device (3D at X Y Z, else 2D) and write what was heard (22050 Hz, 16-bit, stereo)",
     &tools::RunSound},
    {"vdq",
     "vdq encode IN.wav OUT.vdq | info FILE | decode IN.vdq OUT.wav | stream IN.vdq OUT.wav [--loop N]   write a "
     ".vdq from a .wav, print its samples, rate and channels, decode it to 16-bit PCM, or play it on stream "
     "channel 0 of the null device (once, or N passes) and write the mix (22050 Hz, 16-bit, stereo)",
     &tools::RunVdq},
    {"vkm",
     "vkm write OUT.vkm --size W H --frames DIR [--bpp 15|16] [--fps F] [--audio IN.wav] [--subtitles FILE] | "
     "info FILE | decode FILE OUTDIR [--depth 15|16|24]   write a movie from .tga pictures and a .wav (and its "
     "subtitles, lines \"START END TEXT\" in ms, as NAME.cat and NAME.tmc beside it), print its header and chunks, "
     "or decode its frames to PNG and its sound to audio.wav",
     &tools::RunVkm},
    {"movie",
     "movie play ROOT NAME OUTDIR [--sound]   play ROOT's Movies\\NAME.vkm with its subtitles through the engine's "
     "movie playback, headless at 800 x 600 on the virtual clock: every flip as OUTDIR/flip_NNNN.png, the mix "
     "(with the null sound device) as OUTDIR/sound.wav; exit 0 when it played",
     &tools::RunMovie},
    {"snr",
     "snr check [--resolve] FILE   parse a narrative script and count its records by list; --resolve also "
     "binds its external references",
     &tools::RunSnr},
    {"text", "text png \"TEXT\" FONT HEIGHT OUT.png [--shadow] [--outline]   draw a text as PNG",
     &tools::RunText},
    {"save", "save dump FILE        print a save archive's header, sections, keys and objects",
     &tools::RunSave},
    {"fx",
     "fx check FILE.ses|FILE.eff   an effect script's components and main blocks, or a descriptor's records",
     &tools::RunFx},
    {"pge", "pge check FILE.pge    read an automaton program and count its instructions", &tools::RunPge},
    {"din", "din check FILE.din    read a dialog text table: one line per entry, NUMBER FLAG VOICE",
     &tools::RunDin},
    {"settings",
     "settings INSTALL_DIR  print the settings and the language that start-up reads from an installation",
     &tools::RunSettings},
    {"icons",
     "icons check FILE [--catalogs FOLDER]   read an icon database: one line per item it holds, SECTION ITEM "
     "0xENTRY ICONNAME; with the item catalogs' folder, also each item they name that the database lacks (on "
     "stderr, exit 1)",
     &tools::RunIcons},
    {"raster",
     "raster list | card KEY OUT.png [--cpu-features HEX] [--format 565|555] [--depth OUT.raw]   "
     "the span registry, or the rasteriser's test card drawn with a mode key",
     &tools::RunRaster},
    {"warp",
     "warp pack DIR NAME OUT.vkm [--zb|--zb3] | info DIR NAME | render MODEL.db CAMERA DIR NAME [--packed] "
     "| view DIR NAME OUT.png [--look SUFFIX | --yaw DEG --pitch DEG] [--filter] [--cpu-features HEX] "
     "| select HEX   "
     "pack face files, print a loaded warp (NAME SOURCE X Y Z, then SUFFIX COLOURS MIN MAX CENTRE per face), "
     "render a model's warp, draw a warp as the software background pass does (800 x 600, or a face's "
     "camera), "
     "or name the warp rasteriser's routines a feature word selects",
     &tools::RunWarp},
    {"texture",
     "texture png FILE OUT.png [--scene] [--mip] [--level N] [--shade K]   load a texture as the "
     "renderers do; print WIDTH HEIGHT LEVELS [paletted] and write the level (or shade row 3 + K) as PNG",
     &tools::RunTexture},
    {"spr",
     "spr pack OUT.spr [--8bit] FRAME.tga... | info FILE | png FILE FRAME OUT.png   write a sprite set, "
     "list its frames (count, then W H each) or draw one as PNG",
     &tools::RunSpr},
    {"ui",
     "ui dump DIR TEMPLATE [--width 640|800|1024] | png DIR TEMPLATE OUT.png [--width W] | run DIR (template "
     "NAME | box FLAGS TEXT|#ID [--template NAME] | menu PLAYER c|p MASK | lang FIRST SECOND) [--width W] "
     "[--input FILE] [--frames N] [--fixed-step MS] [--screenshot DIR]   an interface "
     "template read as the engine does: its widget tree (DEPTH KEYWORD ID \"NAME\" LEFT TOP RIGHT BOTTOM "
     "[hidden] [disabled] [state=N] [text=\"...\"]), drawn on black as PNG, or run modally with the "
     "engine's input (a template, a message box, the in-game menu or the language screen; prints notify ID "
     "TYPE A B, then the tree and end)",
     &tools::RunUi},
    {"raw", "raw pack IN.tga OUT.raw [--555]   a picture for the interface's bitmap control", &tools::RunRaw},
    {"d3d",
     "d3d render OUT.png [--key HEX] [--material opaque|alpha|additive|darkening|translucent|none|untextured] "
     "[--log CALLS.txt] [--specular] [--fog RRGGBB]   the device mesh back-end's test quad drawn with a variant "
     "key and a material on the reference device (800 x 600); the log names the variant, then every device "
     "call with its numbers (DrawPrimitive's vertices: v X Y Z RHW DIFFUSE SPECULAR TU0 TV0 TU1 TV1)",
     &tools::RunD3D},
};

// The caller chooses the stream. Help that was asked for goes to stdout, where it can be piped or
// saved; after a mistake the same text goes to stderr and keeps stdout free for a command's real
// output.
void Usage(FILE *out) {
    std::fputs("usage: tbotool COMMAND [ARGS...]\n", out);
    // Commands appear in the order of the table, each indented by two spaces, so moving an entry
    // there also moves it in the help.
    for (const Command &c : kCommands)
        std::fprintf(out, "  %s\n", c.usage);
}

} // namespace

// Only chooses the command; checking the remaining arguments is left to the command itself. The
// exit code is 0 for help, 64 when no known command was given, and otherwise whatever the command
// returns.
int main(int argc, char **argv) {
    // Has to come before the comparisons below, which read argv[1]. With no argument at all there
    // is no such string to compare.
    if (argc < 2) {
        Usage(stderr);
        return 64;
    }
    // Recognised only in place of a command. In "tbotool spr --help" the first word is "spr", so
    // the option is handed on to that command like any other argument. Being tested ahead of the
    // table, these two words could not serve as command names.
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        Usage(stdout);
        return 0;
    }
    for (const Command &c : kCommands) {
        // The range from argv + 2 to argv + argc leaves out the program and the command. With argc
        // = 2 both ends are equal and the vector is empty; with argc = 4 it holds two strings.
        if (std::strcmp(argv[1], c.name) == 0)
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
    }
    // Reached only when no entry matched. The unknown word is printed first and the full list
    // after it, both on stderr, and the exit code is the same as for a missing command.
    std::fprintf(stderr, "tbotool: unknown command '%s'\n", argv[1]);
    Usage(stderr);
    return 64;
}
