/*
 * Keeps the text blocks and pictures of one database page and turns them into widgets when the
 * page is laid out. AddTextBlock and AddImage fill the two lists first; Layout then sets seen and
 * walks them. A block's text goes from the catalog through BlockText and ParseLinkMarkup, which
 * yields display text and link records, and ParseLinks hands both to a hypertext widget. CBDPage
 * places each active block in its own rectangle, while CBDPageBaseJeu can instead merge the blocks
 * into one shared list widget with bullets.
 */
#include "docdb/bd_page.h"

#include "docdb/bd_fiche.h"
#include "docdb/bj_info.h"
#include "framework/catalog.h"
#include "framework/errors.h"
#include "framework/save_archive.h"
#include "gfx2d/text_draw.h"
#include "ui/button.h"
#include "ui/statique.h"
#include "ui/statique_multi.h"
#include "ui/widget_interface.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Callers widen to int64_t before they add or multiply, so an extreme coordinate such as
// 2147483647 + 10 - 1 ends at 2147483647 instead of overflowing.
int32_t Clamp32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A colour channel of a card file: anything outside 0..255 counts as 255.
int32_t Channel(int32_t value) {
    return value < 0 || value > 255 ? 255 : value;
}

// The link colours of every database text: normal, pressed, seen.
constexpr int32_t kLinkColours[9] = {191, 0, 34, 131, 52, 131, 255, 80, 80};

// Reads a number as the C library's atoi does (blanks, a sign, digits); held at the 32-bit limits.
int32_t AtoI(std::u16string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == u' ' || (text[at] >= u'\t' && text[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        negative = text[at++] == u'-';
    int64_t value = 0;
    // The cap of 2^32 lies beyond both 32-bit limits, so a longer number still clamps to the right
    // one, while value * 10 + 9 stays far inside 64 bits. No digits at all gives 0, and "12ab"
    // gives 12.
    for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at)
        value = std::min<int64_t>(value * 10 + (text[at] - u'0'), int64_t{1} << 32);
    return Clamp32(negative ? -value : value);
}

// Matches of the words in the text from a position, each search going on after the previous
// match, as the hypertext widget counts them; the joiner reads as the blank it is shown as.
int32_t CountMatches(const std::u16string &text, size_t from, const std::u16string &words) {
    // The words must not be empty, or find would return the same position for ever. Matches do not
    // overlap: "aa" counts once in "aaa". The min keeps substr from throwing when from lies past
    // the end.
    std::u16string shown = text.substr(std::min(from, text.size()));
    std::replace(shown.begin(), shown.end(), u'#', u' ');
    int32_t count = 0;
    for (size_t at = shown.find(words); at != std::u16string::npos; at = shown.find(words, at + words.size()))
        ++count;
    return count;
}

// Borrows the string's own buffer, so the CWStr has to outlive the view.
std::u16string_view View(const CWStr &text) {
    return text.Text() ? std::u16string_view(text.Text(), static_cast<size_t>(text.Length()))
                       : std::u16string_view();
}

} // namespace

// --- blocks and pictures ---

CBDBlocTexte::CBDBlocTexte(int32_t blockId, const CBDBlocTexteDesc &d, const CStr &pageFontName,
                           int32_t pageFontSize, std::unique_ptr<CBJInfo> scene)
    : CNamedObject("Texte", blockId, 0), fontName(pageFontName),
      fontSize(Clamp32(int64_t{pageFontSize} * d.percent / 100)),
      colour(Channel(d.red), Channel(d.green), Channel(d.blue), 255),
      colour2(Channel(d.red2), Channel(d.green2), Channel(d.blue2), 255), left(d.left), top(d.top),
      right(Clamp32(int64_t{d.left} + d.width - 1)), bottom(Clamp32(int64_t{d.top} + d.height - 1)),
      alignment(d.alignment), active(d.active ? 1 : 0), background(d.background), record(std::move(scene)) {
    // Slot 0 is a filler that lets index k match the flag's number. The initialisers above have
    // made right and bottom inclusive: left 10 and width 100 give right 109, and width 0 gives
    // right = left - 1.
    const uint8_t flags[8] = {0, d.flag1, d.flag2, d.flag3, d.flag4, d.flag5, d.flag6, d.flag7};
    for (int k = 1; k < 8; ++k)
        flag[k] = flags[k] ? 1 : 0;
}

