/*
 * Shares loaded sounds between voices: a request for a voice first finds or loads the buffer of
 * that name, then binds a new voice to it and files it in the bank's own list or in a group's. The
 * buffer's use count, raised and lowered by its voices, decides when deleting a voice also deletes
 * the buffer. Voices in groups are reached only through the group calls, the others only through
 * the voice calls.
 */
#include "media/sound_bank.h"

CSndGroup::CSndGroup(const char *name, int32_t id) : CNamedObject(name, id, 0) {}

CSndBank::CSndBank(const char *primaryFolder_, const char *fallbackFolder_)
    : primaryFolder(primaryFolder_), fallbackFolder(fallbackFolder_) {}

CSndBank::~CSndBank() {
    // Voices lower their buffers' use counts as they go, so the buffers go last.
    groups.Clear();
    voices.Clear();
    buffers.Clear();
}

CSndBuffer *CSndBank::GetBuffer(const char *name, int32_t id, bool quiet) {
    // A buffer found by name is returned as it is; the id and quiet matter only for a new load.
    if (auto *found = static_cast<CSndBuffer *>(buffers.FindByName(name, nullptr, true, true)))
        return found;
    auto *buffer = new CSndBuffer(name, id);
    if (!buffer->Load(primaryFolder.Text(), true) && !fallbackFolder.IsEmpty())
        buffer->Load(fallbackFolder.Text(), quiet);
    // Judges both attempts together. A failed buffer never enters the list, so the next request
    // for the name tries the files again.
    if (!buffer->IsLoaded()) {
        delete buffer;
        return nullptr;
    }
    buffers.Insert(buffer);
    return buffer;
}

CSndVoice *CSndBank::CreateVoice(const char *name, int32_t id, bool quiet) {
    // The id names the voice; a buffer loaded here gets -1, as buffers are looked up by name.
    CSndBuffer *buffer = GetBuffer(name, -1, quiet);
    if (!buffer)
        return nullptr;
    auto *voice = new CSndVoice(buffer, name, id);
    voices.Insert(voice);
    return voice;
}

CSndVoice3D *CSndBank::CreateVoice3D(const char *name, int32_t id, bool quiet) {
    CSndBuffer *buffer = GetBuffer(name, -1, quiet);
    if (!buffer)
        return nullptr;
    auto *voice = new CSndVoice3D(buffer, name, id, -1.0f, -1.0f);
    voices.Insert(voice);
    return voice;
}

bool CSndBank::DeleteVoice(int32_t id) {
    auto *voice = static_cast<CSndVoice *>(voices.FindById(id));
    if (!voice)
        return false;
    // Fetched now because the voice is gone when the count is tested. The voice's destructor
    // lowers the count, so the test must follow the delete: with two voices on a buffer, the first
    // deletion leaves 1 and keeps it, the second leaves 0 and frees it.
    CSndBuffer *buffer = voice->buffer;
    // A play left running after its voice is gone could never be stopped again.
    voice->Stop();
    voices.Remove(voice);
    delete voice;
    if (buffer->useCount <= 0) {
        buffers.Remove(buffer);
        delete buffer;
    }
    return true;
}

bool CSndBank::StopAllVoices() {
    bool result = false;
    for (CNamedObject *node = voices.GetHead(); node; node = node->next)
        result = static_cast<CSndVoice *>(node)->Stop();
    return result;
}

bool CSndBank::AddGroup(const char *name, int32_t id) {
    groups.Insert(new CSndGroup(name, id));
    return true;
}

CSndGroup *CSndBank::FindGroup(int32_t id) const {
    return static_cast<CSndGroup *>(groups.FindById(id));
}

namespace {

// A voice of the named sound filed in the group; null without the group or the sound.
template <class Voice, class... Extra>
Voice *NewGroupVoice(CSndBank &bank, CSndGroup *group, const char *name, int32_t id, bool quiet,
                     Extra... extra) {
    // Tested before the buffer is fetched, so an unknown group loads no file.
    if (!group)
        return nullptr;
    CSndBuffer *buffer = bank.GetBuffer(name, -1, quiet);
    if (!buffer)
        return nullptr;
    auto *voice = new Voice(buffer, name, id, extra...);
    group->voices.Insert(voice);
    return voice;
}

} // namespace

CSndVoice *CSndBank::CreateGroupVoice(int32_t groupId, const char *name, int32_t id, bool quiet) {
    return NewGroupVoice<CSndVoice>(*this, FindGroup(groupId), name, id, quiet);
}

CSndVoice3D *CSndBank::CreateGroupVoice3D(int32_t groupId, const char *name, int32_t id, bool quiet) {
    return NewGroupVoice<CSndVoice3D>(*this, FindGroup(groupId), name, id, quiet, -1.0f, -1.0f);
}

bool CSndBank::DeleteGroup(int32_t id) {
    CSndGroup *group = FindGroup(id);
    if (!group)
        return false;
    // Takes the head afresh each round, since the voice just handled is deleted and its link to
    // the next one goes with it. A buffer survives while a voice elsewhere in the bank still uses
    // it.
    while (auto *voice = static_cast<CSndVoice *>(group->voices.GetHead())) {
        CSndBuffer *buffer = voice->buffer;
        // A play left running after its voice is gone could never be stopped again (a loop would
        // sound for ever while another voice keeps the buffer).
        voice->Stop();
        group->voices.Remove(voice);
        delete voice;
        if (buffer->useCount <= 0) {
            buffers.Remove(buffer);
            delete buffer;
        }
    }
    groups.Remove(group);
    delete group;
    return true;
}

bool CSndBank::StopGroup(int32_t id) {
    CSndGroup *group = FindGroup(id);
    if (!group)
        return false;
    // The voices stay in the group with their buffers, ready to be played again; an empty group
    // also gives true.
    for (CNamedObject *node = group->voices.GetHead(); node; node = node->next)
        static_cast<CSndVoice *>(node)->Stop();
    return true;
}
