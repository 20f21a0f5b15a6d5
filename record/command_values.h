#pragma once

// What the modes without a window share on the command line: their values
// read and checked, their text for the terminal, and Ctrl+C caught.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include <QString>

namespace swarm {

/// The widest and tallest world an off-line run takes, in pixels.
inline constexpr int LargestWorldSide = 16384;

/// The text in the terminal's encoding.
std::string Local(const QString& text);

/// A whole number from `min` to `max`, or none.
std::optional<long long> WholeNumber(const QString& text, long long min, long long max);

/// "--size WxH": false with the reason in `error`.
bool ReadWorldSize(const QString& value, int& width, int& height, QString& error);

/// "--seed S": false with the reason in `error`.
bool ReadSeed(const QString& value, std::uint64_t& seed, QString& error);

/// From now on Ctrl+C and SIGTERM set the flag returned (cleared here) in
/// place of ending the program, so that a run can stop cleanly.
const std::atomic<bool>* CatchInterrupts();

}  // namespace swarm
