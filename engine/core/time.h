#pragma once

namespace mud {

// The game clock. deltaTime = real frame time (capped at 1/3 s) x timeScale.
class Time {
public:
    static float timeScale();
    static void setTimeScale(float scale);
    static float deltaTime();
    static float unscaledDeltaTime();
    static double time();  // game time since start
    static float timef() { return static_cast<float>(time()); }
    static double realtimeSinceStartup();
    static long frameCount();
    static constexpr float fixedDeltaTime() { return 1.0f / 60.0f; }
    static constexpr float kMaxFrameTime = 1.0f / 3.0f;

    // Engine side: advance one frame of real time.
    static void beginFrame(float realFrameTime);
    static void reset();
};

}  // namespace mud
