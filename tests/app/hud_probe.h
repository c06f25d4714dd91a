#pragma once
// What the game-task tests read of the HUD and how they click it: through the info pages' own
// models, and through the notification a button sends when the player clicks it.
#include "ui/button.h"
#include "ui/info_bar.h"
#include "ui/info_pages.h"
#include "ui/int_jeu.h"
#include "ui/tab.h"

#include <cstdint>

namespace app_test {

// The item's node on that page, in its row or taken out of it; null when the page lacks it.
inline CInfoItem *HudItem(const CIntJeu &hud, int32_t page, int32_t id) {
    CInfoPage *model = hud.GetInfoPage() ? hud.GetInfoPage()->GetPage(page) : nullptr;
    if (!model)
        return nullptr;
    CInfoItem *item = model->FindItem(id);
    return item ? item : model->FindHiddenItem(id);
}

// The page the info pages' tab shows.
inline int32_t HudPage(const CIntJeu &hud) {
    return hud.GetInfoPage() && hud.GetInfoPage()->tab ? hud.GetInfoPage()->tab->GetPage() : -1;
}

// A click on the widget, as the button tells its screen.
inline void ClickOn(CWidgetInterface &screen, CWidgetObjet *widget) {
    screen.OnNotify(widget, kNotifyClick, 0, 0);
}
inline void ClickMenu(CIntJeu &hud) {
    ClickOn(*hud.GetInfoPage(), hud.GetInfoPage()->menuButton);
}
inline void ClickJournal(CIntJeu &hud) {
    ClickOn(*hud.GetInfoPage(), hud.GetInfoPage()->journalButton);
}
inline void ClickAttack(CIntJeu &hud) {
    ClickOn(hud, hud.attackButton);
}
inline void ClickItem(CIntJeu &hud, int32_t id) {
    ClickOn(*hud.GetInfoPage(), hud.GetInfoPage()->FindWidget(id));
}

} // namespace app_test
