// The interpreter's section "Int" of a save: the story position, then one "Scope" block per level
// with its variables' values and its handlers' states. A loaded game has loaded the scripts of the
// saved position afresh and run their INIT lists; the section only puts values and states back
// over what the scripts made.
#include "narrative/interp.h"

#include "adventure/aengine.h"
#include "framework/save_archive.h"
#include "narrative/interp_handlers.h"

#include <cstring>
#include <map>
#include <tuple>

namespace {

bool IsClass(const CStr &className, const char *expected) {
    return className.Text() && std::strcmp(className.Text(), expected) == 0;
}

// Scope blocks carry no ids.
SaveChild NextChild(CStr &className) {
    uint32_t id = 0;
    return SaveNextChild(false, className, id);
}

bool ReadUnsigned(const char *key, const char *format, uint32_t *out, int32_t wanted) {
    SaveValue values[2] = {};
    int32_t count = 0;
    if (!SaveReadKey(key, format, values, count) || count != wanted)
        return false;
    for (int32_t i = 0; i < wanted; ++i)
        out[i] = static_cast<uint32_t>(values[i]);
    return true;
}

// ---- writing ----

// Every conditional block of the list writes its record (an IF writes none), then its body does,
// depth first.
bool SaveHandlers(CInterp &interp, CObjList &list) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *statement = static_cast<CInterpStatement *>(node);
        if (statement->Kind() != InterpStatementBlock)
            continue;
        auto *block = static_cast<CScriptHandler *>(statement);
        if (!block->Save(interp) || !SaveHandlers(interp, block->body))
            return false;
    }
    return true;
}

// ---- reading back ----

// What identifies a handler's record: its kind, the id, and for a dialog the entry kind and id.
using HandlerKey = std::tuple<int32_t, uint32_t, uint32_t, uint32_t>;

HandlerKey KeyOf(CInterp &interp, CScriptHandler &handler) {
    const int32_t level = handler.Level();
    const uint32_t id = OperandWord(handler.first.get(), interp, level);
    if (handler.handlerKind == HandlerOnDial) {
        const auto &dial = static_cast<OnDial &>(handler);
        return {HandlerOnDial, id, static_cast<uint32_t>(dial.entryKind),
                OperandWord(handler.second.get(), interp, level)};
    }
    return {handler.handlerKind, id, 0u, 0u};
}

// The `skip`-th handler (from 0) of the list with that key, depth first through the bodies; null
// when there are not that many. `skip` counts down as matches go by.
CScriptHandler *FindHandler(CInterp &interp, CObjList &list, const HandlerKey &key, int32_t &skip) {
    for (CNamedObject *node = list.GetHead(); node; node = node->next) {
        auto *statement = static_cast<CInterpStatement *>(node);
        if (statement->Kind() != InterpStatementBlock)
            continue;
        auto *block = static_cast<CScriptHandler *>(statement);
        if (block->handlerKind != HandlerIf && KeyOf(interp, *block) == key && skip-- == 0)
            return block;
        if (CScriptHandler *found = FindHandler(interp, block->body, key, skip))
            return found;
    }
    return nullptr;
}

bool RestoreHandler(CScriptHandler &handler) {
    switch (handler.handlerKind) {
    case HandlerOnEvent:
        return static_cast<OnEvent &>(handler).Restore();
    case HandlerOnDial:
        return static_cast<OnDial &>(handler).Restore();
    case HandlerOnFight:
        return static_cast<OnFight &>(handler).Restore();
    default:
        return false;
    }
}

