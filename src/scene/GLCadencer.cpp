/*
 * Turns a raw clock into scene time and steps the scene with it. SetScene, SetEnabled, SetMode and
 * EndLoading each end in UpdateHookup, which attaches the cadencer to the one IdleHook when its
 * mode is not cmManual, it has a scene and it is enabled. The hook's zero-interval timer calls
 * Step, which holds steps at least one display frame apart and then calls Advance. A thrown error
 * pauses the hook behind an application-wide event filter until the next event. Advance measures
 * the delta since the last step, clamps it and progresses the scene in one step or in fixed steps.
 */
#include "scene/GLCadencer.h"

#include "scene/GLScene.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace {

// The application's one idle slot. A zero-interval timer fires whenever the event loop has
// nothing else to do; each firing steps the hooked cadencer once. Steps are spaced at least one
// display refresh apart, so the loop never runs faster than the screen where the buffer swap
// does not wait for the vertical refresh.
class IdleHook : public QObject {
public:
    static IdleHook *Instance(bool create) {
        // The hook is a child of the application, so Qt deletes it with the application and the
        // QPointer then reads null. With create false, callers only look and never make one.
        static QPointer<IdleHook> instance;
        if (!instance && create && QCoreApplication::instance())
            instance = new IdleHook(QCoreApplication::instance());
        return instance.data();
    }

    // Only one cadencer is held; hooking a second one replaces the first without telling it.
    void Hook(TGLCadencer *cadencer) {
        cadencer_ = cadencer;
        paused_ = false;
        timer_.start(0);
    }

    void Unhook(TGLCadencer *cadencer) {
        // A cadencer that is no longer current cannot stop its successor this way.
        if (cadencer_ != cadencer) return;
        cadencer_ = nullptr;
        timer_.stop();
        Resume(false);
    }

    TGLCadencer *Current() const { return cadencer_; }

    // Stops stepping until the next event of any kind arrives (input, a timer, a queued call, a
    // repaint): nothing is due while the scene stands still.
    void Rest(TGLCadencer *cadencer) {
        if (cadencer_ != cadencer || paused_) return;
        timer_.stop();
        paused_ = true;
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // After a failed step or a rest the loop waits for the next event before stepping
        // again (its own timer's events do not count).
        if (paused_ && watched != &timer_) Resume(true);
        return QObject::eventFilter(watched, event);
    }

private:
    explicit IdleHook(QObject *parent) : QObject(parent) {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, this, [this]() { Step(); });
        clock_.start();
    }

    void Resume(bool restart) {
        if (!paused_) return;
        paused_ = false;
        QCoreApplication::instance()->removeEventFilter(this);
        if (restart && cadencer_) timer_.start(0);
    }

    static qint64 FramePeriodNs() {
        double rate = 60;
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            if (QScreen *screen = QGuiApplication::primaryScreen()) rate = screen->refreshRate();
        // The negated test also sends a NaN rate to 60. At 144 Hz the period is 1e9 / 144 =
        // 6,944,444 ns.
        if (!(rate >= 20 && rate <= 500)) rate = 60;
        return qint64(1e9 / rate);
    }

    void Step() {
        if (!cadencer_) {
            timer_.stop();
            return;
        }
        const qint64 period = FramePeriodNs();
        const qint64 now = clock_.nsecsElapsed();
        if (lastStep_ >= 0 && now - lastStep_ < period) {
            // At 60 Hz with 5 ms gone, the wait is 16,666,666 - 5,000,000 ns = 11 ms after integer
            // division. The truncation can fire early, and then this branch simply waits again.
            timer_.start(int((period - (now - lastStep_)) / 1000000));
            return;
        }
        lastStep_ = now;
        // The timer is restarted before Advance, so a Rest or Unhook made during the step still
        // stops it.
        timer_.start(0);
        try {
            cadencer_->Advance();
        } catch (const std::exception &e) {
            Fail(QString::fromUtf8(e.what()));
        } catch (...) {
            Fail(QStringLiteral("Unknown error"));
        }
    }

    void Fail(const QString &message) {
        timer_.stop();
        paused_ = true;
        QCoreApplication::instance()->installEventFilter(this);
        if (TGLCadencer::IdleErrorHandler) TGLCadencer::IdleErrorHandler(message);
        else std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastStep_ = -1;
    TGLCadencer *cadencer_ = nullptr;
    bool paused_ = false;
};

