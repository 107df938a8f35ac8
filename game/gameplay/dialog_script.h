#pragma once

#include <string>
#include <string_view>

#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

class GamePlayManager;

// The objective briefing box. The level set-up opens it frozen; dismissing it starts play.
// During a run it also carries short messages.
class DialogScript : public Component {
public:
    static void describe(Schema<DialogScript>& s);

    Ref<Text> dialogText;
    Ref<GamePlayManager> gpm;

    // The briefing of a level, or empty for a number outside 1 to 10.
    static std::string_view objectiveFor(int level);

    void hideObjBox();
    void showObjBox(std::string textToShow);
    void scaleUp(std::string textToDisplay);
    void scaleDown();
    void hideDialog();

    void start() override;

private:
    void setText(const std::string& text);
    void setHud(bool visible);
    void setComplete(bool complete);
};

}  // namespace mud::game
