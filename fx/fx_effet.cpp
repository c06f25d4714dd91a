// The effect descriptor: its files (".eff", "fxauto.cfg", the scripts), the shared meshes and
// tables, and the creation and removal of its instances. Playing, the update, the callbacks and
// the save record live in fx_effet_play.cpp.
#include "fx/fx_effet.h"

#include "entities/entity_script.h"
#include "entities/objman.h"
#include "framework/debug_stream.h"
#include "framework/errors.h"
#include "geometry/model_lib.h"
#include "media/sound_bank.h"

#include <cstdio>

namespace {

using Lx = CFXScriptLexer;

// Join adds no separator of its own, so a folder value has to bring one: "fx/", "scripts/", "burn"
// and ".ses" give "fx/scripts/burn.ses". The last two pieces may be null and are then skipped.
CStr Join(const CStr &a, const CStr &b, const char *c = nullptr, const char *d = nullptr) {
    CStr path = ConcatStrStr(a, b);
    if (c)
        path.AppendText(c);
    if (d)
        path.AppendText(d);
    return path;
}

// Decides whether two part lines name the same script and so share one table: "Burn" and "burn"
// do.
bool SameNoCase(const std::string &a, const std::string &b) {
    return CompareNoCase(a.c_str(), b.c_str()) == 0;
}

} // namespace

// A null folder or name becomes an empty string. Folder has to be set before the body runs,
// because ReadConfiguration builds its path from it, and LoadEff later needs the ScriptFolder read
// there.
CFXEffet::CFXEffet(ObjMan *owner, CSndBank *soundBank, const char *folder, const char *name_)
    : CNamedObject(name_, 0, 0), Name(name_ ? name_ : ""), Owner(owner), Folder(folder ? folder : ""),
      SoundBank(soundBank) {
    ReadConfiguration();
}

CFXEffet::~CFXEffet() {
    // Parts and character effects first: they hold copies bound to the tables and frames of the
    // shared meshes, which go after them.
    while (!Autonomes.empty())
        RemoveInstance(Autonomes.back().Id);
    Persos.clear();
    PersoEntities.clear();
    AllParts.Clear();
    PartDefs.clear();
    PersoDef.reset();
    // RemoveInstance has already destroyed the callbacks of the autonomous instances; what remains
    // here watches other ids.
    Callbacks.Clear();
    // Each shared mesh was constructed with a pointer to its model library, so the meshes go
    // before the libraries.
    SharedMeshes.Clear();
    ModelLibs.Clear();
}

// A missing "fxauto.cfg" is not an error: the subfolder members keep their initial values and the
// constructor carries on.
void CFXEffet::ReadConfiguration() {
    const CStr fileName = Join(Folder, CStr(), "fxauto.cfg");
    CEntityScriptReader reader(fileName.Text());
    if (!reader.Load(false))
        return;
    if (const CEntityScriptRecord *path = reader.FindRecordById(ES_PATH, 0)) {
        path->GetStringArg(EK_MESH, MeshFolder, 0, 0);
        path->GetStringArg(EK_TEXTURE, TextureFolder, 0, 0);
        path->GetStringArg(EK_ANIM, AnimFolder, 0, 0);
        path->GetStringArg(EK_AUTO, AutoFolder, 0, 0);
        path->GetStringArg(EK_PROGRAM, ProgramFolder, 0, 0);
    }
}

