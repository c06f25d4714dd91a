#include "docdb/int_bd.h"

#include "app/app_settings.h"
#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "framework/errors.h"
#include "framework/folders.h"
#include "framework/save_archive.h"
#include "framework/text_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

CBlocTexteInfos::CBlocTexteInfos() = default;
CBlocTexteInfos::~CBlocTexteInfos() = default;
CBlocTexteInfos::CBlocTexteInfos(CBlocTexteInfos &&) noexcept = default;
CBlocTexteInfos &CBlocTexteInfos::operator=(CBlocTexteInfos &&) noexcept = default;

CIntBD::CIntBD(const char *folder, const char *catalogName, bool paladinSide, const char *font, int32_t size,
               bool transitions)
    : fontName(font ? font : ""), fontSize(size), baseFolder(folder ? folder : ""),
      paladin(paladinSide ? 1 : 0), transitionsOn(transitions ? 1 : 0) {
    CStr path;
    GetCatalogsPath(path);
    path.AppendText(catalogName ? catalogName : "");
    catalog.Load(path.Text());
}

CIntBD::~CIntBD() {
    // The cards' pages own the blocks that own scene records; the states own theirs.
    fiches.Clear();
}

bool CIntBD::IsFicheActive(int32_t card) const {
    const CBDFiche *fiche = FindFiche(card);
    return fiche && fiche->IsActive();
}

CBDFiche *CIntBD::FindFiche(int32_t card) const {
    return static_cast<CBDFiche *>(fiches.FindById(card));
}

CBDFiche *CIntBD::LoadFiche(int32_t card) {
    CBDFiche *fiche = FindFiche(card);
    if (!fiche) {
        ShowWarning("CIntBD::LoadFiche - fiche inexistante : %d", card);
        ThrowError("CIntBD::LoadFiche - fiche inexistante : %d", card);
    }
    if (!fiche->IsLoaded())
        fiche->Load(pageInfos, blockInfos);
    DropUsedInfos();
    return fiche;
}

void CIntBD::DropUsedInfos() {
    std::erase_if(pageInfos, [](const CPageInfos &info) { return info.used != 0; });
    std::erase_if(blockInfos, [](const CBlocTexteInfos &info) { return info.used != 0; });
}

CStr CIntBD::GetResolPath() const {
    CStr path(baseFolder);
    if (DisplayWidth == 640)
        path.AppendText("640x480\\");
    else if (DisplayWidth == 800)
        path.AppendText("800x600\\");
    else
        ThrowError("CIntBD::GetResolPath - r\xE9solution non g\xE9r\xE9"
                   "e !");
    return path;
}

CBDBlocTexte *CIntBD::FindBlocTexte(int32_t block) const {
    for (CNamedObject *node = fiches.GetHead(); node; node = node->next) {
        const auto *fiche = static_cast<const CBDFiche *>(node);
        if (fiche->IsLoaded())
            if (CBDBlocTexte *found = fiche->FindTextBlock(block))
                return found;
    }
    return nullptr;
}

CBDPageBase *CIntBD::FindFichePage(int32_t card, int32_t page) const {
    const CBDFiche *fiche = FindFiche(card);
    return fiche && fiche->IsLoaded() ? fiche->FindPage(page) : nullptr;
}

CBDFiche *CIntBD::SetFicheActive(int32_t card, bool active) {
    CBDFiche *fiche = FindFiche(card);
    if (fiche)
        fiche->active = active ? 1 : 0;
    return fiche;
}

bool CIntBD::ActivateTextBlock(int32_t block, int32_t quest, bool active, std::unique_ptr<CBJInfo> record) {
    if (quest != -1)
        block += (paladin ? quest : quest + 10) * 100;
    return SetTextBlockActive(block, active, std::move(record));
}

bool CIntBD::SetTextBlockActive(int32_t block, bool active, std::unique_ptr<CBJInfo> record) {
    const uint8_t wanted = active ? 1 : 0;
    if (CBDBlocTexte *loaded = FindBlocTexte(block)) {
        if (loaded->active == wanted)
            return false;
        loaded->active = wanted;
        loaded->record = std::move(record);
        return true;
    }
    for (CBlocTexteInfos &info : blockInfos) {
        if (info.id != block)
            continue;
        if (info.active == wanted)
            return false; // the caller's record is dropped; the first one stays
        info.active = wanted;
        info.record = std::move(record);
        return true;
    }
    CBlocTexteInfos info;
    info.id = block;
    info.active = wanted;
    info.record = std::move(record);
    blockInfos.push_back(std::move(info));
    return true;
}

void CIntBD::SetPageSeen(int32_t card, int32_t page, bool seen) {
    if (CBDPageBase *loaded = FindFichePage(card, page)) {
        loaded->seen = seen ? 1 : 0;
        return;
    }
    // One waiting record per page.
    const int32_t id = static_cast<int32_t>(static_cast<uint32_t>(card) * 500u + static_cast<uint32_t>(page));
    for (CPageInfos &info : pageInfos)
        if (info.card == card && info.page == page) {
            info.seen = seen ? 1 : 0;
            return;
        }
    pageInfos.push_back(CPageInfos{id, card, page, static_cast<uint8_t>(seen ? 1 : 0), 0});
}

