#pragma once

#include <string>

namespace mud {

// One linked GLSL program. Owns its GL object; needs a current context.
class GlProgram {
public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // False, with the compiler's message in the log, when a stage fails.
    bool build(const char* name, const char* vertexSource, const char* fragmentSource);
    void use() const;
    // Deletes the GL object (and what the driver compiled for it).
    void reset();
    int uniform(const char* name) const;
    unsigned id() const { return id_; }

private:
    unsigned id_ = 0;
};

}  // namespace mud
