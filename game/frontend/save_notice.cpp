/*
 * Mirrors the store's notice into a panel, asking for it in each update and touching the widgets
 * only when it differs from the one last shown.
 */
#include "game/frontend/save_notice.h"

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

namespace mud::game {

void SaveNotice::describe(Schema<SaveNotice>& s) {
    s.field("panel", &SaveNotice::panel);
    s.field("message", &SaveNotice::message);
    s.method("dismiss", &SaveNotice::dismiss);
}

void SaveNotice::start() {
    show(Prefs::notice());
}

// A save can fail while the menu is up (accepting the privacy notice saves).
void SaveNotice::update() {
    if (Prefs::notice() != shown_) show(Prefs::notice());
}

void SaveNotice::dismiss() {
    // The store's notice is dismissed first: if it were still set, the next update() would differ
    // from None and open the panel again.
    Prefs::dismissNotice();
    show(Prefs::Notice::None);
}

void SaveNotice::show(Prefs::Notice notice) {
    shown_ = notice;
    if (message && notice != Prefs::Notice::None) {
        message->text = notice == Prefs::Notice::SetAside ? kSetAside : kCannotSave;
    }
    if (panel) panel->setActive(notice != Prefs::Notice::None);
}

}  // namespace mud::game
