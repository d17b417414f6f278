/*
 * Computes mono clips one sample at a time from sines, decays and repeatable noise, and mixes
 * playing clips into one output block. SynthesizeClip fills a vector that the caller keeps; Start
 * stores only a pointer to it in a voice slot, and Mix reads through that pointer until the clip
 * ends or Stop clears it. A slot is free exactly when its samples pointer is null. The mutex
 * guards the slots, master volume and counters, so a clip must be finished before Start and left
 * unchanged while it plays.
 */
#include "platform/window/synth.h"

#include <algorithm>
#include <cmath>

namespace hm {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Rises in a straight line to 1 at `attack`, then falls to 0 at `length`. With attack 0.05 and
// length 0.8, t = 0.425 gives 1 - 0.375 / 0.75 = 0.5. The 1e-4 floor avoids dividing by zero when
// length is not above attack.
float Envelope(float t, float attack, float length) {
    if (t < attack) return t / attack;
    return std::max(0.0f, 1.0f - (t - attack) / std::max(length - attack, 1e-4f));
}

// Deterministic white noise (the same clip every run).
float Noise(uint32_t& state) {
    // Unsigned overflow wraps by definition. The top 24 bits fit a float exactly, and dividing by
    // 2^23 maps them to 0..2 before the shift to -1..1.
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
}

}  // namespace

bool SynthesizeClip(const std::string& name, float seconds, std::vector<float>& out) {
    const bool known = name == "scan" || name == "place" || name == "chime" || name == "door" || name == "cash" || name == "sew";
    if (!known) seconds = 0.05f;
    const int n = std::max(1, static_cast<int>(std::lround(std::max(seconds, 0.01f) * kAudioRate)));
    out.assign(n, 0.0f);
    uint32_t noise = 12345u;
    // Filter memory carried from sample to sample; resetting it inside the loop would undo the
    // smoothing.
    float lowpass = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / kAudioRate;
        const float len = static_cast<float>(n) / kAudioRate;
        float s = 0.0f;
        if (name == "scan") {
            // Two short square-ish beeps at 1.8 kHz.
            const bool on = std::fmod(t, len * 0.5f) < len * 0.35f;
            // tanh flattens the sine's peaks, which squares it off while the level stays below
            // 0.35.
            s = on ? 0.35f * std::tanh(4.0f * std::sin(kTwoPi * 1800.0f * t)) : 0.0f;
        } else if (name == "place") {
            // A low thump: falling sine plus a little filtered noise.
            const float f = 90.0f + 80.0f * std::exp(-t * 30.0f);
            lowpass += 0.08f * (Noise(noise) - lowpass);
            s = (0.8f * std::sin(kTwoPi * f * t) + 0.6f * lowpass) * std::exp(-t * 18.0f);
        } else if (name == "chime") {
            // Two bell partials, the second a fifth above, starting a little later.
            const float a = std::sin(kTwoPi * 880.0f * t) * std::exp(-t * 4.0f);
            const float t2 = std::max(0.0f, t - 0.12f);
            // Running on t2 starts this sine at phase zero, so it enters without a jump.
            const float b = t > 0.12f ? std::sin(kTwoPi * 1318.5f * t2) * std::exp(-t2 * 4.0f) : 0.0f;
            s = 0.3f * (a + b);
        } else if (name == "door") {
            // A creak (wobbling low tone) ending in a knock.
            const float wobble = 140.0f + 40.0f * std::sin(kTwoPi * 7.0f * t);
            s = 0.25f * std::sin(kTwoPi * wobble * t) * Envelope(t, 0.05f, len * 0.8f);
            // Seconds since the 80% mark, where the creak's envelope has just reached zero.
            const float knock = t - len * 0.8f;
            if (knock > 0) s += 0.7f * std::sin(kTwoPi * 70.0f * knock) * std::exp(-knock * 25.0f);
        } else if (name == "cash") {
            // Register bell: a bright ring with a metallic partial and a noise click.
            const float ring = std::sin(kTwoPi * 2093.0f * t) + 0.5f * std::sin(kTwoPi * 2637.0f * t * 1.01f);
            s = 0.3f * ring * std::exp(-t * 5.0f) + (t < 0.02f ? 0.4f * Noise(noise) : 0.0f);
        } else if (name == "sew") {
            // A stitching machine's run, looped: a motor hum under the needle's
            // knock sixteen times a second.
            const float hum = std::sin(kTwoPi * 110.0f * t) + 0.4f * std::sin(kTwoPi * 220.0f * t);
            // Time since the last stroke. Strokes are 62.5 ms apart, so a loop keeps an even beat
            // only if its length is a multiple of that.
            const float knock = std::fmod(t, 1.0f / 16.0f);
            lowpass += 0.2f * (Noise(noise) - lowpass);
            s = 0.12f * hum + 0.5f * lowpass * std::exp(-knock * 180.0f);
        } else {
            s = 0.2f * std::sin(kTwoPi * 1000.0f * t) * (1.0f - t / len);
        }
        // Fade the last 5 ms so no clip ends in a click.
        const float tail = (static_cast<float>(n - i) / kAudioRate) / 0.005f;
        out[i] = std::clamp(s * std::min(1.0f, tail), -1.0f, 1.0f);
    }
    return known;
}