// The inside of a "Scope" block: its "Vars", then its "Handlers". False where the block is damaged;
// what was read before stays restored.
bool RestoreScopeBlock(CInterpScope &scope, CInterp &interp) {
    CObjList &variables = scope.variables;
    CStr className;
    if (NextChild(className) != SaveChild::Object || !IsClass(className, "Vars"))
        return false;
    CStr key, valueText;
    for (bool end = false;;) {
        if (!SaveNextKey(key, valueText, end))
            return false;
        if (end)
            break;
        if (std::strcmp(key.Text(), "Class") == 0)
            continue;
        SaveValue value = 0;
        int32_t parsed = 0;
        if (!SaveParseValues(valueText.Text(), "u", &value, parsed) || parsed != 1)
            continue;
        // Only what the loaded scripts declare comes back; the rest of the save is of no use to them.
        CNamedObject *variable = variables.FindByName(key.Text(), nullptr, true);
        if (!variable || !scope.values || variable->id < 0 || variable->id >= scope.count)
            continue;
        scope.values[variable->id] = static_cast<uint32_t>(value);
        variable->key = static_cast<int32_t>(value);
    }

    if (NextChild(className) != SaveChild::Object || !IsClass(className, "Handlers"))
        return false;
    // Two handlers on the same event (or entry, or combat) each get their own record back: the
    // n-th record of a key goes to the n-th handler with that key.
    std::map<HandlerKey, int32_t> seen;
    for (;;) {
        switch (NextChild(className)) {
        case SaveChild::End:
            return true;
        case SaveChild::Broken:
            return false;
        case SaveChild::Object:
            break;
        }
        int32_t kind = HandlerIf;
        if (IsClass(className, "OnEvent"))
            kind = HandlerOnEvent;
        else if (IsClass(className, "OnDial"))
            kind = HandlerOnDial;
        else if (IsClass(className, "OnFight"))
            kind = HandlerOnFight;
        uint32_t id = 0;
        uint32_t sub[2] = {0, 0};
        if (kind == HandlerOnDial && !ReadUnsigned("Sub", "uu", sub, 2))
            return false;
        if (kind != HandlerIf && ReadUnsigned("ID", "u", &id, 1)) {
            const HandlerKey handlerKey{kind, id, sub[0], sub[1]};
            int32_t skip = seen[handlerKey]++;
            if (CScriptHandler *handler = FindHandler(interp, scope.loop, handlerKey, skip))
                RestoreHandler(*handler);
        }
        if (!SaveSkipBlock())
            return false;
    }
}

} // namespace

bool CInterp::Save() {
    const int32_t area = engine ? engine->GetCurrentArea() : kAdvNone;
    bool ok = SaveWriteSection("Int") && SaveWriteUInt("Side ", side) && SaveWriteUInt("Quest", quest) &&
              SaveWriteUInt("Chapt", chapter) && SaveWriteInt("Area ", area);
    for (CInterpScope &scope : scopes) {
        ok = ok && SaveBeginObject() && SaveWriteString("Class", "Scope");
        ok = ok && SaveBeginObject() && SaveWriteString("Class", "Vars");
        int32_t position = 0;
        for (CNamedObject *node = scope.variables.GetHead(); ok && node && position < scope.count;
             node = node->next, ++position)
            ok = SaveWriteUInt(node->GetName(), scope.values[position]);
        ok = ok && SaveEndObject();
        ok = ok && SaveBeginObject() && SaveWriteString("Class", "Handlers") &&
             SaveHandlers(*this, scope.loop) && SaveEndObject();
        ok = ok && SaveEndObject();
    }
    return ok;
}

bool CInterpScope::Restore(CInterp &interp) {
    CStr className;
    switch (NextChild(className)) {
    case SaveChild::Broken:
        return false;
    case SaveChild::End:
        // A closing brace where the scope should be: nothing of this level is in the save.
        return false;
    case SaveChild::Object:
        break;
    }
    if (!IsClass(className, "Scope")) {
        SaveSkipBlock();
        return false;
    }
    // Whatever happens inside, the next level reads on after this block.
    SaveArchiveInfo.reader->PushPosition();
    const bool restored = RestoreScopeBlock(*this, interp);
    SaveArchiveInfo.reader->PopPosition();
    SaveSkipBlock();
    return restored;
}
