#pragma once
// Time for the engine: a monotonic counter, or a fixed-step virtual clock that only advances
// when a frame is flipped, so that headless runs are reproducible.
#include <cstdint>
#include <functional>

namespace host {

// The performance counter: nanoseconds, and its rate (1e9 per second).
uint64_t ReadPerformanceCounter();
uint64_t PerformanceFrequency();

// The processor's time-stamp counter.
uint64_t ReadTimeStampCounter();

// Seconds for the engine's clock: the monotonic clock, the virtual clock when a fixed step is
// set, or a test's clock when one is installed. On the virtual clock a reading by the thread that
// set the fixed step (the game's loop) moves it on by a microsecond; other threads only read it.
double ClockSeconds();
// The same time without moving the fixed-step clock on: for readers (the sound device following
// the clock) whose readings must not change what the game measures.
double PeekClockSeconds();

// Fixed-step virtual clock. 0 switches it off. The calling thread becomes the one whose readings
// move the clock on: call it from the game's loop.
void SetFixedStep(double seconds);
double FixedStep();
// Called once per flipped frame: advances the virtual clock by one step.
void AdvanceFrameClock();

// While held, flips leave the fixed-step clock alone: a movie moves it on by its own frames.
void HoldFrameClock(bool hold);
// Moves the fixed-step virtual clock on (nothing without a fixed step).
void AdvanceVirtualClock(double seconds);

// True when the fixed-step or a test clock is in force.
bool ClockIsVirtual();

// Tests replace the clock; an empty function restores it.
void SetTestClock(std::function<double()> clock);

void SleepMilliseconds(uint32_t ms);

} // namespace host
