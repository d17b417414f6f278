#pragma once
// Sound for the windowed presenter: the clips of SoundClips() synthesised
// once, a voice started whenever an AudioSource's playCount moves, mixed
// into an SDL2 audio device. Without a device the game runs silent.
#include <memory>
#include <string>

namespace hm {

class World;

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    // False (with why) when there is no audio device; Sync then does nothing.
    bool Open(std::string& why);
    // Stops the device (also at destruction); Sync then does nothing.
    void Close();
    // Starts and stops voices to follow the scene's sources; master volume
    // from the setting "Settings.MasterVolume" (a float, default 1).
    void Sync(World& world);
    bool Active() const;

private:
    bool opened_ = false;  // the audio subsystem is started
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hm
