// The local advertising service. This is a stand-in for a real ad network's
// SDK: it has the same shape (initialise with a callback, banner views, loads
// that answer through callbacks, full-screen ads with open/close/reward
// events), so a real network's SDK can replace it behind AdsService. Nothing
// here goes online; the "ads" are test ads the presenter draws from Screen().
//
// Every request becomes an event with a delay in real seconds. Update counts
// the delays down, then delivers every event that is due, in the order the
// events were made. Events made while delivering (a handler that starts the
// next load) wait for a later Update, so a handler never sees its own request
// answered inside the same call.
#include "platform/ads/local_ads.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace hm {
namespace {

// Float frame steps that add up to a delay land a hair short of it; a tenth
// of a millisecond is well below one frame and absorbs that.
constexpr float kDueEpsilon = 1e-4f;

const char* FormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded ad";
    }
    // Reached when the value matches none of the cases above, so the log line still gets a word.
    return "ad";
}

const char* PositionName(BannerPosition position) {
    switch (position) {
        case BannerPosition::Top: return "top";
        case BannerPosition::Bottom: return "bottom";
        case BannerPosition::TopLeft: return "top left";
        case BannerPosition::TopRight: return "top right";
        case BannerPosition::BottomLeft: return "bottom left";
        case BannerPosition::BottomRight: return "bottom right";
        case BannerPosition::Center: return "center";
    }
    return "?";
}

std::string Num(uint32_t n) { return std::to_string(n); }

// Gives 10.0 as "10" and 2.5 as "2.500000". The finite test and the 1e15 limit come before the
// cast, because converting a double that does not fit into long long is undefined; NaN and
// infinity go to the last line.
std::string Amount(double amount) {
    // Whole amounts as "10", others with their fraction.
    if (std::isfinite(amount) && amount == std::floor(amount) && std::fabs(amount) < 1e15)
        return std::to_string(static_cast<long long>(amount));
    return std::to_string(amount);
}

void Info(const std::string& line) { Log::Info("local ads: " + line); }
void Warn(const std::string& line) { Log::Warning("local ads: " + line); }

// Keeps banners and ads in plain vectors and refers to them by id, in events as well as towards
// the caller. A pointer or reference into banners_ or ads_ is good only until that vector grows or
// shrinks, and handlers can cause both, so Deliver looks its target up by id and copies the
// handler before calling it.
class LocalAds final : public AdsService {
public:
    LocalAds(AdsMode mode, bool headless) : mode_(mode), headless_(headless) {
        // Room for a frame's worth of events so ordinary frames do not grow them.
        pending_.reserve(16);
        due_.reserve(16);
        Info(std::string("stand-in service, mode ") + AdsModeName(mode) +
             (headless ? ", headless (full-screen ads close themselves)" : ""));
    }

    // The event keeps its default delay of 0, so the callback runs in the next Update that starts
    // after this call, in Slow mode too, and not from inside Initialize.
    void Initialize(AdsInitCallback onComplete) override {
        Info("initialising");
        Event e;
        e.kind = EventKind::Init;
        e.init = std::move(onComplete);
        pending_.push_back(std::move(e));
    }

    // --- Banner ---------------------------------------------------------

    BannerId CreateBannerView(std::string_view unitId, AdSize size, BannerPosition position) override {
        // A width or height of zero or less does not make the call fail; the banner is created
        // with the standard size instead.
        if (size.width <= 0 || size.height <= 0) {
            Warn("banner size " + std::to_string(size.width) + "x" + std::to_string(size.height) +
                 " is not a size; using the standard banner size");
            size = kStandardBannerSize;
        }
        if (unitId.empty()) Warn("banner view created with an empty ad unit id; its loads will fail");
        Banner b;
        b.id = nextId_++;
        b.unit = std::string(unitId);
        b.size = size;
        b.position = position;
        banners_.push_back(std::move(b));
        // The log line reads the stored banner because b has been moved from. The reference holds
        // until banners_ next changes.
        const Banner& made = banners_.back();
        Info("banner " + Num(made.id) + " created for unit '" + made.unit + "' at the " +
             PositionName(position) + ", " + std::to_string(size.width) + "x" + std::to_string(size.height));
        return made.id;
    }

