/*
 * Keeps the play state of sound sources by time alone: playedFor_ counts unscaled seconds since
 * Play, and a negative value means stopped.
 */
#include "engine/audio/audio.h"

#include "engine/core/world.h"

namespace hm {

const std::vector<ClipInfo>& SoundClips() {
    static const std::vector<ClipInfo> clips = {
        {"scan", 0.15f}, {"place", 0.25f}, {"chime", 0.6f}, {"door", 0.8f}, {"cash", 0.5f}, {"sew", 0.5f}};
    return clips;
}

float ClipLength(const std::string& clip) {
    for (const auto& c : SoundClips())
        if (c.name == clip) return c.seconds;
    return 0.0f;
}

bool AudioSource::Validate(std::string& error) const {
    // An unknown clip has length 0, so the length test doubles as the name test.
    if (ClipLength(clip) > 0.0f) return true;
    error = "unknown clip \"" + clip + "\"";
    return false;
}

void AudioSource::Play() {
    playedFor_ = 0.0f;
    ++playCount;
}

void AudioSource::Stop() { playedFor_ = -1.0f; }

bool AudioSource::isPlaying() const { return playedFor_ >= 0.0f; }

void AudioSource::Awake() {
    if (playOnAwake) Play();
}

void AudioSource::Update() {
    if (playedFor_ < 0.0f) return;
    playedFor_ += world().time().unscaledDeltaTime;
    // A loop restarts from 0 and drops the time by which the frame overran the clip.
    if (playedFor_ >= ClipLength(clip)) playedFor_ = loop ? 0.0f : -1.0f;
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace hm
