#pragma once

// Live recording: the picture the display presents, sampled at a steady frame
// rate on the recording's clock, converted and encoded on a worker thread
// behind a bounded queue, with the musicians' messages as the sound track.
// The video comes first: with the queue full, the recording's clock stops and
// the frame due is refused, and the caller holds the world until the encoder
// has room (HoldsWorld), so that every frame is a new picture. The caller
// itself never blocks. A picture of another size than the video (the world
// changed size) is scaled into the frame, its shape kept. The sound track is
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
    /// True: the world waits for the encoder. False: the encoder runs below the
    /// world's priority, and with the queue full the last frame is repeated.
    bool VideoFirst = true;
    std::vector<std::string> SoundFonts = StandardSoundFonts();
    /// Runs on the worker once the last frame is written, before the file is
    /// finished; tests hold the worker there.
    std::function<void()> BeforeFinish;
    /// Runs on the worker before each picture is encoded; tests hold it there.
    std::function<void()> BeforeFrame;
    /// Runs on the worker when it takes a frame while the world is held: the
    /// caller's thread may capture again.
    std::function<void()> Room;
};

/// How a recording went.
struct RecordingSummary {
    bool Ok = false;
    QString Error;  ///< why it stopped, when it failed
    QString Path;
    long long Frames = 0;    ///< frames in the file
    long long Repeated = 0;  ///< frames repeated because the encoder fell behind
    long long Pictures = 0;  ///< pictures handed over; the other frames repeat one
    double Seconds = 0;      ///< wall time from start to stop
    double HeldSeconds = 0;  ///< of which the world waited for the encoder
    int Fps = 30;
    bool Fallback = false;  ///< MPEG-4 Part 2 in place of H.264
    /// "Recorded 1:23, 2,490 frames; the world waited for the encoder 35 % of
    /// the time (0:41 of 1:58)"
    QString Text() const;
};

/// "m:ss" of whole seconds.
QString FormatRecordingTime(double seconds);
/// 2490 -> "2,490".
QString FormatFrameCount(long long n);
/// `picture` scaled into a black frame of the given size, its shape kept and
/// centred; the picture itself when it has that size already.
QImage FitPicture(const QImage& picture, int width, int height);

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
    /// Call it at least once a frame; cheap when no frame is due. False when
    /// the encoder has no room for the frame due: the clock stands still and
    /// the world should wait (HoldsWorld) and capture again.
    bool Capture(const QImage& picture);
    /// The world is waiting for the encoder: true from a refused capture until
    /// the encoder has room again (then the clock goes on).
    bool HoldsWorld();
    /// The world waits now, as HoldsWorld last found.
    bool Holding() const { return recording_ && holding_; }
    /// The world waited for the encoder within the last `seconds`.
    bool HeldWithin(double seconds) const;
    /// A MIDI message sent now.
    void Tap(std::uint32_t word);
    /// Seconds recorded so far: the recording's clock, which stands still
    /// while the world waits for the encoder.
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
    // Seconds since the start on the wall clock (or the given one).
    double WallElapsed() const;
    // The clock goes on at `now` after a wait for the encoder.
    void EndHold(double now);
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
    long long pictures_ = 0;
    std::atomic<bool> holding_{false};  // read by the worker to call Room
    double heldSince_ = 0;              // wall seconds at the start of the wait
    double heldTotal_ = 0;              // wall seconds of the waits that ended
    double heldLast_ = -1;              // wall seconds at the end of the last wait
    double stoppedAt_ = 0;              // wall seconds at the stop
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