    // Delay and outcome are both fixed here, from the mode and unit of this moment. Only the id
    // goes into the event, so a banner destroyed before delivery is noticed there and its answer
    // dropped.
    void LoadBanner(BannerId banner, const AdRequest&) override {
        const Banner* b = FindBanner(banner);
        if (!b) {
            Warn("cannot load banner " + Num(banner) + ": no such banner view");
            return;
        }
        Info("banner " + Num(banner) + " loading");
        Event e;
        e.kind = EventKind::BannerLoad;
        e.target = banner;
        e.delay = LoadDelay();
        e.error = LoadError(b->unit);
        pending_.push_back(std::move(e));
    }

    // The handler is looked up when the load is delivered, not when it is requested, so it may be
    // set after LoadBanner as long as the delivering Update has not reached the event. A new
    // handler replaces the old one.
    void SetBannerLoadHandler(BannerId banner, BannerLoadCallback handler) override {
        Banner* b = FindBanner(banner);
        if (!b) {
            Warn("cannot set the load handler of banner " + Num(banner) + ": no such banner view");
            return;
        }
        b->onLoad = std::move(handler);
    }

    void ShowBanner(BannerId banner) override {
        Banner* b = FindBanner(banner);
        if (!b) {
            Warn("cannot show banner " + Num(banner) + ": no such banner view");
            return;
        }
        // May be set before anything has loaded; Screen draws a banner only when both visible and
        // loaded are true.
        b->visible = true;
        Info("banner " + Num(banner) + (b->loaded ? " shown" : " shown (appears once loaded)"));
    }

    void HideBanner(BannerId banner) override {
        Banner* b = FindBanner(banner);
        if (!b) {
            Warn("cannot hide banner " + Num(banner) + ": no such banner view");
            return;
        }
        // The banner stays loaded, so ShowBanner brings it back without a new load. A load that
        // succeeds later sets visible to true again.
        b->visible = false;
        Info("banner " + Num(banner) + " hidden");
    }

    void DestroyBanner(BannerId banner) override {
        for (size_t i = 0; i < banners_.size(); ++i) {
            if (banners_[i].id != banner) continue;
            banners_.erase(banners_.begin() + static_cast<std::ptrdiff_t>(i));
            Info("banner " + Num(banner) + " destroyed");
            return;
        }
        Warn("cannot destroy banner " + Num(banner) + ": no such banner view");
    }

    // --- Interstitial and rewarded ads ---------------------------------

    void LoadInterstitial(std::string_view unitId, const AdRequest&, AdLoadCallback onLoaded) override {
        QueueAdLoad(AdFormat::Interstitial, unitId, std::move(onLoaded));
    }

    void LoadRewarded(std::string_view unitId, const AdRequest&, AdLoadCallback onLoaded) override {
        QueueAdLoad(AdFormat::Rewarded, unitId, std::move(onLoaded));
    }

    // Looks only at the ad itself. While another ad is full screen this can return true and Show
    // still refuse.
    bool CanShow(AdId ad) const override {
        const Ad* a = FindAd(ad);
        return a && a->state == AdState::Ready;
    }

    bool ShowInterstitial(AdId ad) override { return Show(ad, AdFormat::Interstitial, nullptr); }

    bool ShowRewarded(AdId ad, AdRewardCallback onReward) override {
        return Show(ad, AdFormat::Rewarded, std::move(onReward));
    }

    // Ads stay in ads_ after they were shown, so the response text can be read until Destroy
    // removes them.
    AdResponseInfo GetResponseInfo(AdId ad) const override {
        const Ad* a = FindAd(ad);
        if (!a) return AdResponseInfo{"no response: ad " + Num(ad) + " is unknown or destroyed"};
        return AdResponseInfo{a->response};
    }

