#pragma once

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/registry.h"
#include "engine/ui/widgets.h"

namespace mud::game {

class GamePlayManager;

// The level countdown. It counts with the scaled frame time, so it stands still while the
// game is frozen, and fails the level once one second or less is left.
class Timer : public Component {
public:
    static void describe(Schema<Timer>& s);

    float timeLeft = 300.0f;
    bool stop = false;
    Ref<GamePlayManager> gpm;
    Ref<Text> text;
    // The last seconds: the text turns this colour and `tick` plays once a second.
    float warnFrom = 10.0f;
    Color warnColor{1.0f, 0.25f, 0.2f, 1};
    Ref<AudioSource> tick;

    // The limit of a level, 300 s for a number outside 1 to 10.
    static float timeLimitFor(int level);

    void startTimer(float from);

    void start() override;
    void update() override;

private:
    void step();
    void showTime();
    void warn();
    Routine display();

    float minutes_ = 0;
    float seconds_ = 0;
    // Once failed, the frozen frames that follow must not request the failure again.
    bool gameOverCalled_ = false;
    Color normalColor_{1, 1, 1, 1};
    int lastTick_ = -1;  // the whole second last ticked
};

}  // namespace mud::game