double SteadySeconds() {
    using namespace std::chrono;
    // The epoch of steady_clock is unspecified; only differences of this value are used.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::function<void(const QString &)> TGLCadencer::IdleErrorHandler;

TGLCadencer::TGLCadencer() {
    originTime_ = RawTime();
    downTime_ = originTime_;
}

TGLCadencer::~TGLCadencer() {
    if (IdleHook *hook = IdleHook::Instance(false)) hook->Unhook(this);
    if (scene_) scene_->RemoveFreeListener(this);
}

double TGLCadencer::RawTime() const {
    switch (timeReference_) {
    case cmRTC: return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    case cmExternal: return externalTime_;
    case cmPerformanceCounter: break;
    }
    return SteadySeconds();
}

void TGLCadencer::SetTimeReference(TGLCadencerTimeReference reference) {
    if (timeReference_ == reference) return;
    // Origin and down time move by the jump between the two raw clocks, so raw - origin is
    // unchanged. Old raw 1000 and new raw 5 give origin += -995.
    const double oldRaw = RawTime();
    timeReference_ = reference;
    const double newRaw = RawTime();
    originTime_ += newRaw - oldRaw;
    downTime_ += newRaw - oldRaw;
}

double TGLCadencer::ClockTime() {
    currentTime_ = (RawTime() - originTime_) * TimeMultiplier;
    return currentTime_;
}

void TGLCadencer::ObjectFreed(FreeNotifier *object) {
    if (object == scene_) {
        scene_ = nullptr;
        UpdateHookup();
    }
}

void TGLCadencer::SetScene(TGLScene *scene) {
    if (scene_ == scene) return;
    if (scene_) scene_->RemoveFreeListener(this);
    scene_ = scene;
    if (scene_) scene_->AddFreeListener(this);
    UpdateHookup();
}

void TGLCadencer::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // Disabled at raw 10 and re-enabled at raw 15 with origin 0: origin becomes 5, so the clock
    // resumes at 10 and the disabled time is skipped.
    if (!enabled) downTime_ = RawTime();
    else originTime_ = RawTime() + originTime_ - downTime_;
    UpdateHookup();
}

void TGLCadencer::SetMode(TGLCadencerMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    UpdateHookup();
}

void TGLCadencer::EndLoading() {
    loading_ = false;
    UpdateHookup();
}

void TGLCadencer::RestUntilEvent() {
    if (IdleHook *hook = IdleHook::Instance(false)) hook->Rest(this);
}

bool TGLCadencer::IsHookedToIdle() const {
    IdleHook *hook = IdleHook::Instance(false);
    return hook && hook->Current() == this;
}

void TGLCadencer::UpdateHookup() {
    if (loading_) return;
    // cmASAP and cmApplicationIdle are both driven by the idle timer.
    const bool hook = mode_ != cmManual && scene_ && enabled_;
    if (hook) {
        if (IdleHook *h = IdleHook::Instance(true)) h->Hook(this);
    } else if (IdleHook *h = IdleHook::Instance(false)) {
        h->Unhook(this);
    }
}

void TGLCadencer::Advance() {
    // progressing_ is negative only while scene_->Progress runs. A nested Advance from a node
    // returns at once, but one from OnProgress nests normally.
    if (progressing_ < 0) return;
    if (enabled_ && SleepLength >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(SleepLength));
    ++progressing_;
    struct Leave {
        int &count;
        ~Leave() { --count; }
    } leave{progressing_};
    if (!enabled_) return;

    double newTime = ClockTime();
    double delta = newTime - lastTime_;
    // The elapsed time stays in the clock, because lastTime_ moves only by the steps taken. With
    // FixedDeltaTime 0.01 and delta 0.025, two steps run and 0.005 carries over.
    if (delta < MinDeltaTime || delta < FixedDeltaTime) return;
    if (MaxDeltaTime > 0 && delta > MaxDeltaTime) {
        // The clamped-off time is added to the origin so it is never replayed: delta 2,
        // MaxDeltaTime 0.1 and multiplier 1 move the origin by 1.9.
        if (TimeMultiplier != 0) originTime_ += (delta - MaxDeltaTime) / TimeMultiplier;
        delta = MaxDeltaTime;
        newTime = lastTime_ + delta;
    }
    const double step = FixedDeltaTime > 0 ? FixedDeltaTime : delta;
    double remaining = delta;
    while (remaining >= step) {
        lastTime_ += step;
        // A zero delta, with no minimum set, still gives one pass. The scene is skipped and
        // OnProgress gets a zero step.
        if (scene_ && step != 0) {
            progressing_ = -progressing_;
            struct Restore {
                int &count;
                ~Restore() { count = -count; }
            } restore{progressing_};
            scene_->Progress(step, lastTime_);
        }
        // Every sub-step reports the same newTime, not the advanced lastTime_.
        if (OnProgress) OnProgress(this, step, newTime);
        if (step > 0) remaining -= step;
        else break;
    }
}
