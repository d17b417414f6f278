#pragma once
// Linked shader programs kept between runs as the driver's own binaries
// (glGetProgramBinary / glProgramBinary), so a start after the first skips
// compiling and linking. One file per program in the cache folder, named by
// a hash of the driver's name and version and the program's sources: a new
// driver or changed shaders miss and compile as usual, and a file the driver
// refuses (or a damaged one) is compiled over. Without binary support in the
// driver, or without a folder, every start compiles. Needs a current GL
// context; no GL types here.
#include <string>

namespace hm {

class ShaderCache {
public:
    // `folder`: where the binaries live; "" compiles every time.
    explicit ShaderCache(std::string folder);
    // $XDG_CACHE_HOME/hemline, else $HOME/.cache/hemline; "" when neither is set.
    static std::string DefaultFolder();

    // A linked program of `header` + `defines` + each body, from the cache
    // when it holds one; 0 with why when the sources do not compile or link.
    unsigned Program(const std::string& header, const std::string& defines, const char* vertexBody,
                     const char* fragmentBody, std::string& error);

    int fromCache() const { return fromCache_; }  // programs loaded as binaries so far
    int compiled() const { return compiled_; }    // programs compiled from source so far
    bool binariesSupported() const { return formats_ > 0; }

private:
    std::string folder_;
    std::string driver_;  // vendor, renderer and version, part of every key
    int formats_ = -1;
    int fromCache_ = 0;
    int compiled_ = 0;
};

}  // namespace hm