    // Read at delivery. Show only queues the opened event, so a handler set right after a
    // successful show, before the next Update, is still called.
    void SetOnFullScreenContentOpened(AdId ad, AdEventHandler handler) override {
        Ad* a = FindAd(ad);
        if (!a) {
            Warn("cannot set the opened handler of ad " + Num(ad) + ": unknown or destroyed ad");
            return;
        }
        a->onOpened = std::move(handler);
    }

    void SetOnFullScreenContentClosed(AdId ad, AdEventHandler handler) override {
        Ad* a = FindAd(ad);
        if (!a) {
            Warn("cannot set the closed handler of ad " + Num(ad) + ": unknown or destroyed ad");
            return;
        }
        a->onClosed = std::move(handler);
    }

    void Destroy(AdId ad) override {
        for (size_t i = 0; i < ads_.size(); ++i) {
            if (ads_[i].id != ad) continue;
            const char* format = FormatName(ads_[i].format);
            // Clearing showing_ takes the ad off the screen without queuing a closed event.
            // Opened, closed or reward events already queued for this ad are dropped in Deliver,
            // where FindAd no longer finds the id.
            if (showing_.ad == ad) {
                showing_ = Showing{};
                Info(std::string(format) + " " + Num(ad) + " destroyed while full screen; it leaves the screen");
            } else {
                Info(std::string(format) + " " + Num(ad) + " destroyed");
            }
            ads_.erase(ads_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
        Warn("cannot destroy ad " + Num(ad) + ": unknown or already destroyed");
    }

    // --- Frame and presenter -------------------------------------------

    void Update(float realSeconds) override {
        // A nested call would append to due_ and then clear it while the outer call is still
        // walking through it.
        if (inUpdate_) {
            Warn("Update called from inside one of its own callbacks; ignored");
            return;
        }
        float dt = realSeconds;
        // A NaN or infinite step would spoil every delay it is subtracted from, and a negative one
        // would lengthen them. Zero time still delivers events that are due already, such as loads
        // without a delay.
        if (!std::isfinite(dt) || dt < 0.0f) {
            if (!warnedBadSeconds_) {
                Warn("Update got " + std::to_string(realSeconds) +
                     " real seconds; a frame lasts zero or more seconds, so no time passes (said once)");
                warnedBadSeconds_ = true;
            }
            dt = 0.0f;
        }
        inUpdate_ = true;

        // Requests whose delay has run out, oldest first.
        size_t keep = 0;
        // Splits pending_ in one pass and keeps the order on both sides. With three events of
        // which only the middle one is due, the first stays in slot 0, the third moves to slot 1,
        // keep ends at 2 and the erase cuts off the moved-from tail. A delay of 1.0 with steps of
        // 0.4 goes to 0.6, 0.2 and -0.2, so it is due on the third step.
        for (size_t i = 0; i < pending_.size(); ++i) {
            pending_[i].delay -= dt;
            if (pending_[i].delay <= kDueEpsilon) {
                due_.push_back(std::move(pending_[i]));
            } else {
                if (keep != i) pending_[keep] = std::move(pending_[i]);
                ++keep;
            }
        }
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(keep), pending_.end());

        // The full-screen ad plays on: the reward countdown, then (headless)
        // the viewer closes it.
        if (showing_.ad != 0) {
            showing_.shownSeconds += dt;
            if (showing_.format == AdFormat::Rewarded && !showing_.rewardEarned) {
                showing_.rewardLeft -= dt;
                if (showing_.rewardLeft <= kDueEpsilon) {
                    showing_.rewardLeft = 0.0f;
                    // Makes the reward a one-time event: the countdown branch is skipped from now
                    // on, while the ad may stay on the screen for longer.
                    showing_.rewardEarned = true;
                    Info("rewarded ad " + Num(showing_.ad) + " played to the end; reward earned");
                    Event e;
                    e.kind = EventKind::Reward;
                    e.target = showing_.ad;
                    due_.push_back(std::move(e));
                }
            }
            if (headless_) {
                // A rewarded ad closes itself only after the reward time plus the closing time, so
                // the countdown above has run out first; an interstitial waits for the closing
                // time alone.
                const float closeAt = showing_.format == AdFormat::Rewarded
                                          ? kLocalAdsRewardSeconds + kLocalAdsHeadlessCloseSeconds
                                          : kLocalAdsHeadlessCloseSeconds;
                if (showing_.shownSeconds >= closeAt - kDueEpsilon) CloseShowing("closed itself (headless)", due_);
            }
        }

        // Deliver. Handlers may call the service; what they start goes to
        // pending_ and waits for a later Update.
        for (size_t i = 0; i < due_.size(); ++i) Deliver(due_[i]);
        due_.clear();
        inUpdate_ = false;
    }

    AdsScreen Screen() const override {
        AdsScreen s;
        // The newest visible, loaded banner is the one drawn.
        for (auto it = banners_.rbegin(); it != banners_.rend(); ++it) {
            if (!it->loaded || !it->visible) continue;
            s.bannerShown = true;
            s.bannerPosition = it->position;
            s.bannerSize = it->size;
            break;
        }
        if (showing_.ad != 0) {
            s.fullScreenShown = true;
            s.fullScreenFormat = showing_.format;
            s.rewardCountdown = showing_.format == AdFormat::Rewarded ? showing_.rewardLeft : 0.0f;
            s.rewardEarned = showing_.rewardEarned;
            // The button is offered from the start, also during the reward countdown; closing then
            // gives up the reward.
            s.closeButtonShown = true;
        }
        return s;
    }

    bool Close() override {
        if (showing_.ad == 0) {
            Warn("close pressed with no full-screen ad shown; ignored");
            return false;
        }
        // Uses pending_ and not due_, because a handler may call Close during delivery. The ad
        // leaves the screen at once, and its closed handler runs in a later Update.
        CloseShowing("closed by the user", pending_);
        return true;
    }

private:
    enum class EventKind { Init, BannerLoad, AdLoad, Opened, Closed, Reward };

    // One struct serves every kind of event, and the fields a kind does not use keep their
    // defaults. Strings are owned copies, since the caller's string_view may be gone by the time a
    // delayed event is delivered.
    struct Event {
        EventKind kind = EventKind::Init;
        float delay = 0.0f;    // real seconds until due
        uint32_t target = 0;   // banner or ad the event is about
        AdFormat format = AdFormat::Interstitial;  // AdLoad
        std::string unit;      // AdLoad
        std::string error;     // loads: empty on success
        AdsInitCallback init;
        AdLoadCallback load;
    };

    struct Banner {
        BannerId id = 0;
        std::string unit;
        AdSize size;
        BannerPosition position = BannerPosition::Top;
        bool loaded = false;
        bool visible = false;
        BannerLoadCallback onLoad;
    };

    // An ad moves from Ready to Showing in Show and on to Shown in CloseShowing. There is no way
    // back to Ready, so each further showing needs a newly loaded ad.
    enum class AdState { Ready, Showing, Shown };

    struct Ad {
        AdId id = 0;
        AdFormat format = AdFormat::Interstitial;
        AdState state = AdState::Ready;
        std::string response;
        AdEventHandler onOpened;
        AdEventHandler onClosed;
        AdRewardCallback onReward;
    };

    // Describes the single full-screen place. Assigning a fresh Showing empties it, because ad is
    // then 0, an id the counter does not start from.
    struct Showing {
        AdId ad = 0;  // 0: nothing full screen
        AdFormat format = AdFormat::Interstitial;
        float shownSeconds = 0.0f;
        float rewardLeft = 0.0f;
        bool rewardEarned = false;
    };

    // Affects requests made from now on. Loads already queued keep the delay and the outcome they
    // were given, while the init status reports the mode in force at its delivery.
    bool SetMode(AdsMode mode) override {
        mode_ = mode;
        Info(std::string("mode ") + AdsModeName(mode) + " from now on");
        return true;
    }

    float LoadDelay() const { return mode_ == AdsMode::Slow ? kLocalAdsSlowLoadSeconds : 0.0f; }

    // The error a load of this unit will end with; empty when it fills.
    std::string LoadError(const std::string& unit) const {
        // Tested before the mode, so an empty unit fails with its own message in every mode, Fail
        // included.
        if (unit.empty()) return "empty ad unit id; set the unit in the scene";
        if (mode_ == AdsMode::Fail) return std::string(kLocalAdsNoFill);
        return {};
    }

    Banner* FindBanner(BannerId id) {
        for (auto& b : banners_)
            if (b.id == id) return &b;
        return nullptr;
    }
    // Shares the search with the version above. The cast is harmless because that version only
    // reads, and the result is handed out as const again.
    const Banner* FindBanner(BannerId id) const { return const_cast<LocalAds*>(this)->FindBanner(id); }

    Ad* FindAd(AdId id) {
        // Zero stands for no ad, as in showing_.ad; nextId_ starts at 1.
        if (id == 0) return nullptr;
        for (auto& a : ads_)
            if (a.id == id) return &a;
        return nullptr;
    }
    const Ad* FindAd(AdId id) const { return const_cast<LocalAds*>(this)->FindAd(id); }

    void QueueAdLoad(AdFormat format, std::string_view unitId, AdLoadCallback onLoaded) {
        // The callback is the only way the new ad's id reaches the caller, so a load without one
        // is dropped here. Deliver relies on this and calls e.load without testing it.
        if (!onLoaded) {
            Warn(std::string(FormatName(format)) + " load for unit '" + std::string(unitId) +
                 "' has no callback, so its ad could never be used; ignored");
            return;
        }
        Event e;
        e.kind = EventKind::AdLoad;
        e.format = format;
        e.unit = std::string(unitId);
        e.delay = LoadDelay();
        e.error = LoadError(e.unit);
        e.load = std::move(onLoaded);
        // Must come before the push, which moves e and its unit string away.
        Info(std::string(FormatName(format)) + " loading for unit '" + e.unit + "'");
        pending_.push_back(std::move(e));
    }

    // All refusals come before the first change, so a failed call leaves the ad and the screen as
    // they were and drops onReward. On success the screen is taken at once, but the opened handler
    // waits for a later Update.
    bool Show(AdId ad, AdFormat format, AdRewardCallback onReward) {
        const std::string what = std::string("cannot show ") + FormatName(format) + " " + Num(ad) + ": ";
        Ad* a = FindAd(ad);
        // Separates an id that was never filled in from one that is no longer known; FindAd gives
        // null for both.
        if (ad == 0) {
            Warn(what + "no ad; load one first");
            return false;
        }
        if (!a) {
            Warn(what + "unknown or destroyed ad; load a new one");
            return false;
        }
        if (a->format != format) {
            Warn(what + "it is of the other format (" + FormatName(a->format) + ")");
            return false;
        }
        if (a->state != AdState::Ready) {
            Warn(what + "it was already shown; an ad shows once, load a new one");
            return false;
        }
        if (showing_.ad != 0) {
            Warn(what + "ad " + Num(showing_.ad) + " is full screen");
            return false;
        }
        a->state = AdState::Showing;
        a->onReward = std::move(onReward);
        showing_ = Showing{};
        showing_.ad = ad;
        showing_.format = format;
        // The countdown first moves in the next Update that starts after this call, by the whole
        // step of that Update.
        showing_.rewardLeft = format == AdFormat::Rewarded ? kLocalAdsRewardSeconds : 0.0f;
        Info(std::string(FormatName(format)) + " " + Num(ad) + " full screen");
        Event e;
        e.kind = EventKind::Opened;
        e.target = ad;
        pending_.push_back(std::move(e));
        return true;
    }

    // Takes the full-screen ad off the screen; its closed event goes to into.
    void CloseShowing(const char* how, std::vector<Event>& into) {
        // These values are saved first because the reset below wipes them, and both the log line
        // and the event need them.
        const AdId ad = showing_.ad;
        const bool rewarded = showing_.format == AdFormat::Rewarded;
        const bool earned = showing_.rewardEarned;
        // Emptying the place before the event is delivered lets the closed handler show another
        // ready ad straight away.
        showing_ = Showing{};
        if (Ad* a = FindAd(ad)) a->state = AdState::Shown;
        std::string line = std::string(rewarded ? "rewarded ad " : "interstitial ") + Num(ad) + " " + how;
        if (rewarded) line += earned ? " after its reward" : " before its reward; no reward";
        Info(line);
        Event e;
        e.kind = EventKind::Closed;
        e.target = ad;
        into.push_back(std::move(e));
    }

    void Deliver(Event& e) {
        switch (e.kind) {
            case EventKind::Init: {
                AdsInitStatus status{true, "ready (local stand-in, test ads only, mode " +
                                               std::string(AdsModeName(mode_)) + ")"};
                Info("initialised: " + status.text);
                // Initialize accepts an empty callback, so it is tested here.
                if (e.init) e.init(status);
                return;
            }
            case EventKind::BannerLoad: {
                Banner* b = FindBanner(e.target);
                if (!b) return;  // destroyed while loading
                std::optional<AdError> error;
                // On failure the flags are left alone, so a banner that had loaded earlier and is
                // visible stays drawn after a failed reload.
                if (e.error.empty()) {
                    b->loaded = true;
                    b->visible = true;  // a loaded banner shows itself
                    Info("banner " + Num(b->id) + " loaded and showing");
                } else {
                    error = AdError{e.error};
                    Info("banner " + Num(b->id) + " did not load: " + e.error);
                }
                // A copy: the handler may destroy the banner that holds it.
                BannerLoadCallback handler = b->onLoad;
                if (handler) handler(error);
                return;
            }
            case EventKind::AdLoad: {
                AdLoadResult result;
                if (e.error.empty()) {
                    Ad a;
                    // The id is given out on delivery, not on request, so a failed load uses none
                    // up. If a banner took 1 and two loads succeed, their ads become 2 and 3 in
                    // order of delivery.
                    a.id = nextId_++;
                    a.format = e.format;
                    a.response = "local stand-in, unit '" + e.unit + "', " + FormatName(e.format) + " " +
                                 Num(a.id) + ", test ad";
                    result.ad = a.id;
                    // The ad is stored as Ready before the callback runs, so the callback can set
                    // handlers on it and show it immediately.
                    ads_.push_back(std::move(a));
                    Info(std::string(FormatName(e.format)) + " " + Num(result.ad) + " ready for unit '" + e.unit + "'");
                } else {
                    result.error = AdError{e.error};
                    Info(std::string(FormatName(e.format)) + " for unit '" + e.unit + "' did not load: " + e.error);
                }
                e.load(result);
                return;
            }
            case EventKind::Opened:
            case EventKind::Closed:
            case EventKind::Reward: {
                // Looked up again for each event, since an earlier handler in the same Update may
                // have destroyed the ad. If the opened handler does so, the reward and closed
                // events behind it find nothing and end here.
                const Ad* a = FindAd(e.target);
                if (!a) return;  // destroyed before its event came
                // Copies: the handler may destroy the ad that holds it.
                if (e.kind == EventKind::Reward) {
                    AdRewardCallback handler = a->onReward;
                    Info("rewarded ad " + Num(a->id) + " grants " + Amount(kLocalAdsRewardAmount) + " " +
                         std::string(kLocalAdsRewardType));
                    if (handler) handler(AdReward{std::string(kLocalAdsRewardType), kLocalAdsRewardAmount});
                } else {
                    AdEventHandler handler = e.kind == EventKind::Opened ? a->onOpened : a->onClosed;
                    if (handler) handler();
                }
                return;
            }
        }
    }

    // Read when a load is queued and when the init status is written; SetMode may change it at any
    // time.
    AdsMode mode_;
    bool headless_;
    uint32_t nextId_ = 1;  // banners and ads share one counter, so no handle means two things
    std::vector<Banner> banners_;
    std::vector<Ad> ads_;
    std::vector<Event> pending_;  // waiting for their delay
    std::vector<Event> due_;      // being delivered by this Update
    Showing showing_;
    bool inUpdate_ = false;
    bool warnedBadSeconds_ = false;
};

}  // namespace

std::unique_ptr<AdsService> CreateLocalAds(AdsMode mode, bool headless) {
    return std::make_unique<LocalAds>(mode, headless);
}

}  // namespace hm
