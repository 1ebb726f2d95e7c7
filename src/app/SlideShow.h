#pragma once
// The slide show: a first step at once, then one step every spnSlideChangeTime seconds until
// input stops it. A tick that comes while a picture of the previous step still loads is let go.

#include <functional>

class QTimer;

class SlideShow {
public:
    SlideShow(QTimer &timer, std::function<void()> step, std::function<bool()> loading);

    // Starts (or restarts) the timer at the interval; steps at once when it was not running.
    void Start(int seconds);
    void Stop();
    bool Running() const;
    void SetInterval(int seconds);
    // The timer's tick.
    void Tick();

private:
    QTimer &timer_;
    std::function<void()> step_;
    std::function<bool()> loading_;
};