const CBlocTexteInfos *CIntBD::FindTextBlock(int32_t block) const {
    for (const CBlocTexteInfos &info : blockInfos)
        if (info.id == block)
            return &info;
    return nullptr;
}

const CPageInfos *CIntBD::FindPage(int32_t card, int32_t page) const {
    for (const CPageInfos &info : pageInfos)
        if (info.card == card && info.page == page)
            return &info;
    return nullptr;
}

void CIntBD::Show() {
    shown = 1;
}

void CIntBD::Hide() {
    shown = 0;
}

void CIntBD::RequestQuit() {
    // Without the closing transition the closing ends at once.
    closeRequest = 1;
}

bool CIntBD::TakeQuitRequest() {
    const bool request = closeRequest != 0;
    closeRequest = 0;
    return request;
}

std::vector<CStr> CIntBD::ReadIndexTokens() const {
    CStr path(baseFolder);
    path.AppendText(paladin ? "indexch.txt" : "indexce.txt");
    CTextFileReader reader;
    if (!reader.Load(path.Text()))
        ThrowError("Impossible de lire le fichier d'index '%s'", path.Text());
    std::vector<CStr> tokens;
    char line[1024];
    while (reader.ReadLine(line, sizeof line)) {
        const char *cursor = CTextFileReader::SkipBlanks(line);
        while (cursor && *cursor) {
            const char *end = CTextFileReader::FindBlank(cursor);
            const int32_t length =
                end ? static_cast<int32_t>(end - cursor) : static_cast<int32_t>(strlen(cursor));
            tokens.emplace_back(cursor, length);
            cursor = end ? CTextFileReader::SkipBlanks(end) : nullptr;
        }
    }
    return tokens;
}

int32_t CIntBD::IndexNumber(const std::vector<CStr> &tokens, size_t &at) const {
    const CStr &folder = baseFolder;
    if (at >= tokens.size())
        ThrowError("%sindex: nombre attendu en fin de fichier", folder.Text() ? folder.Text() : "");
    const char *text = tokens[at].Text();
    char *end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || value < INT32_MIN || value > INT32_MAX)
        ThrowError("%sindex: nombre attendu au lieu de '%s'", folder.Text() ? folder.Text() : "", text);
    ++at;
    return static_cast<int32_t>(value);
}

void CIntBD::AddFiche(CBDFiche *fiche) {
    fiches.Insert(fiche);
}

bool CIntBD::SavePageInfos() const {
    for (const CPageInfos &info : pageInfos)
        if (!SaveBeginObject() || !SaveWriteString("Class", "CPageInfos") ||
            !SaveWriteUInt("ID   ", static_cast<uint32_t>(info.id)) || !SaveWriteInt("Fiche", info.card) ||
            !SaveWriteInt("Page ", info.page) || !SaveWriteInt("Type ", info.id) ||
            !SaveWriteBool("Vue  ", info.seen != 0) || !SaveEndObject())
            return false;
    return true;
}

bool CIntBD::SaveTextBlockInfos() const {
    for (const CBlocTexteInfos &info : blockInfos)
        if (!SaveBeginObject() || !SaveWriteString("Class", "CBlocTexteInfos") ||
            !SaveWriteUInt("ID   ", static_cast<uint32_t>(info.id)) ||
            !SaveWriteBool("Active", info.active != 0) || (info.record && !info.record->Save()) ||
            !SaveEndObject())
            return false;
    return true;
}

bool CIntBD::ReadFlag(const char *key, bool &value) {
    SaveValue values[1] = {};
    int32_t count = 0;
    if (!SaveReadKey(key, "b", values, count))
        return false;
    value = values[0] == 1;
    return true;
}

bool CIntBD::SkipToEnd() {
    CStr className;
    uint32_t id = 0;
    for (;;) {
        const SaveChild next = SaveNextChild(false, className, id);
        if (next == SaveChild::End)
            return true;
        if (next == SaveChild::Broken || !SaveSkipBlock())
            return false;
    }
}

void CIntBD::RestorePageInfos() {
    SaveValue values[1] = {};
    int32_t count = 0;
    int32_t card = 0;
    int32_t page = 0;
    if (SaveReadKey("Fiche", "u", values, count))
        card = static_cast<int32_t>(values[0]);
    if (SaveReadKey("Page", "u", values, count))
        page = static_cast<int32_t>(values[0]);
    bool seen = false;
    ReadFlag("Vue", seen);
    SetPageSeen(card, page, seen);
}

bool CIntBD::RestoreTextBlock(int32_t block) {
    bool active = false;
    ReadFlag("Active", active);
    std::unique_ptr<CBJInfo> record;
    CStr className;
    uint32_t id = 0;
    // The scene record, when the block holds one, is its only nested object.
    for (;;) {
        const SaveChild next = SaveNextChild(false, className, id);
        if (next == SaveChild::End)
            break;
        if (next == SaveChild::Broken)
            return false;
        if (!record && className.Text() && strcmp(className.Text(), "BJInfo") == 0) {
            record = std::make_unique<CBJInfo>();
            record->Restore();
        }
        if (!SaveSkipBlock())
            return false;
    }
    ActivateTextBlock(block, -1, active, std::move(record));
    return true;
}
