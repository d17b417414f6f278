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

// Plays one clip on request.
class AudioSource final : public Behaviour {
    HM_COMPONENT(AudioSource)
public:
    std::string clip = "place";  // a SoundClips() name
    float volume = 1.0f;         // 0..1, times the saved master volume
    bool loop = false;           // starts again at the clip's end until stopped
    bool playOnAwake = false;    // plays once the object wakes
    bool Validate(std::string& error) const override;

    static void Reflect(Reflector<Self>& r) {
        HM_FIELD(r, clip);
        HM_FIELD(r, volume);
        HM_FIELD(r, loop);
        HM_FIELD(r, playOnAwake);
    }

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
