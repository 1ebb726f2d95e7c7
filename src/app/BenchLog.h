#pragma once

// A measuring aid for developers, not a user setting: when the environment variable
// ORVANTA_BENCH_LOG names a file at start-up, BenchEvent appends one line per call,
//   <ms since start-up> <event> <value>
// to it (bench/big-folder reads them). Start-up is the program's static initialisation, just
// before main. Without the variable every call is one test of a flag.
//
// Each process first writes "0.000 clock <CLOCK_MONOTONIC ms at start-up>", so a tool that
// started it can put the events on its own clock. Every line goes to the file with one write
// of its own (a few microseconds, also for one line a frame): a process that is killed, or a
// frame clock that rests after the last frame of a movement, leaves nothing unwritten.

void BenchEvent(const char *event, long long value = 0);