// Defaulted here because record's deleter needs the complete CBJInfo, which the header only
// forward-declares.
CBDBlocTexte::~CBDBlocTexte() = default;

// The && chain fixes the order of the fields and stops at the first failed write, in which case
// SaveEndObject is not called.
bool CBDBlocTexte::Save() const {
    return SaveBeginObject() && SaveWriteString("Class ", "CBDBlocTexte") &&
           SaveWriteUInt("ID    ", static_cast<uint32_t>(id)) && SaveWriteBool("Active", active != 0) &&
           (!record || record->Save()) && SaveEndObject();
}

CBDImage::CBDImage(int32_t elementId, const char *picture, int32_t x, int32_t y, bool isIcon, int32_t w,
                   int32_t h)
    : CNamedObject(picture ? picture : "", elementId, 0), left(x), top(y), icon(isIcon ? 1 : 0), width(w),
      height(h) {}

// --- links ---

CBDLinkCounts ParseLinkMarkup(const CWStr &source, const CObjList *cards, CWStr &result,
                              std::vector<CBDLien> &links) {
    // For example, "See @12,3[the old mill]." gives the output "See the#old#mill." and one link
    // with card 12, page 3, text "the old mill" and occurrence 0. New links are appended to the
    // vector, which is not cleared.
    const std::u16string_view text = View(source);
    std::u16string output;
    CBDLinkCounts counts;
    size_t scan = 0;
    size_t previousEnd = 0; // where the previous link's words end in the output
    for (;;) {
        // A failed search passes npos on to the next, so the one test on close covers a missing
        // '@', '[' or ']'.
        size_t at = text.find(u'@', scan);
        const size_t open = at == std::u16string_view::npos ? at : text.find(u'[', at + 1);
        const size_t close = open == std::u16string_view::npos ? open : text.find(u']', open + 1);
        if (close == std::u16string_view::npos) {
            // No markup completes after here: the rest, an '@' included, is plain text.
            output.append(text.substr(scan));
            break;
        }
        // The link is the last '@' before the '['; an earlier one is plain text.
        at = text.rfind(u'@', open);
        // For "a@b @5[x]" this copies "a@b ". An '@' between scan and the '[' is known to exist,
        // so rfind cannot land before scan.
        output.append(text.substr(scan, at - scan));
        const std::u16string_view params = text.substr(at + 1, open - at - 1);
        const std::u16string words(text.substr(open + 1, close - open - 1));
        // Must move on before the test for empty words, otherwise the continue would meet the same
        // markup again without end. "@5[]" thus vanishes from the output and makes no link.
        scan = close + 1;
        if (words.empty())
            continue;
        CBDLien link;
        link.text = CWStr(words.c_str(), static_cast<int32_t>(words.size()));
        // Has to run before the words are appended, so that only matches in front of the link
        // count. For "the mill, @5[mill]" the output so far holds one "mill", so occurrence is 1:
        // the second match, counted from 0.
        link.occurrence = CountMatches(output, previousEnd, words);
        const size_t comma = params.find(u',');
        link.card = params.empty() ? -1 : AtoI(params.substr(0, comma));
        if (comma != std::u16string_view::npos) {
            // The page ends at a second comma: "7,2,9" gives 2. "7,-4" gives 1, while "7," has no
            // digits and gives 0.
            const size_t next = params.find(u',', comma + 1);
            const int32_t page =
                AtoI(params.substr(comma + 1, next == std::u16string_view::npos ? next : next - comma - 1));
            link.page = page < 0 ? 1 : page;
        }
        // The cast requires each node of cards to be a CBDFiche. Without a list or a matching
        // card, seen and active stay 0, so the link counts in links but not in active.
        if (const auto *fiche = cards ? static_cast<const CBDFiche *>(cards->FindById(link.card)) : nullptr) {
            link.seen = fiche->IsPageSeen(link.page) ? 1 : 0;
            link.active = fiche->IsActive() ? 1 : 0;
        }
        ++counts.links;
        if (link.active)
            ++counts.active;
        links.push_back(std::move(link));
        std::u16string joined = words;
        std::replace(joined.begin(), joined.end(), u' ', u'#');
        output += joined;
        previousEnd = output.size();
    }
    result = CWStr(output.c_str(), static_cast<int32_t>(output.size()));
    return counts;
}

