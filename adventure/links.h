#pragma once
// Link objects: for one area, whether one element of that area's decor is switched on or off.
// The decor of an area is loaded fresh each time the player enters it, so the story's choice is
// kept here and carried out on the live decor at once while the area is current, and again each
// time the area is entered (Apply). Main thread only.
#include "adventure/events/scope_tree.h"

#include <cstdint>

class CLevelWorld;

// What every link shares: the area of its element and the world through which the decor manager
// and the entity manager are reached. The flag byte is the stored switch.
class LinkObject : public CScenarioObject {
public:
    LinkObject(int32_t level, int32_t id, int32_t area, CLevelWorld *world);

    // In the link's area the live element is switched first, and a switch that fails (the area
    // has no such element) leaves the flag as it was; elsewhere only the flag is stored.
    void SetActive(bool on) override;
    // Switches the element again to the stored flag.
    bool Apply() override;

    // The record written inside the engine's linker sections: class name, id, scope, area, flag.
    bool Save() const;
    virtual const char *ClassName() const = 0;

    // The link's area is the decor manager's current area.
    bool IsCurrent() const;

    int32_t Area;
    CLevelWorld *World; // not owned

protected:
    // The live element's state, and its switch; both false when the current area lacks it.
    virtual bool QueryLive() const = 0;
    virtual bool SwitchLive(bool on) = 0;
    // Made in the current area, a collision, decor-sound or decor-object link starts from the
    // live element's state; called by the concrete constructors, where the virtual calls reach
    // them.
    void TakeLiveState();
};

class LinkColliObj : public LinkObject {
public:
    LinkColliObj(int32_t level, int32_t id, int32_t area, CLevelWorld *world);
    const char *ClassName() const override { return "LinkColliObj"; }

protected:
    bool QueryLive() const override;
    bool SwitchLive(bool on) override;
};

class LinkDecSnd : public LinkObject {
public:
    LinkDecSnd(int32_t level, int32_t id, int32_t area, CLevelWorld *world);
    const char *ClassName() const override { return "LinkDecSnd"; }

protected:
    bool QueryLive() const override;
    bool SwitchLive(bool on) override;
};

// A fixed decor object: the entity placed from the decor script's object of that number.
class LinkObjDec : public LinkObject {
public:
    LinkObjDec(int32_t level, int32_t id, int32_t area, CLevelWorld *world);
    const char *ClassName() const override { return "LinkObjDec"; }

protected:
    bool QueryLive() const override;
    bool SwitchLive(bool on) override;
};

// The four exit-trigger links. Made in the current area, an exit link starts switched off (its
// creator's switch follows at once).
class LinkExit : public LinkObject {
public:
    LinkExit(int32_t level, int32_t id, int32_t area, CLevelWorld *world);

protected:
    bool QueryLive() const override { return false; }
    bool SwitchLive(bool on) override { return on ? EnableLive() : DisableLive(); }
    virtual bool EnableLive() = 0;
    virtual bool DisableLive() = 0;
};

class LinkExitZI : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char *ClassName() const override { return "LinkExitZI"; }

protected:
    bool QueryLive() const override;
    bool EnableLive() override;
    bool DisableLive() override;
};

class LinkExitMod : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char *ClassName() const override { return "LinkExitMod"; }

protected:
    bool QueryLive() const override;
    bool EnableLive() override;
    bool DisableLive() override;
};

class LinkExitTel : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char *ClassName() const override { return "LinkExitTel"; }

protected:
    bool QueryLive() const override;
    bool EnableLive() override;
    bool DisableLive() override;
};

class LinkExitLand : public LinkExit {
public:
    using LinkExit::LinkExit;
    const char *ClassName() const override { return "LinkExitLand"; }

protected:
    bool QueryLive() const override;
    bool EnableLive() override;
    bool DisableLive() override;
};