namespace {
// NaN needs its own test because clamp's comparisons are all false for it and would let it
// through.
float Volume01(float volume) { return std::isnan(volume) ? 1.0f : std::clamp(volume, 0.0f, 1.0f); }
}  // namespace

Mixer::VoiceId Mixer::Start(const std::vector<float>* samples, float volume, bool loop) {
    // Refusing empty clips also protects Mix, which reads sample 0 right after rewinding a loop.
    if (!samples || samples->empty()) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    Voice* slot = nullptr;
    for (auto& v : voices_)
        if (!v.samples) {
            slot = &v;
            break;
        }
    if (!slot) {
        // All slots are busy, so the lowest start count loses its slot. Its old id then matches
        // nothing, and a late Stop cannot silence the new sound.
        slot = &voices_[0];
        for (auto& v : voices_)
            if (v.startedAt < slot->startedAt) slot = &v;
    }
    *slot = Voice{samples, 0, Volume01(volume), loop, nextId_++, ++starts_};
    // Ids are 32 bits and wrap; 0 is skipped because it means no voice.
    if (nextId_ == 0) nextId_ = 1;
    return slot->id;
}

void Mixer::Stop(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& v : voices_)
        if (v.samples && v.id == voice) v.samples = nullptr;
}

void Mixer::SetVolume(VoiceId voice, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& v : voices_)
        if (v.samples && v.id == voice) v.volume = Volume01(volume);
}

bool Mixer::Playing(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // A freed slot keeps its old id, so the id alone does not show that it is playing.
    for (auto& v : voices_)
        if (v.samples && v.id == voice) return true;
    return false;
}

void Mixer::SetMaster(float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    master_ = Volume01(volume);
}

int Mixer::ActiveVoices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& v : voices_) n += v.samples ? 1 : 0;
    return n;
}

void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + frames, 0.0f);
    // Held for the whole block, so a Stop or volume change lands between blocks, and after Stop
    // returns no read goes through that voice.
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& v : voices_) {
        if (!v.samples) continue;
        const float gain = v.volume * master_;
        const size_t size = v.samples->size();
        for (int i = 0; i < frames; ++i) {
            // Tested before reading, so a one-shot clip that ends exactly with the block still
            // counts as active until the next Mix.
            if (v.position >= size) {
                if (!v.loop) {
                    v.samples = nullptr;
                    break;
                }
                v.position = 0;
            }
            out[i] += (*v.samples)[v.position++] * gain;
        }
    }
    // Soft clip so several loud voices saturate instead of wrapping.
    for (int i = 0; i < frames; ++i) out[i] = std::tanh(out[i]);
}

}  // namespace hm