// --- the page base ---

CBDPageBase::CBDPageBase(const CStr &folder, const CCatalog *texts, int32_t page, bool pageFlag2,
                         const CStr &font, int32_t size)
    : CNamedObject("Page", page, 0), flag2(pageFlag2 ? 1 : 0), catalog(texts), fontName(font), fontSize(size),
      resolutionFolder(folder) {}

CBDPageBase::~CBDPageBase() = default;

CBDBlocTexte *CBDPageBase::AddTextBlock(int32_t blockId, const CBDBlocTexteDesc &desc,
                                        std::unique_ptr<CBJInfo> scene) {
    // The block's font size is worked out from the page's fontSize now; changing fontSize later
    // leaves existing blocks as they are.
    auto *block = new CBDBlocTexte(blockId, desc, fontName, fontSize, std::move(scene));
    blocks.Insert(block);
    return block;
}

CBDImage *CBDPageBase::AddImage(int32_t elementId, const char *picture, int32_t left, int32_t top, bool icon,
                                int32_t width, int32_t height) {
    auto *image = new CBDImage(elementId, picture, left, top, icon, width, height);
    pictures.Insert(image);
    return image;
}

bool CBDPageBase::HasActiveBlock() const {
    for (CNamedObject *node = blocks.GetHead(); node; node = node->next)
        if (static_cast<CBDBlocTexte *>(node)->active)
            return true;
    return false;
}

CBDBlocTexte *CBDPageBase::FindTextBlock(int32_t blockId) const {
    return static_cast<CBDBlocTexte *>(blocks.FindById(blockId));
}

bool CBDPageBase::GetBlocTexteFlag(int32_t blockId) const {
    const CBDBlocTexte *block = FindTextBlock(blockId);
    // ThrowError has to end the call, since block is null here and the return below reads through
    // it.
    if (!block) {
        ShowWarning("CBDPage::GetBlocTexteFlag - bloctexte : %d inexistant !", blockId);
        ThrowError("CBDPage::GetBlocTexteFlag - bloctexte : %d inexistant !", blockId);
    }
    return block->marked != 0;
}

CWStr CBDPageBase::BlockText(int32_t blockId) const {
    CWStr text;
    // The block id doubles as the text's id in the catalog.
    if (catalog)
        catalog->GetString(blockId, text);
    return text;
}

CBDLinkCounts CBDPageBase::ParseLinks(const CWStr &text, const CObjList *cards,
                                      CWidgetStatiqueMultiHyper *widget) const {
    CWStr output;
    std::vector<CBDLien> links;
    const CBDLinkCounts counts = ParseLinkMarkup(text, cards, output, links);
    // A null widget means that only the counts are wanted. The descriptions keep the order of the
    // links, because each occurrence counts from the end of the link before it.
    if (widget) {
        std::vector<CHyperLinkDesc> descriptions;
        descriptions.reserve(links.size());
        for (const CBDLien &link : links) {
            CHyperLinkDesc d;
            d.active = link.active != 0;
            d.marked = link.seen != 0;
            d.dataA = link.card;
            d.dataB = link.page;
            d.text = link.text;
            d.occurrence = link.occurrence;
            descriptions.push_back(std::move(d));
        }
        widget->SetTextAndLinks(output, &descriptions);
    }
    return counts;
}