// Kind starts as kPerso and PersoDef as null, so a file with an unknown kind word still loads, but
// creating an instance from it then ends in the "aucun effet" warning. Called after the
// constructor, which has read ScriptFolder.
bool CFXEffet::LoadEff() {
    Lx lexer;
    const CStr folder = Join(Folder, ScriptFolder);
    const CStr fileName = Join(Name, CStr(), ".eff");
    if (!lexer.Open(folder.Text(), fileName.Text()))
        return false;
    // The first two tokens are not read; the third is the kind.
    lexer.Next();
    lexer.Next();
    const char *kind = lexer.TokenText();
    if (CompareNoCase(kind, "PERSO") == 0) {
        Kind = kPerso;
        lexer.Next();
        while (lexer.TokenKind() != Lx::kEnd) {
            auto def = std::make_unique<CFXPersoDef>();
            def->Script = lexer.TokenText();
            // The optional values are positional: a volume is looked for only after a sound, and a
            // loop flag only after a volume. Each Next that fails its test leaves the lexer on a
            // token not yet used, which the outer loop takes as the start of the next record.
            if (lexer.Next() == Lx::kWord) {
                def->Sound = lexer.TokenText();
                if (lexer.Next() == Lx::kNumber) {
                    def->Volume = lexer.TokenNumber();
                    if (lexer.Next() == Lx::kNumber) {
                        def->Loop = lexer.TokenNumber() == 1 ? 1 : 0;
                        lexer.Next();
                    }
                }
            }
            // Each record replaces the one before it, so the last one in the file is the one
            // played.
            PersoDef = std::move(def);
        }
    } else if (CompareNoCase(kind, "AUTONOME") == 0) {
        Kind = kAutonome;
        lexer.Next();
        while (lexer.TokenKind() != Lx::kEnd) {
            auto def = std::make_unique<CFXPartDef>();
            def->Model = lexer.TokenText();
            // The model, part name and script are mandatory and may spread over several lines,
            // since only the end of the file cuts them short. The options after them must stand on
            // the script name's line.
            std::string *names[] = {&def->PartName, &def->Script};
            bool complete = true;
            for (std::string *field : names) {
                if (lexer.Next() == Lx::kEnd) {
                    complete = false;
                    break;
                }
                *field = lexer.TokenText();
            }
            if (!complete) {
                DebugStream << "CFXEffet: " << fileName.Text()
                            << ": the last part line has fewer than three names, "
                            << "ignored\n";
                break;
            }
            // The line of the script name bounds the options. "fire p1 burn nozbuffer Hand boom 80
            // 1" gives model fire, part name p1, script burn, ZBuffer 0, frame Hand, sound boom,
            // volume 80 and loop 1.
            const int32_t line = lexer.TokenLine();
            bool frameSeen = false;
            lexer.Next();
            while (lexer.TokenKind() == Lx::kWord && lexer.TokenLine() == line) {
                const char *word = lexer.TokenText();
                // "nozbuffer" is tested first, so it can stand before or after the frame and is
                // never taken for a frame or sound name. A sound can only follow a frame, as the
                // first other word is always the frame.
                if (CompareNoCase(word, "nozbuffer") == 0) {
                    def->ZBuffer = 0;
                    lexer.Next();
                } else if (!frameSeen) {
                    def->Frame = word;
                    frameSeen = true;
                    lexer.Next();
                } else {
                    def->Sound = word;
                    // The line test keeps a number that opens the next line from being read as
                    // this part's volume. The token stays current and starts the next record. A
                    // loop value other than 1 counts as 0.
                    if (lexer.Next() == Lx::kNumber && lexer.TokenLine() == line) {
                        def->Volume = lexer.TokenNumber();
                        if (lexer.Next() == Lx::kNumber && lexer.TokenLine() == line) {
                            def->Loop = lexer.TokenNumber() == 1 ? 1 : 0;
                            lexer.Next();
                        }
                    }
                }
            }
            PartDefs.push_back(std::move(def));
        }
    }
    // Any other kind word: a descriptor without records.
    return true;
}

// The size limit matters because the parser takes the length as an int32_t, and GetEffectTable
// casts it down without a further test.
bool CFXEffet::ReadScript(const char *script, std::string &text) {
    const CStr path = Join(Folder, ScriptFolder, script, ".ses");
    if (ReadFXScriptFile(path.Text(), text) && text.size() <= static_cast<size_t>(INT32_MAX))
        return true;
    ShowWarning("CFXEffet() :\n %s Fichier script introuvable !!\n", path.Text());
    return false;
}

// The search also covers the record itself. BuildParts stores the table in its record and removing
// an instance leaves it there, so each script that could be read is parsed once and later
// instances reuse the result. Null means only that the script could not be read.
std::shared_ptr<CFXTable> CFXEffet::GetEffectTable(CFXAutonome &part, const CFXPartDef &def) {
    for (const auto &other : PartDefs)
        if (other->Table && SameNoCase(other->Script, def.Script))
            return other->Table;
    std::string text;
    if (!ReadScript(def.Script.c_str(), text))
        return nullptr;
    CObjetEffets reader(&part, Join(Folder, ScriptFolder).Text());
    // A script that does not parse leaves the part an empty table.
    reader.Parse(text.data(), static_cast<int32_t>(text.size()), def.Script.c_str());
    return std::make_shared<CFXTable>(reader.GetEffects());
}

// The model name is the cache key, so all parts and instances of this descriptor that name one
// model use one mesh. A cached mesh whose materials are no longer current gets them applied again,
// part by part, before it is handed out.
CMeshObject3D *CFXEffet::GetSharedMesh(const CFXPartDef &def) {
    if (auto *mesh =
            static_cast<CMeshObject3D *>(SharedMeshes.FindByName(def.Model.c_str(), nullptr, true, true))) {
        if (!mesh->materialsCurrent)
            for (int32_t k = 0; k < mesh->partCount; ++k)
                mesh->ApplyPartMaterials(static_cast<uint32_t>(k));
        return mesh;
    }
    // The library is declared before the mesh that points to it, so when loading fails the mesh is
    // destroyed first. Both pass to the descriptor's lists only after a successful load, which
    // leaves no half-loaded entry for a later lookup to find.
    auto library = std::make_unique<CModelLib>(def.Model.c_str(), 0, Join(Folder, AnimFolder).Text(), 0);
    auto mesh =
        std::make_unique<CStaticMeshObject>(def.Model.c_str(), 0, 100, library.get(), 0, 0, 1, 0, 1, 0);
    if (!mesh->LoadModel(Join(Folder, MeshFolder).Text(), Join(Folder, TextureFolder).Text(), nullptr))
        return nullptr;
    ModelLibs.Insert(library.release());
    CMeshObject3D *shared = mesh.release();
    SharedMeshes.Insert(shared);
    return shared;
}

