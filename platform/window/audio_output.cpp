#include "platform/window/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/world.h"
#include "platform/window/synth.h"

namespace hm {
namespace {
const std::string kMasterVolumeKey = "Settings.MasterVolume";  // in the settings store
constexpr int kBufferFrames = 1024;  // ~23 ms at 44.1 kHz
}  // namespace

struct AudioOutput::Impl {
    SDL_AudioDeviceID device = 0;
    Mixer mixer;
    std::map<std::string, std::vector<float>> clips;
    struct Track {
        uint64_t key;
        uint32_t playCount;
        Mixer::VoiceId voice;
        bool seen;
        bool loop;
    };
    std::vector<Track> tracks;
    std::vector<AudioSource*> sources;

    static void Callback(void* user, Uint8* stream, int bytes) {
        auto* self = static_cast<Impl*>(user);
        self->mixer.Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
    }

    void Collect(GameObject* o) {
        if (!o->activeInHierarchy()) return;
        for (const auto& c : o->components())
            if (auto* s = dynamic_cast<AudioSource*>(c.get()); s && s->Enabled()) sources.push_back(s);
        for (GameObject* child : o->children()) Collect(child);
    }

    Mixer::VoiceId Start(const AudioSource& s) {
        auto it = clips.find(s.clip);
        if (it == clips.end()) return 0;
        return mixer.Start(&it->second, std::clamp(s.volume, 0.0f, 1.0f), s.loop);
    }
};

AudioOutput::AudioOutput() : impl_(std::make_unique<Impl>()) {}

AudioOutput::~AudioOutput() {
    if (impl_->device) SDL_CloseAudioDevice(impl_->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = kAudioRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = kBufferFrames;
    want.callback = &Impl::Callback;
    want.userdata = impl_.get();
    impl_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!impl_->device) {
        why = std::string("no audio device: ") + SDL_GetError();
        return false;
    }
    for (const auto& clip : SoundClips()) SynthesizeClip(clip.name, clip.seconds, impl_->clips[clip.name]);
    SDL_PauseAudioDevice(impl_->device, 0);
    return true;
}

bool AudioOutput::Active() const { return impl_->device != 0; }

void AudioOutput::Sync(World& world) {
    Impl& a = *impl_;
    if (!a.device) return;
    a.mixer.SetMaster(world.settings().GetFloat(kMasterVolumeKey, 1.0f));
    a.sources.clear();
    for (GameObject* root : world.Roots()) a.Collect(root);
    for (auto& t : a.tracks) t.seen = false;
    for (AudioSource* s : a.sources) {
        const uint64_t key = (static_cast<uint64_t>(s->Slot()) << 32) | s->Generation();
        auto it = std::find_if(a.tracks.begin(), a.tracks.end(), [key](const Impl::Track& t) { return t.key == key; });
        if (it == a.tracks.end()) {
            // A source seen for the first time sounds only if it is playing now (play on awake).
            a.tracks.push_back({key, s->playCount, s->isPlaying() && s->playCount > 0 ? a.Start(*s) : 0, true, s->loop});
            continue;
        }
        it->seen = true;
        it->loop = s->loop;
        if (it->playCount != s->playCount) {
            if (it->voice && s->loop) a.mixer.Stop(it->voice);
            it->voice = a.Start(*s);
            it->playCount = s->playCount;
        } else if (it->voice && !s->isPlaying()) {
            a.mixer.Stop(it->voice);  // stopped (or switched off) before the clip ended
            it->voice = 0;
        } else if (it->voice) {
            a.mixer.SetVolume(it->voice, std::clamp(s->volume, 0.0f, 1.0f));
        }
    }
    // Sources that went away: their looping voices stop, one-shots ring out.
    for (auto& t : a.tracks)
        if (!t.seen && t.voice && t.loop) {
            a.mixer.Stop(t.voice);
            t.voice = 0;
        }
    a.tracks.erase(std::remove_if(a.tracks.begin(), a.tracks.end(), [](const Impl::Track& t) { return !t.seen; }),
                   a.tracks.end());
}

}  // namespace hm
