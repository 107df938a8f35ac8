#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/app/driver_game.h"

namespace mud {

// The automation driver's protocol: one JSON command per line in, one JSON answer per line
// out, {"ok":true,...} or {"ok":false,"error":"..."}. Every field is checked here before the
// game sees it, so any line at all (malformed, huge, deeply nested, of the wrong types) gets an
// answer and never reaches the game half-read.
class DriverProtocol {
public:
    static constexpr size_t kMaxLineBytes = 1 << 20;
    static constexpr int kMaxDepth = 32;
    static constexpr long kMaxFramesPerCommand = 1'000'000;

    explicit DriverProtocol(DriverGame& game) : game_(game) {}

    // The answer to one line (without its newline). Never throws. Each refusal is also logged.
    std::string handle(std::string_view line);
    // The answer to a line that was cut off at kMaxLineBytes.
    std::string tooLong();
    // The session is over: `quit`, or the game quit during a command's frames.
    bool finished() const { return finished_; }

private:
    DriverGame& game_;
    bool finished_ = false;
    long lineNumber_ = 0;
};

}  // namespace mud
