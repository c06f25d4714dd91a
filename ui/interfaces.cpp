/*
 * Holds the state that the widgets share: settings, texts, the registry of interfaces and the
 * sounds that outlive their widgets. InitInterfaces fills the settings and ShutdownInterfaces puts
 * them back to their defaults; text lookups work before and after, and then find an empty catalog.
 * A buffer given up by a bank passes through KeepSoundToItsEnd, which either deletes it or parks
 * it in a list that ReleaseEndedSounds sweeps.
 */
#include "ui/interfaces.h"

#include "framework/debug_stream.h"
#include "framework/task_registry.h"
#include "host/sound.h"
#include "media/sound_bank.h"
#include "media/sound_driver.h"
#include "platform/display_window.h"
#include "ui/widget.h"
#include "ui/widget_interface.h"

#include <memory>

InterfaceSettings Interfaces;

namespace {
// The interface texts; null until InitInterfaces, empty when the catalog could not be loaded.
std::unique_ptr<CCatalog> gTexts;

// Falls back to an empty catalog, so callers get a valid reference even while gTexts is null.
const CCatalog &Texts() {
    static const CCatalog none;
    return gTexts ? *gTexts : none;
}

// The buffers kept while they end.
CObjList &EndingSounds() {
    static CObjList buffers;
    return buffers;
}

// Some play of the buffer's sound is running and none loops (a loop would never end).
bool PlaysToAnEnd(const CSndBuffer &buffer) {
    // Without a sound manager or loaded data nothing can be playing, and false tells the callers
    // to delete the buffer.
    if (!TheSoundManager || !buffer.IsLoaded())
        return false;
    bool playing = false;
    for (const int32_t index : buffer.record->bufferIndex) {
        const SoundBufferRecord *slot = TheSoundManager->GetInstanceBuffer(index);
        // A slot counts only while its owner is this buffer's record. Otherwise an index whose
        // slot now plays another sound would keep this buffer alive.
        if (!slot || slot->owner != buffer.record.get() || !slot->buffer || !slot->buffer->IsPlaying())
            continue;
        // One looping play decides for the whole buffer, even when another play of it would end by
        // itself.
        if (slot->buffer->IsLooping())
            return false;
        playing = true;
    }
    return playing;
}
} // namespace

void InitInterfaces(const char *templateFolder, const char *templateSuffix, const char *secondFolder,
                    const char *catalogPath, const char *fontName, int32_t fontSize) {
    Interfaces.templateFolder = templateFolder;
    Interfaces.templateSuffix = templateSuffix;
    Interfaces.secondFolder = secondFolder;
    gTexts = std::make_unique<CCatalog>();
    if (!gTexts->Load(catalogPath))
        DebugStream << "interface texts " << (catalogPath ? catalogPath : "") << ": not loaded\n";
    Interfaces.fontName = fontName ? fontName : "";
    Interfaces.fontSize = fontSize;
    Interfaces.initialised = true;
    ResetTooltipState();
    // Comes after secondFolder is stored, because SetResolution builds the resolution folder from
    // it.
    SetResolution(-1);
}

void SetResolution(int32_t width) {
    if (width == -1)
        width = DisplayWindow.GetWidth();
    const char *folder = nullptr;
    int32_t height = 0;
    switch (width) {
    case 640:
        folder = "640X480\\";
        height = 480;
        break;
    case 800:
        folder = "800X600\\";
        height = 600;
        break;
    case 1024:
        folder = "1024X768\\";
        height = 768;
        break;
    default:
        return;
    }
    // Folder, width and height change together and only for a known width, so they can't disagree:
    // 800 always comes with "800X600\" and 600.
    Interfaces.resolutionFolder = ConcatStrText(Interfaces.secondFolder, folder);
    Interfaces.resolution = width;
    Interfaces.height = height;
}

void SetRightToLeft(bool rightToLeft) {
    if (Interfaces.rightToLeft == rightToLeft)
        return;
    Interfaces.rightToLeft = rightToLeft;
    for (CNamedObject *node = GetInterfaceRegistry().GetHead(); node;) {
        // Read before the screen is called, so the walk goes on even if that call removes the node
        // from the registry.
        CNamedObject *next = node->next;
        CTask *task = FindTaskById(node->id);
        // A modal interface isn't found among the running tasks, so the modal ones are searched
        // second.
        if (!task)
            task = FindModalTask(node->id);
        if (auto *screen = dynamic_cast<CWidgetInterface *>(task))
            screen->SetRightToLeft(rightToLeft);
        node = next;
    }
}

bool IsRightToLeft() {
    return Interfaces.rightToLeft;
}

void ShutdownInterfaces() {
    if (Tooltip.shown) {
        Tooltip.text.reset();
        Tooltip.shown = 0;
    }
    gTexts.reset();
    EndingSounds().Clear();
    Interfaces = InterfaceSettings{};
}

void KeepSoundToItsEnd(CSndBuffer *buffer) {
    // Each buffer handed over also triggers a sweep, which keeps the list from growing with sounds
    // that are over.
    ReleaseEndedSounds();
    if (!buffer)
        return;
    // Ownership ends here for the caller: the pointer may already be deleted on return.
    if (PlaysToAnEnd(*buffer))
        EndingSounds().Insert(buffer);
    else
        delete buffer;
}

void ReleaseSoundBank(std::unique_ptr<CSndBank> bank) {
    if (!bank)
        return;
    // The voices first: they hold their buffers' use counts.
    bank->groups.Clear();
    bank->voices.Clear();
    // The head is read afresh on each pass and unlinked before it is handed on, so the loop ends
    // with an empty list and the bank can't free a buffer that is kept.
    while (auto *buffer = static_cast<CSndBuffer *>(bank->buffers.GetHead())) {
        bank->buffers.Remove(buffer);
        KeepSoundToItsEnd(buffer);
    }
}

void ReleaseEndedSounds() {
    for (CNamedObject *node = EndingSounds().GetHead(); node;) {
        // Must be read before the node is deleted.
        CNamedObject *next = node->next;
        if (!PlaysToAnEnd(*static_cast<CSndBuffer *>(node))) {
            EndingSounds().Remove(node);
            delete node;
        }
        node = next;
    }
}

int32_t KeptSoundCount() {
    int32_t count = 0;
    for (CNamedObject *node = EndingSounds().GetHead(); node; node = node->next)
        ++count;
    return count;
}

CStr GetInterfaceFontName() {
    return Interfaces.fontName;
}

const CCatalog &GetInterfaceCatalog() {
    return Texts();
}

CWStr GetInterfaceText(int32_t number) {
    CWStr text;
    Texts().GetString(number, text);
    return text;
}

CObjList &GetInterfaceRegistry() {
    static CObjList registry;
    return registry;
}

void RegisterInterface(int32_t taskId) {
    // The registry's node is allocated here and deleted by UnregisterInterface, so the two calls
    // belong in pairs. An id that isn't registered is ignored there.
    GetInterfaceRegistry().Insert(new CNamedObject(nullptr, taskId, 0));
}

void UnregisterInterface(int32_t taskId) {
    if (CNamedObject *node = GetInterfaceRegistry().FindById(taskId)) {
        GetInterfaceRegistry().Remove(node);
        delete node;
    }
}

CPixelFormat InterfacePixelFormat() {
    if (ScreenPixelFormat.bitCount == 16)
        return ScreenPixelFormat;
    return CPixelFormat::FromCode(138);
}
