#pragma once

namespace mud {

// The frame loop without a window, audio device or GPU: every frame takes the same real frame
// time, and frames run back to back as fast as they go.
class HeadlessLoop {
public:
    static constexpr long kUnlimited = -1;

    // `frameLimit` frames at most (kUnlimited: until the application quits).
    explicit HeadlessLoop(float frameTime, long frameLimit = kUnlimited);

    float frameTime() const { return frameTime_; }
    long framesRun() const { return framesRun_; }

    // Runs one frame. False, without running one, once the frame limit is reached or a frame
    // has ended with the application quitting (Application::quit, or SIGINT or SIGTERM).
    bool step();
    bool ended() const { return ended_; }
    // Up to `frames` frames; stops early as step() does. Returns how many ran.
    long run(long frames);
    // Turns SIGINT and SIGTERM into a quit at the end of the current frame.
    static void quitOnSignals();

private:
    float frameTime_;
    long frameLimit_;
    long framesRun_ = 0;
    bool ended_ = false;
};

}  // namespace mud
