#pragma once
// Sound sources. Clips are synthesised at start and named by id; a source is
// "playing" for its clip's length (in unscaled seconds), whether or not a
// sound device exists (headless runs are silent but keep the same timing).
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace hm {

struct ClipInfo {
    std::string name;
    float seconds;
};
// The clips the platform synthesises: "scan" (checkout beep), "place" (thud),
// "chime" (placement done), "door", "cash".
const std::vector<ClipInfo>& SoundClips();
float ClipLength(const std::string& clip);  // 0 for an unknown clip

class AudioSource final : public Behaviour {
    HM_COMPONENT(AudioSource)
public:
    static void Reflect(Reflector<AudioSource>& r);
    std::string clip = "place";
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = false;
    bool Validate(std::string& error) const override;

    void Play();
    void Stop();
    bool isPlaying() const;

    void Awake() override;
    void Update() override;
    void OnDisable() override;

    // For the audio presenter: bumped on every Play, so it starts a voice once.
    uint32_t playCount = 0;

private:
    float playedFor_ = -1.0f;  // < 0: not playing
};

}  // namespace hm
