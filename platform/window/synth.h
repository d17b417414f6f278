#pragma once
// The game's sounds, synthesised at start, and the mixer that plays them.
// Both are plain C++ (no audio library) so they can be checked headless;
// the SDL audio device in audio_output.cpp only pulls mixed samples.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace hm {

inline constexpr int kAudioRate = 44100;  // samples per second, mono

// Samples (-1..1) of the clip `name` lasting `seconds`: "scan" (checkout
// beep), "place" (thud), "chime", "door", "cash". False for an unknown name
// (out is then a short soft tick so a typo is still heard).
bool SynthesizeClip(const std::string& name, float seconds, std::vector<float>& out);

// A fixed set of voices; starting a voice when all are busy takes the oldest.
// Safe to call from the game thread while the audio thread calls Mix.
class Mixer {
public:
    static constexpr int kVoices = 24;
    using VoiceId = uint32_t;  // 0 is none

    // The clip's samples must outlive the voice (the clip table keeps them).
    // Volumes are clamped to 0..1; one that is not a number (a damaged saved
    // value) counts as full volume, the default of both.
    VoiceId Start(const std::vector<float>* samples, float volume, bool loop);
    void Stop(VoiceId voice);
    void SetVolume(VoiceId voice, float volume);
    bool Playing(VoiceId voice) const;
    void SetMaster(float volume);
    // Adds nothing, allocates nothing: writes `frames` samples.
    void Mix(float* out, int frames);
    int ActiveVoices() const;

private:
    struct Voice {
        const std::vector<float>* samples = nullptr;
        size_t position = 0;
        float volume = 1.0f;
        bool loop = false;
        VoiceId id = 0;
        uint64_t startedAt = 0;
    };
    mutable std::mutex mutex_;
    std::array<Voice, kVoices> voices_{};
    float master_ = 1.0f;
    VoiceId nextId_ = 1;
    uint64_t starts_ = 0;
};

}  // namespace hm
