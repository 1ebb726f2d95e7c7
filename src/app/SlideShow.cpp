/*
 * Runs steps from a timer it does not own: Start steps at once only when the timer is idle, and
 * each Tick steps unless loading reports true.
 */
#include "app/SlideShow.h"

#include <QTimer>

SlideShow::SlideShow(QTimer &timer, std::function<void()> step, std::function<bool()> loading)
    : timer_(timer), step_(std::move(step)), loading_(std::move(loading)) {}

void SlideShow::Start(int seconds) {
    if (!Running())
        step_();
    timer_.stop();
    SetInterval(seconds);
    timer_.start();
}

void SlideShow::Stop() { timer_.stop(); }

bool SlideShow::Running() const { return timer_.isActive(); }

// The interval is given in seconds and converted to milliseconds for the timer.
void SlideShow::SetInterval(int seconds) { timer_.setInterval(seconds * 1000); }

void SlideShow::Tick() {
    if (!loading_())
        step_();
}