CWidgetStatiqueMultiHyper *CBDPageBase::CreateBlockWidget(CWidgetInterface &ui, const CBDBlocTexte &block,
                                                          bool journal) const {
    CCaptionValues caption;
    caption.textId = 0;
    caption.red = block.colour.GetChannel(0);
    caption.green = block.colour.GetChannel(1);
    caption.blue = block.colour.GetChannel(2);
    caption.fontName = block.fontName;
    caption.fontSize = block.fontSize;
    // The caption's slots are one lower than the block's: flag[2] to flag[5] land in slots 1 to 4.
    // Slot 5 is clear only in the journal variant.
    const uint8_t fontFlags[7] = {
        0, block.flag[2], block.flag[3], block.flag[4], block.flag[5], static_cast<uint8_t>(journal ? 0 : 1),
        0};
    std::copy(std::begin(fontFlags), std::end(fontFlags), caption.fontFlags);
    caption.shadow = journal ? 0 : block.flag[7];
    caption.outline = 0;
    caption.alignment = block.alignment;
    caption.margin = 2;
    const char *background = "";
    // A null string and the word "Null" both mean no background; the journal variant takes none
    // whatever the block says.
    if (!journal && block.background.Text() && std::strcmp(block.background.Text(), "Null") != 0)
        background = block.background.Text();
    const int32_t width = Clamp32(int64_t{block.right} - block.left + 1);
    const int32_t height = Clamp32(int64_t{block.bottom} - block.top + 1);
    const int32_t *c = kLinkColours;
    return ui.CreateStatiqueMultiHyper(
        "Bloc_Texte", 0, block.left, block.top, width, height, true, CWStr(), caption, background, false,
        block.flag[1] != 0, block.colour2.GetChannel(0), block.colour2.GetChannel(1),
        block.colour2.GetChannel(2), c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], flag2 != 0);
}

void CBDPageBase::LayoutBlocks(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool hideRule,
                               bool journal) {
    for (CNamedObject *node = blocks.GetHead(); node; node = node->next) {
        const auto &block = *static_cast<CBDBlocTexte *>(node);
        if (!block.active)
            continue;
        CWidgetStatiqueMultiHyper *widget = CreateBlockWidget(ui, block, journal);
        if (root)
            root->AddChild(widget);
        // Parsing comes before the hide test, which needs the counts: two links with none active
        // hide the block, whereas a block without links stays visible.
        const CBDLinkCounts counts = ParseLinks(BlockText(block.id), cards, widget);
        // A block that only leads to cards not open yet has nothing to offer.
        if (hideRule && counts.links > 0 && counts.active == 0)
            widget->Hide();
        widget->runTime = 1;
        // Without a root no tree holds the widget, so it is deleted at once.
        if (!root)
            delete widget;
    }
}

void CBDPageBase::LayoutPictures(CWidgetInterface &ui, CWidgetObjet *root, const char *folder) {
    for (CNamedObject *node = pictures.GetHead(); node; node = node->next) {
        const auto &image = *static_cast<CBDImage *>(node);
        CCaptionValues none; // text id -1
        // Only an icon passes on its stored size; a bitmap is created as 0 by 0, and its width and
        // height have no effect here.
        CWidgetStatique *widget =
            ui.CreateStatique("Bloc_Image", image.id, image.left, image.top, image.icon ? image.width : 0,
                              image.icon ? image.height : 0, false, CWStr(), none, "", "", false);
        if (image.icon)
            widget->SetIcon(image.GetName(), folder);
        else
            widget->SetBitmap(image.GetName(), folder);
        widget->runTime = 1;
        if (root)
            root->AddChild(widget);
        else
            delete widget;
    }
}

// --- the encyclopaedia's page ---

void CBDPage::Layout(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool layoutFlag,
                     bool /*bulletsDisabled*/) {
    seen = 1;
    // The sense is turned round: a false layoutFlag switches the hide rule on.
    LayoutBlocks(ui, root, cards, !layoutFlag, false);
    CStr folder(resolutionFolder);
    folder.AppendText("Sprites\\");
    LayoutPictures(ui, root, folder.Text());
}

// Unlike the journal's page, this writes nothing for its blocks.
bool CBDPage::Save() const {
    return SaveBeginObject() && SaveWriteString("Class", "CBDPage") &&
           SaveWriteUInt("ID   ", static_cast<uint32_t>(id)) && SaveWriteBool("Vue  ", seen != 0) &&
           SaveEndObject();
}

// --- the journal's page ---

CBDPageBaseJeu::CBDPageBaseJeu(const CStr &folder, const CCatalog *texts, int32_t page, bool pageFlag2,
                               const CStr &font, int32_t size, CWidgetStatiqueMultiHyper *entriesWidget,
                               CWidgetObjet *titleWidget)
    : CBDPageBase(folder, texts, page, pageFlag2, font, size), entries(entriesWidget), title(titleWidget) {}

