/*
 * Turns shader sources into linked GL programs, reusing a stored binary when one fits. Program
 * asks the driver once for its identity, hashes that with the sources into a file name and tries
 * to load the file; on a miss it compiles, links and stores the result for the next run. Trouble
 * with a cache file never fails a call, only sources that do not compile or link do. A failed
 * write empties folder_, which turns later calls into plain compiles.
 */
#include "platform/window/shader_cache.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/log.h"

namespace hm {

namespace {

namespace fs = std::filesystem;

// Opens every cache file; after it come the binary format and the byte length, 32 bits each, then
// the binary itself.
constexpr char kMagic[4] = {'H', 'M', 'S', 'B'};

// Takes the hash so far as `h`, so that calls can be nested to run several strings through one
// hash.
uint64_t Fnv1a(const std::string& text, uint64_t h = 1469598103934665603ull) {
    // Read as unsigned, or bytes above 127 could be sign-extended and flip the upper bits of the
    // hash.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// glGetString gives null on an error, and a std::string must not be built from null.
std::string GlString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return s ? s : "";
}

// The three strings compile as one source in this order, so a #version line has to be in `header`.
// On failure the shader is deleted and `error` names the stage and the defines.
GLuint CompileShader(GLenum type, const std::string& header, const std::string& defines, const char* body,
                     std::string& error) {
    const GLuint s = glCreateShader(type);
    const char* sources[3] = {header.c_str(), defines.c_str(), body};
    glShaderSource(s, 3, sources, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader (" + defines + "): " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Serves both ways of making a program, since glProgramBinary also reports a refused binary
// through the link status.
bool Linked(GLuint p) {
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok != 0;
}

}  // namespace

ShaderCache::ShaderCache(std::string folder) : folder_(std::move(folder)) {}

std::string ShaderCache::DefaultFolder() {
    // A variable that is set but empty counts as not set.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return (fs::path(xdg) / "hemline").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".cache" / "hemline").string();
    return "";
}

unsigned ShaderCache::Program(const std::string& header, const std::string& defines, const char* vertexBody,
                              const char* fragmentBody, std::string& error) {
    // -1 means not asked yet. The question waits for the first call because it needs a current
    // context, which the constructor does not.
    if (formats_ < 0) {
        GLint n = 0;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &n);
        formats_ = n;
        driver_ = GlString(GL_VENDOR) + "|" + GlString(GL_RENDERER) + "|" + GlString(GL_VERSION);
    }
    const bool cached = formats_ > 0 && !folder_.empty();
    fs::path file;
    if (cached) {
        // The innermost call runs first: driver, header, defines, vertex body, fragment body.
        // Changing this order renames every file.
        const uint64_t key =
            Fnv1a(fragmentBody, Fnv1a(vertexBody, Fnv1a(defines, Fnv1a(header, Fnv1a(driver_)))));
        char name[40];
        std::snprintf(name, sizeof name, "shader-%016llx.bin", static_cast<unsigned long long>(key));
        file = fs::path(folder_) / name;
        std::ifstream in(file, std::ios::binary);
        char magic[4] = {};
        uint32_t format = 0, length = 0;
        // A missing file simply fails the first read. The length is checked before it sizes the
        // buffer; 0 or 64 MiB and more counts as a miss.
        if (in.read(magic, 4) && std::equal(magic, magic + 4, kMagic) &&
            in.read(reinterpret_cast<char*>(&format), sizeof format) &&
            in.read(reinterpret_cast<char*>(&length), sizeof length) && length > 0 && length < (64u << 20)) {
            std::vector<char> data(length);
            if (in.read(data.data(), length)) {
                const GLuint p = glCreateProgram();
                glProgramBinary(p, format, data.data(), static_cast<GLsizei>(length));
                if (Linked(p)) {
                    ++fromCache_;
                    return p;
                }
                glDeleteProgram(p);  // another driver build, or a damaged file: compile it over
            }
        }
    }

    const GLuint v = CompileShader(GL_VERTEX_SHADER, header, defines, vertexBody, error);
    if (!v) return 0;
    const GLuint f = CompileShader(GL_FRAGMENT_SHADER, header, defines, fragmentBody, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    const GLuint p = glCreateProgram();
    // The hint only takes effect at the next link, so it must come before glLinkProgram.
    if (cached) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The linked program no longer needs its shaders; detached, they are freed by the deletes
    // below instead of living as long as the program.
    glDetachShader(p, v);
    glDetachShader(p, f);
    glDeleteShader(v);
    glDeleteShader(f);
    if (!Linked(p)) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = "shader link (" + defines + "): " + log;
        glDeleteProgram(p);
        return 0;
    }
    ++compiled_;
    // From here on the program is good, so each failure below still returns it.
    if (!cached) return p;

    GLint length = 0;
    glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return p;
    std::vector<char> data(static_cast<size_t>(length));
    GLenum format = 0;
    GLsizei written = 0;
    glGetProgramBinary(p, length, &written, &format, data.data());
    if (written <= 0) return p;
    // Written beside and renamed over, so a reader never sees half a file.
    std::error_code ec;
    fs::create_directories(folder_, ec);
    const fs::path temp = file.string() + ".new";
    {
        // The stream lives in its own block so that the file is closed before the rename.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        const auto fmt = static_cast<uint32_t>(format), len = static_cast<uint32_t>(written);
        out.write(kMagic, 4);
        out.write(reinterpret_cast<const char*>(&fmt), sizeof fmt);
        out.write(reinterpret_cast<const char*>(&len), sizeof len);
        out.write(data.data(), written);
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            Log::Info("the shader cache " + folder_ + " cannot be written; shaders compile at every start");
            // Makes `cached` false in later calls, so the message is logged once and the disk is
            // not tried again.
            folder_.clear();
            return p;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
    return p;
}

}  // namespace hm