// A descriptor has one sound group, created under the id of the first instance that needs it. If
// ids 12 and 15 both play sounds and 12 comes first, both use group 12. It stays until
// DeleteSoundGroup, even when instance 12 is removed.
void CFXEffet::EnsureSoundGroup(int32_t fxId) {
    if (!SoundBank || SoundGroup != -1)
        return;
    SoundBank->AddGroup(Name.Text(), fxId);
    SoundGroup = fxId;
}

// Returns a part that the caller owns and that is not yet in AllParts; BuildParts inserts it once
// its table is known. On failure a warning has been shown and nothing is kept except a mesh that
// did load.
CFXAutonome *CFXEffet::CreateAutonome(const CFXPartDef &def, int32_t fxId, int32_t size) {
    char partName[160];
    std::snprintf(partName, sizeof partName, "%s_%d", def.PartName.c_str(), fxId);
    CMeshObject3D *mesh = GetSharedMesh(def);
    if (!mesh) {
        const CStr path = Join(Folder, MeshFolder, def.Model.c_str(), ".db");
        ShowWarning("CFXEffet() :\n %s Objet introuvable !!\n", path.Text());
        return nullptr;
    }
    CDecMan *decMan = Owner ? Owner->decMan : nullptr;
    auto part = std::make_unique<CFXAutonome>(decMan, fxId, partName, mesh, &AllParts, size);
    if (!part->Setup(nullptr, nullptr, nullptr, nullptr, nullptr)) {
        ShowWarning("CFXEffet() :\n %s : objet %s invalide !!\n", Name.Text(), partName);
        return nullptr;
    }
    if (SoundBank && !def.Sound.empty()) {
        EnsureSoundGroup(fxId);
        part->SetSound(SoundBank, SoundGroup, def.Sound.c_str(), def.Volume, def.Loop);
    }
    return part.release();
}

bool CFXEffet::BuildParts(int32_t fxId, int32_t size, Instance &instance) {
    instance.Id = fxId;
    // The slots are sized up front because they are filled from the back and must keep the index
    // of their part line: CreateLinked looks up PartDefs[k] for Parts[k], and slot 0 is the part
    // StartInstance starts.
    instance.Parts.assign(PartDefs.size(), nullptr);
    auto dropParts = [&] {
        for (CFXAutonome *&part : instance.Parts) {
            if (!part)
                continue;
            // A part may fail before it is inserted, so membership is tested first. A part alone
            // in the list has neither neighbour, which is why the head is compared as well.
            if (part->previous || part->next || AllParts.GetHead() == part)
                AllParts.Remove(part);
            delete part;
            part = nullptr;
        }
    };
    try {
        // From the last line to the first: the sub-effects a part's script starts exist when its
        // table is bound.
        for (size_t k = PartDefs.size(); k-- > 0;) {
            CFXPartDef &def = *PartDefs[k];
            CFXAutonome *part = CreateAutonome(def, fxId, size);
            if (!part) {
                dropParts();
                return false;
            }
            // Stored at once, so that dropParts also finds this part if a later step fails or
            // throws. The instance holds raw pointers and would not free them itself.
            instance.Parts[k] = part;
            std::shared_ptr<CFXTable> table = GetEffectTable(*part, def);
            if (!table) {
                dropParts();
                return false;
            }
            AllParts.Insert(part);
            def.Table = table;
            part->SetEffects(*table);
            part->depthTest = def.ZBuffer;
            if (k != 0)
                part->ResetComponents();
        }
    } catch (...) {
        dropParts();
        throw;
    }
    return true;
}

bool CFXEffet::CreateAutonomes(int32_t fxId, CPlacedObject *box, int32_t area, int32_t size) {
    // The old instance and the callbacks watching the id go before anything is checked. A failed
    // creation therefore leaves the id without an instance, and callbacks have to be added after
    // this call.
    RemoveInstance(fxId);
    if (Kind != kAutonome || PartDefs.empty()) {
        if (Kind == kAutonome || !PersoDef)
            ShowWarning("CFXEffet() :\n %s.eff ne d\xE9"
                        "crit aucun effet !!\n",
                        Name.Text());
        return false;
    }
    Instance instance;
    if (!BuildParts(fxId, size, instance))
        return false;
    for (CFXAutonome *part : instance.Parts) {
        if (box) {
            part->PlaceAt(box->GetFrame(), true);
            part->Area = area;
            part->SetModule(box->owner);
        } else {
            part->Area = -1;
            part->SetModule(-1);
        }
    }
    Autonomes.push_back(std::move(instance));
    ++InstanceCount;
    return true;
}