// With layoutFlag set, the blocks are merged into the entries widget; otherwise they stand freely,
// as in the encyclopaedia. Both entries and title may be null and are reused from one layout to
// the next, so each mode has to put their visibility right.
void CBDPageBaseJeu::Layout(CWidgetInterface &ui, CWidgetObjet *root, const CObjList *cards, bool layoutFlag,
                            bool bulletsDisabled) {
    seen = 1;
    if (layoutFlag) {
        LayoutEntries(ui, bulletsDisabled);
    } else {
        if (entries && entries->IsVisible())
            entries->Hide();
        if (title && title->IsVisible())
            title->Hide();
        LayoutBlocks(ui, root, cards, true, true);
    }
    LayoutPictures(ui, root, nullptr);
}

// Builds one string for all entries and, in step with it, the height y at which each entry starts,
// because the bullets are separate widgets placed by coordinates. Text and y must advance by the
// same number of lines, or the bullets drift away from their entries. The first block is the title
// and takes no room in the list.
void CBDPageBaseJeu::LayoutEntries(CWidgetInterface &ui, bool bulletsDisabled) {
    if (title && !title->IsVisible())
        title->Show();
    if (!entries)
        return;
    if (!entries->IsVisible())
        entries->Show();
    int32_t x = 0, y = 0;
    entries->GetPosition(x, y);
    // Done before the test for blocks, so that it also happens on a page without any.
    entries->ClearPuces();
    CNamedObject *first = blocks.GetHead();
    if (!first) {
        entries->SetText(CWStr());
        return;
    }
    if (title)
        title->SetText(BlockText(first->id));
    std::u16string list;
    for (CNamedObject *node = first->next; node; node = node->next) {
        const auto &block = *static_cast<CBDBlocTexte *>(node);
        const CWStr text = BlockText(block.id);
        const std::unique_ptr<CTextBox> measure(entries->CreateTextSprite(text));
        const int32_t lines = measure->GetLineCount(nullptr);
        const int32_t h = measure->lineHeight;
        const bool more = node->next != nullptr;
        // Here flag[2] decides on a bullet, whereas CreateBlockWidget passes it on as a font flag.
        // The button is a square one line high, and block 1203 gets button id 501203.
        if (block.active && block.flag[2]) {
            const char *picture = GetBlocTexteFlag(block.id) ? "maing" : "maind";
            CWidgetBouton *bullet =
                ui.CreateBouton("Puce_bouton", block.id + kBulletIdOffset, x, y, h, h, false, CWStr(),
                                CCaptionValues(), picture, picture, picture, "", "", false);
            bullet->SetEnabled(!bulletsDisabled);
            entries->AddPuce(bullet);
            bullet->SetRollover(true, 104);
        }
        // Comes after the bullet, which needs the top of the entry. From y 100, 3 lines of height
        // 20 lead to 160, and the blank line added below leads to 180 for the next entry, whether
        // this one is active or not.
        y += lines * h;
        if (block.active) {
            list.append(View(text));
            if (more) {
                // The first break ends the entry's last line; the second makes the blank line that
                // the extra h accounts for.
                list += u"\n\n";
                y += h;
            }
        } else {
            // What is not written yet keeps its room, so the bullets below stay where they will be.
            for (int32_t k = 0; k < lines; ++k)
                list += u"..........\n";
            y += h;
            // The last dotted line has already ended with a break, so a single one makes the blank
            // line.
            if (more)
                list += u"\n";
        }
    }
    entries->SetText(CWStr(list.c_str(), static_cast<int32_t>(list.size())));
}

bool CBDPageBaseJeu::Save() const {
    if (!SaveBeginObject() || !SaveWriteString("Class", "CBDPageBaseJeu") ||
        !SaveWriteUInt("ID ", static_cast<uint32_t>(id)) || !SaveWriteBool("Vue", seen != 0))
        return false;
    // Inactive blocks are saved too, in list order, and one failure abandons the rest.
    for (CNamedObject *node = blocks.GetHead(); node; node = node->next)
        if (!static_cast<CBDBlocTexte *>(node)->Save())
            return false;
    return SaveEndObject();
}
