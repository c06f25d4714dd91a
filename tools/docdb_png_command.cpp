// tbotool docdb png: a database of an installation drawn headless as the game opens it (its
// folder and font from the installation's settings, transitions off), on the summary card or on
// the card and page asked for.
#include "app/app_settings.h"
#include "app/languages.h"
#include "docdb/int_base_doc.h"
#include "docdb/int_base_jeu.h"
#include "framework/folders.h"
#include "framework/utf8.h"
#include "gfx2d/primitives.h"
#include "gfx2d/surface.h"
#include "host/display.h"
#include "tools/commands.h"
#include "tools/ui_setup.h"
#include "ui/interfaces.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace tools {

namespace {

int Usage() {
    std::fputs("usage: tbotool docdb png INSTALL OUT.png [--journal] [--side paladin|celte] [--width 640|800] "
               "[--card ID] [--page N]\n",
               stderr);
    return 64;
}

// The value is written only on success, so a card that was not given stays at -1. The limit of
// nine digits keeps the number within an int32_t.
bool ParseCount(const std::string &text, int32_t &value) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return true;
}

} // namespace

int RunDocdbPng(const std::vector<std::string> &args) {
    std::vector<std::string> words;
    bool journal = false, paladin = false;
    int32_t width = 800, card = -1, page = 1;
    // A value is checked before i moves. When it is missing or wrong the option's branch is not
    // taken, and the option falls through to the "--" test, which ends in the usage text. "--page
    // 0" goes that way too: it parses but fails page >= 1.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--journal") {
            journal = true;
        } else if (a == "--side" && hasValue && (args[i + 1] == "paladin" || args[i + 1] == "celte")) {
            paladin = args[++i] == "paladin";
        } else if (a == "--width" && hasValue && (args[i + 1] == "640" || args[i + 1] == "800")) {
            width = std::stoi(args[++i]);
        } else if (a == "--card" && hasValue && ParseCount(args[i + 1], card)) {
            ++i;
        } else if (a == "--page" && hasValue && ParseCount(args[i + 1], page) && page >= 1) {
            ++i;
        } else if (a.rfind("--", 0) == 0) {
            return Usage();
        } else {
            words.push_back(a);
        }
    }
    if (words.size() != 2)
        return Usage();
    // Declared outside the try so that it outlives the database and the picture, which are made
    // after the host has been given its path.
    ConfigFolder config;
    try {
        // This comes before the settings are read: the font and the database folder below are
        // taken from the installation it sets up.
        SetUpUiHost(words[0], width, config.Path());
        CStr font;
        int32_t size640 = 0, size800 = 0;
        GetFontSettings(journal ? kFontGameDB : kFontDocDB, font, size640, size800);
        // The settings hold a font size for each of the two widths, and the one that goes with the
        // chosen width is used.
        const int32_t size = width == 640 ? size640 : size800;
        CStr folder;
        MakeFolderPath(AppFolders[journal ? kFolderBaseJeu : kFolderBaseDoc].Text(), folder);
        std::unique_ptr<CIntBD> database;
        if (journal)
            database = std::make_unique<CIntBaseJeu>(folder.Text(), paladin, font.Text(), size, false, false);
        else
            database = std::make_unique<CIntBaseDoc>(folder.Text(), paladin, font.Text(), size, false, false);
        // The card is changed after Init, over the one Init opened. A page given without a card
        // belongs to the summary card: "--page 2" alone shows the summary's second page.
        database->Init();
        if (card != -1 || page != 1)
            database->ShowFiche(card != -1 ? card : database->GetSummaryFiche(), page, true);
        CMipSurface picture;
        picture.Create(Interfaces.resolution, Interfaces.height, InterfacePixelFormat());
        // Cleared first so that places the database does not draw on have a known colour in the
        // picture.
        ClearSurface(picture, ColourARGB(0, 0, 0, 255));
        database->DrawTo(&picture);
        // The surface's pitch counts 16-bit pixels while the writer takes bytes, hence the
        // doubling.
        if (!host::WritePng565(words[1], reinterpret_cast<const uint16_t *>(picture.data), picture.width,
                               picture.height, picture.pitch * 2)) {
            std::fprintf(stderr, "tbotool docdb png: cannot write %s\n", words[1].c_str());
            return 1;
        }
        return 0;
    } catch (const std::exception &error) {
        // The message is in the 8-bit code page and is turned into UTF-8 for the console.
        std::fprintf(stderr, "%s\n", AnsiToUtf8(error.what()).c_str());
        return 1;
    }
}

} // namespace tools
