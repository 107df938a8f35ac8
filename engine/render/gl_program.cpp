/*
 * Compiles a vertex and a fragment shader, links them into one program and keeps its GL id, with 0
 * standing for no program. Source text is adapted to the platform's GLSL dialect just before
 * compiling. Failures go to the log and come back as false from build(), which has to succeed
 * before use() or uniform() is of any value.
 */
#include "engine/render/gl_program.h"

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"

namespace mud {
namespace {

// Our programs are written as GLSL 3.30 core; WebGL 2 takes the same text as GLSL ES 3.00 once
// the version line says so and every precision is given.
std::string inDialect(const char* source) {
#ifdef __EMSCRIPTEN__
    constexpr std::string_view kDesktop = "#version 330 core\n";
    std::string_view text(source);
    // Only this exact first line is replaced; a source that starts otherwise goes to the compiler
    // unchanged.
    if (text.substr(0, kDesktop.size()) == kDesktop) {
        return "#version 300 es\n"
               "precision highp float;\n"
               "precision highp int;\n"
               "precision highp sampler2D;\n"
               "precision highp sampler2DArray;\n" +
               std::string(text.substr(kDesktop.size()));
    }
#endif
    return source;
}

// Returns 0 on failure, a name GL never gives to a shader, so build() can test for it.
GLuint compile(const char* name, GLenum stage, const char* original) {
    const std::string text = inDialect(original);
    const char* source = text.c_str();
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char msg[2048];
        glGetShaderInfoLog(s, sizeof msg, nullptr, msg);
        Log::error(std::string("render: shader '") + name + "' does not compile: " + msg);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GlProgram::~GlProgram() {
    reset();
}

void GlProgram::reset() {
    if (id_) glDeleteProgram(id_);
    id_ = 0;
}

bool GlProgram::build(const char* name, const char* vertexSource, const char* fragmentSource) {
    GLuint vs = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fs = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    // Both stages are compiled before this test, so one build logs the errors of both. The stage
    // that did compile is deleted here.
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // GL only marks an attached shader for deletion, so these go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char msg[2048];
        glGetProgramInfoLog(p, sizeof msg, nullptr, msg);
        Log::error(std::string("render: shader '") + name + "' does not link: " + msg);
        glDeleteProgram(p);
        return false;
    }
    // The old program is replaced only after a successful link; a failed rebuild leaves the
    // previous one in use.
    if (id_) glDeleteProgram(id_);
    id_ = p;
    return true;
}

void GlProgram::use() const {
    glUseProgram(id_);
}

// GL answers -1 for a name that is not an active uniform, including one the compiler dropped as
// unused.
int GlProgram::uniform(const char* name) const {
    return glGetUniformLocation(id_, name);
}

}  // namespace mud
