#pragma once

// Live recording: the picture the display presents, sampled at a steady frame
// rate on the recording's clock, converted and encoded on a worker thread
// behind a bounded queue, with the musicians' messages as the sound track.
// The caller never waits for the encoder: with the queue full, the last
// queued frame is shown once more instead, and counted. The sound track is
// rendered and encoded beside the frames as they are written, and the file
// is finished on the worker too, so stopping never waits for the encoder
// either.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QString>

#include "music/fluid_synth_output.h"

namespace swarm {

class SoundTrack;
class VideoWriter;

struct LiveRecordingOptions {
    QString Path;
    int Width = 0, Height = 0;  ///< the display's picture size
    int Fps = 30;
    int QueueFrames = 8;  ///< frames waiting for the encoder at most
    bool ForceFallback = false;
    const char* Preset = "ultrafast";
    std::vector<std::string> SoundFonts = StandardSoundFonts();
    /// Runs on the worker once the last frame is written, before the file is
    /// finished; tests hold the worker there.
    std::function<void()> BeforeFinish;
};

/// How a recording went.
struct RecordingSummary {
    bool Ok = false;
    QString Error;  ///< why it stopped, when it failed
    QString Path;
    long long Frames = 0;    ///< frames in the file
    long long Repeated = 0;  ///< frames repeated because the encoder fell behind
    int Fps = 30;
    bool Fallback = false;  ///< MPEG-4 Part 2 in place of H.264
    /// "Recorded 1:23, 2,490 frames, 12 repeated because the encoder fell behind"
    QString Text() const;
};

/// "m:ss" of whole seconds.
QString FormatRecordingTime(double seconds);
/// 2490 -> "2,490".
QString FormatFrameCount(long long n);

class LiveRecorder {
public:
    /// Seconds since the recording began.
    using Clock = std::function<double()>;

    /// `clock` null: the steady clock.
    explicit LiveRecorder(Clock clock = {});
    /// Finishes the file if still recording, and waits for it.
    ~LiveRecorder();
    LiveRecorder(const LiveRecorder&) = delete;
    LiveRecorder& operator=(const LiveRecorder&) = delete;

    /// Opens the file and starts the clock; false with `error` set. A
    /// recording still finishing is waited for first.
    bool Start(const LiveRecordingOptions& options, QString& error);
    /// Queues every frame due by now, each showing `picture` (black when null).
    /// Call it at least once a frame; cheap when no frame is due.
    void Capture(const QImage& picture);
    /// A MIDI message sent now.
    void Tap(std::uint32_t word);
    /// Seconds recorded so far.
    double Elapsed() const;
    bool Recording() const { return recording_; }
    /// Stopped, and the worker still writing what was queued and finishing the file.
    bool Finishing() const { return !recording_ && worker_.joinable() && !finished_.load(); }
    /// The worker stopped on an error; Stop() gives the reason.
    bool Failed() const { return failed_.load(); }
    bool UsesFallback() const { return fallback_; }
    /// Frames and sound samples in the file so far; any thread.
    long long FramesWritten() const { return framesWritten_.load(); }
    long long SamplesWritten() const { return samplesWritten_.load(); }

    /// Takes no more frames and returns at once: the worker encodes what is
    /// queued and finishes the file (or removes it after a failure) in the
    /// background, then calls `finished` on its own thread.
    void RequestStop(std::function<void()> finished = {});
    /// Stops if still recording, waits until the file is finished and says
    /// how it went.
    RecordingSummary Stop();

private:
    struct Item {
        QImage Picture;
        int Copies = 1;  // the same picture this many frames running
    };
    void Work();
    // The sound up to `end`, a slice at a time so that memory stays small.
    bool WriteSoundUpTo(long long end, std::vector<float>& left, std::vector<float>& right);
    // The end of the file, on the worker: the sound's tail, then Finish or Abandon.
    void FinishFile();

    Clock clock_;
    std::chrono::steady_clock::time_point start_;
    LiveRecordingOptions options_;
    std::unique_ptr<VideoWriter> writer_;
    std::unique_ptr<SoundTrack> sound_;
    bool recording_ = false;
    bool fallback_ = false;
    long long queued_ = 0;  // frames handed over, copies included
    long long repeated_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::function<void()> onFinished_;  // set before stopping_
    std::atomic<bool> failed_{false};
    std::atomic<bool> finished_{false};
    std::atomic<long long> framesWritten_{0};
    std::atomic<long long> samplesWritten_{0};
    QString error_;             // written by the worker before failed_
    RecordingSummary summary_;  // the worker's, read after the join
    std::thread worker_;
};

}  // namespace swarm
