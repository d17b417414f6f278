#include "platform/window/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "platform/window/synth.h"

namespace hm {
namespace {
const std::string kMasterVolumeKey = "Settings.MasterVolume";  // in the settings store
constexpr int kBufferFrames = 1024;  // ~23 ms at 44.1 kHz
// SDL talks to ALSA through a library it loads itself, and ALSA prints every
// failed probe of a machine without a sound card straight to standard error
// (nine lines a start). Its error hook takes those lines into our log at debug
// level instead. The same library is loaded here first, so the hook is set on
// the copy SDL then uses; without the library there is nothing to quiet.
void AlsaToLog(const char* file, int line, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    char full[768];
    std::snprintf(full, sizeof full, "ALSA %s:%d (%s) %s (%d)", file ? file : "?", line, function ? function : "?",
                  text, err);
    Log::Debug(full);
}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&AlsaToLog);
    // Kept loaded: SDL holds its own reference, and the hook must outlive it.
}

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

AudioOutput::~AudioOutput() { Close(); }

void AudioOutput::Close() {
    if (impl_->device) SDL_CloseAudioDevice(impl_->device);
    if (impl_->device || opened_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    impl_->device = 0;
    opened_ = false;
}

bool AudioOutput::Open(std::string& why) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = std::string("no audio: ") + SDL_GetError();
        return false;
    }
    opened_ = true;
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
