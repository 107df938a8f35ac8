#pragma once

#include <string>

#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"

namespace mud {
class Text;
}

namespace mud::game {

// Tells the player when their saved progress is in trouble: the store was damaged and set
// aside, or saves are failing (a full disk, a read-only folder). Shows `panel` with the text
// that fits while the store reports it, until the player dismisses it; the log has the detail.
class SaveNotice : public Component {
public:
    static void describe(Schema<SaveNotice>& s);

    static constexpr const char* kSetAside =
        "Your saved progress could not be read; a copy was kept.";
    static constexpr const char* kCannotSave = "Progress cannot be saved right now.";

    Ref<GameObject> panel;
    Ref<Text> message;

    void start() override;
    void update() override;
    void dismiss();

private:
    void show(Prefs::Notice notice);
    Prefs::Notice shown_ = Prefs::Notice::None;
};

}  // namespace mud::game