bool CFXEffet::CreateLinked(int32_t fxId, Entite *character, const char *frameName, bool follow,
                            int32_t size) {
    // As in CreateAutonomes, the old instance and its callbacks go first, even if the creation
    // then fails.
    RemoveInstance(fxId);
    if (!character)
        return false;
    if ((Kind == kAutonome && PartDefs.empty()) || (Kind == kPerso && !PersoDef)) {
        ShowWarning("CFXEffet() :\n %s.eff ne d\xE9"
                    "crit aucun effet !!\n",
                    Name.Text());
        return false;
    }
    if (Kind == kAutonome) {
        Instance instance;
        if (!BuildParts(fxId, size, instance))
            return false;
        for (size_t k = 0; k < instance.Parts.size(); ++k) {
            CFXAutonome *part = instance.Parts[k];
            part->Area = character->Area;
            part->SetModule(character->Mod());
            // A given frame name applies to every part and overrides the frames of the part lines.
            // A part with no name from either source, or whose frame the character lacks, is still
            // created but is not placed.
            const std::string frame = frameName ? frameName : PartDefs[k]->Frame;
            if (frame.empty())
                continue;
            if (CFrame3D *target = character->FindFrame(frame.c_str())) {
                if (follow)
                    part->AttachToFrame(character, frame.c_str());
                else
                    part->PlaceAt(target, true);
            }
        }
        Autonomes.push_back(std::move(instance));
        ++InstanceCount;
        return true;
    }
    CDecMan *decMan = Owner ? Owner->decMan : nullptr;
    auto perso =
        std::make_unique<CFXPerso>(decMan, fxId, Join(Folder, ScriptFolder).Text(), *PersoDef, character);
    if (!perso->IsLoaded())
        return false;
    if (SoundBank && !PersoDef->Sound.empty()) {
        EnsureSoundGroup(fxId);
        perso->SetSound(SoundBank, SoundGroup, PersoDef->Sound.c_str(), PersoDef->Volume, PersoDef->Loop);
    }
    // Both vectors grow together and RemoveInstance erases from both, so equal indices mean the
    // same instance. Update relies on this pairing.
    PersoEntities.emplace_back(fxId, character);
    Persos.emplace_back(fxId, std::move(perso));
    ++InstanceCount;
    return true;
}

void CFXEffet::DestroyCallbacksOf(int32_t fxId) {
    CNamedObject *node = Callbacks.GetHead();
    while (node) {
        CNamedObject *next = node->next;
        if (static_cast<CFXCallback *>(node)->FxId == fxId) {
            Callbacks.Remove(node);
            delete node;
        }
        node = next;
    }
}

// Ids are unique, since both creation methods call this first, so the search stops at the first
// match. The destructor's loop needs the entry to be erased here in order to end. The shared
// meshes, tables and sound group stay for later instances.
bool CFXEffet::RemoveInstance(int32_t fxId) {
    DestroyCallbacksOf(fxId);
    for (size_t i = 0; i < Autonomes.size(); ++i) {
        if (Autonomes[i].Id != fxId)
            continue;
        for (CFXAutonome *part : Autonomes[i].Parts) {
            AllParts.Remove(part);
            delete part;
        }
        Autonomes.erase(Autonomes.begin() + static_cast<std::ptrdiff_t>(i));
        --InstanceCount;
        return true;
    }
    for (size_t i = 0; i < Persos.size(); ++i) {
        if (Persos[i].first != fxId)
            continue;
        Persos.erase(Persos.begin() + static_cast<std::ptrdiff_t>(i));
        for (size_t k = 0; k < PersoEntities.size(); ++k) {
            if (PersoEntities[k].first == fxId) {
                PersoEntities.erase(PersoEntities.begin() + static_cast<std::ptrdiff_t>(k));
                break;
            }
        }
        --InstanceCount;
        return true;
    }
    return true;
}

CFXEffet::Instance *CFXEffet::FindAutonome(int32_t fxId) {
    for (Instance &instance : Autonomes)
        if (instance.Id == fxId)
            return &instance;
    return nullptr;
}

const CFXEffet::Instance *CFXEffet::FindAutonome(int32_t fxId) const {
    for (const Instance &instance : Autonomes)
        if (instance.Id == fxId)
            return &instance;
    return nullptr;
}

CFXPerso *CFXEffet::FindPerso(int32_t fxId) const {
    for (const auto &entry : Persos)
        if (entry.first == fxId)
            return entry.second.get();
    return nullptr;
}
