/*
 * Records live video and sound while a caller keeps running the world. On the caller's thread,
 * Capture turns time on the recording's clock into a count of frames due and queues one picture
 * with that many copies. A worker thread, started by Start, opens the VideoWriter and drains the
 * queue in Work. Before each frame it writes sound from the SoundTrack up to that frame's start,
 * then finishes or abandons the file in FinishFile. The queue, stopping_ and onFinished_ sit under
 * mutex_, and wake_ wakes the worker; holding_, failed_, finished_ and the written counts are
 * atomics read across threads. With the queue full, VideoFirst makes Capture refuse and stop the
 * clock until HoldsWorld finds room; otherwise the newest queued item takes more copies.
 */
#include "record/live_recorder.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <future>

#include <QPainter>

#include "record/sound_track.h"
#include "record/video_writer.h"

namespace swarm {

namespace {

// When the world comes first: well below the window's thread on a busy
// machine (a tenth of its share of a core).
constexpr int kWorldFirstNice = 10;
// The sound is rendered at most this many samples at a time (about 0.19 s).
constexpr long long kSoundSlice = 8192;

}  // namespace

// Truncates to whole seconds, and negatives and NaN become 0. Minutes never wrap into hours, so
// 3725.9 s gives "62:05".
QString FormatRecordingTime(double seconds) {
    const long long whole = seconds > 0 ? static_cast<long long>(seconds) : 0;
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The sign is taken off first so that no comma can follow it. Commas go in from size-3 down to 1:
// for 1234567 they land at 4 and then at 1, giving "1,234,567".
QString FormatFrameCount(long long n) {
    QString digits = QString::number(n < 0 ? -n : n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, u',');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

// A picture that already has the size is returned as it is, with no format conversion. For
// example, a 1000x500 picture in a 1920x1080 frame scales to 1920x960 and is drawn at y 60, with
// 60 black rows above and below.
QImage FitPicture(const QImage& picture, int width, int height) {
    if (picture.size() == QSize(width, height)) return picture;
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(Qt::black);
    // A null or empty picture gives a plain black frame; Work relies on this for null captures.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) return frame;
    const QSize fitted = picture.size().scaled(width, height, Qt::KeepAspectRatio);
    QPainter p(&frame);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(QPoint((width - fitted.width()) / 2, (height - fitted.height()) / 2), fitted), picture);
    return frame;
}

// The duration shown is Frames / Fps, the length of the video, while the held share compares wall
// seconds.
QString RecordingSummary::Text() const {
    QString text = QStringLiteral("Recorded %1, %2 frames")
                       .arg(FormatRecordingTime(static_cast<double>(Frames) / Fps), FormatFrameCount(Frames));
    if (Repeated > 0) {
        text += QStringLiteral(", %1 repeated because the encoder fell behind").arg(FormatFrameCount(Repeated));
    }
    // Rounded to whole percent and left out below 1 %. With 41 s held of 118 s the text reads 35
    // %; with no wall time the share is 0 and omitted.
    const int heldPercent = Seconds > 0 ? static_cast<int>(std::lround(100 * HeldSeconds / Seconds)) : 0;
    if (heldPercent >= 1) {
        text += QStringLiteral("; the world waited for the encoder %1 % of the time (%2 of %3)")
                    .arg(heldPercent)
                    .arg(FormatRecordingTime(HeldSeconds), FormatRecordingTime(Seconds));
    }
    if (Fallback) text += QStringLiteral(" (MPEG-4 Part 2: this system's FFmpeg has no H.264 encoder)");
    return text;
}

LiveRecorder::LiveRecorder(Clock clock) : clock_(std::move(clock)) {
}

LiveRecorder::~LiveRecorder() {
    Stop();
}

// Stop joins any earlier worker first, so only one worker exists at a time. Every counter and flag
// is then reset before the new thread can read it.
bool LiveRecorder::Start(const LiveRecordingOptions& options, QString& error) {
    Stop();
    options_ = options;
    writer_ = std::make_unique<VideoWriter>();
    queued_ = repeated_ = pictures_ = 0;
    stoppedAt_ = 0;
    holding_ = false;
    heldSince_ = heldTotal_ = 0;
    heldLast_ = -1;
    queue_.clear();
    stopping_ = false;
    onFinished_ = nullptr;
    failed_ = false;
    finished_ = false;
    framesWritten_ = samplesWritten_ = 0;
    error_.clear();
    summary_ = RecordingSummary();
    // Made before the worker starts: it renders the sound as it writes.
    sound_ = std::make_unique<SoundTrack>(options.SoundFonts, VideoWriter::SampleRate);
    // The writer opens on the worker, so that the encoder's own threads share
    // its lower priority: the world runs first, the encoder takes what is left.
    std::promise<bool> opened;
    std::future<bool> ok = opened.get_future();
    // The lambda holds `opened` by reference; Start waits on ok.get() until set_value, so the
    // promise outlives its use there.
    worker_ = std::thread([this, &opened] {
        // With PRIO_PROCESS and a thread id, setpriority lowers only this thread on Linux, not the
        // window's thread. With VideoFirst the worker keeps the caller's priority, since the world
        // waits for it anyway.
        if (!options_.VideoFirst) setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorldFirstNice);
        const bool open = writer_->Open({.Path = options_.Path,
                                         .Width = options_.Width,
                                         .Height = options_.Height,
                                         .Fps = options_.Fps,
                                         .ForceFallback = options_.ForceFallback,
                                         .Preset = options_.Preset});
        // fallback_ is written before set_value, so Start's thread sees it once ok.get() returns.
        if (open) fallback_ = writer_->UsesFallback();
        opened.set_value(open);
        // Work returns only once stopping_ is set and the queue is empty, so FinishFile sees every
        // queued frame written.
        if (open) {
            Work();
            FinishFile();
        }
    });
    // After a failed open the worker has already returned without running Work, so the join is
    // immediate. recording_ stays false and the writer and synthesiser are dropped.
    if (!ok.get()) {
        worker_.join();
        error = writer_->Error();
        writer_.reset();
        sound_.reset();
        return false;
    }
    // The clock starts only after the file has opened, so the time spent opening the encoder is
    // not recorded.
    start_ = std::chrono::steady_clock::now();
    recording_ = true;
    return true;
}

// An injected clock replaces the steady clock entirely and must itself count from the start.
double LiveRecorder::WallElapsed() const {
    if (clock_) return clock_();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

// While held, the clock is frozen at heldSince_; subtracting heldTotal_ removes the waits that
// have ended. For example, 10 s of wall time with 2 s of ended waits gives 8 s.
double LiveRecorder::Elapsed() const {
    if (!recording_) return 0;
    return (holding_ ? heldSince_ : WallElapsed()) - heldTotal_;
}

void LiveRecorder::EndHold(double now) {
    heldTotal_ += now - heldSince_;
    heldLast_ = now;
    holding_ = false;
}

// The hold lasts only while the queue is still at QueueFrames and nothing has failed. After a
// failure the worker has cleared the queue, so the world is released. When the hold ends, the wait
// is closed at the current wall time.
bool LiveRecorder::HoldsWorld() {
    if (!recording_ || !holding_) return false;
    {
        std::lock_guard lock(mutex_);
        if (!failed_ && static_cast<int>(queue_.size()) >= options_.QueueFrames) return true;
    }
    EndHold(WallElapsed());
    return false;
}

// heldLast_ of -1 means no wait has ended yet; a wait in progress always counts.
bool LiveRecorder::HeldWithin(double seconds) const {
    if (!recording_) return false;
    return holding_ || (heldLast_ >= 0 && WallElapsed() - heldLast_ <= seconds);
}

// Example at 30 fps: at 1.0 s of recording time, due = floor(30) + 1 = 31, which covers frames 0
// to 30. If 29 are already queued, two copies of this picture go in. The 2^20 cap keeps the int
// cast in range after a long stall.
bool LiveRecorder::Capture(const QImage& picture) {
    if (!recording_) return true;
    if (holding_ && HoldsWorld()) return false;
    // Frame n belongs to time n / fps; every frame due by now shows this picture.
    const double now = WallElapsed();
    const long long due = static_cast<long long>(std::floor((now - heldTotal_) * options_.Fps)) + 1;
    const int copies = static_cast<int>(std::min<long long>(due - queued_, 1 << 20));
    // A frame already queued for this time means nothing to do; this is the cheap path taken
    // between frame times.
    if (copies <= 0) return true;
    {
        std::lock_guard lock(mutex_);
        // Once failed, frames are dropped and Capture still returns true; Failed() reports the
        // state.
        if (failed_) return true;
        if (static_cast<int>(queue_.size()) >= options_.QueueFrames) {
            if (options_.VideoFirst) {
                // The clock stops here; the frame is taken when the encoder has room.
                heldSince_ = now;
                holding_ = true;
                return false;
            }
            // Without VideoFirst, the newest queued picture is repeated for these frames instead
            // of taking the new one, and the repeat is counted.
            queued_ += copies;
            queue_.back().Copies += copies;
            repeated_ += copies;
            return true;
        }
        queued_ += copies;
        ++pictures_;
        // pictures_ counts distinct pictures, while queued_ counts frames, copies included.
        queue_.push_back({picture, copies});
    }
    // The notify comes after the lock is released, so the worker does not wake only to block on
    // the mutex.
    wake_.notify_one();
    return true;
}

void LiveRecorder::Tap(std::uint32_t word) {
    // The message is stamped with Elapsed, so messages sent during a hold share the frozen time.
    // Only while recording, when sound_ exists.
    if (recording_) sound_->Add(Elapsed(), word);
}

// `end` is a sample index. Sound renders from Rendered() towards it in slices of at most
// kSoundSlice, and each slice is written at once. Returns false at the first failed write; an end
// already reached writes nothing.
bool LiveRecorder::WriteSoundUpTo(long long end, std::vector<float>& left, std::vector<float>& right) {
    while (sound_->Rendered() < end) {
        sound_->Render(std::min(end, sound_->Rendered() + kSoundSlice), left, right);
        if (!writer_->WriteSound(left.data(), right.data(), static_cast<int>(left.size()))) return false;
        samplesWritten_ = writer_->SamplesWritten();
    }
    return true;
}

void LiveRecorder::Work() {
    std::vector<float> left, right;
    QImage black;
    for (;;) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            // The worker sleeps until there is an item or a stop. Items queued before the stop are
            // still drained, because the queue is checked first.
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        // Taking an item frees a slot; Room lets a held caller try Capture again.
        if (holding_ && options_.Room) options_.Room();
        // After a failure, items are still taken so that the loop can reach the stop, but they are
        // discarded.
        if (failed_) continue;
        if (options_.BeforeFrame) options_.BeforeFrame();
        bool ok = true;
        if (item.Picture.isNull()) {
            // The black frame is made once per run and reused for every null picture.
            if (black.isNull()) black = FitPicture(QImage(), options_.Width, options_.Height);
            item.Picture = black;
        } else {
            item.Picture = FitPicture(item.Picture, options_.Width, options_.Height);
        }
        for (int i = 0; ok && i < item.Copies; ++i) {
            // The sound up to this frame's start: every message before it was
            // tapped before the frame was captured. While the sound font still
            // loads the sound waits and the pictures go on; it catches up later.
            if (sound_->Loaded()) {
                const long long frame = writer_->FramesWritten();
                // This is the sample where this frame starts; multiplying before dividing keeps it
                // exact. At a rate of 48000 and 30 fps, frame 31 starts at 49600.
                ok = WriteSoundUpTo(frame * VideoWriter::SampleRate / options_.Fps, left, right);
            }
            // Only the first copy encodes the picture; the others repeat the frame just written.
            if (ok) ok = i == 0 ? writer_->WriteFrame(item.Picture) : writer_->RepeatFrame();
            if (ok) framesWritten_ = writer_->FramesWritten();
        }
        item.Picture = QImage();  // the display may draw into it again without a copy
        // error_ is set before failed_, and the queue is cleared under the mutex, so HoldsWorld
        // stops holding and Capture stops queuing.
        if (!ok) {
            std::lock_guard lock(mutex_);
            error_ = writer_->Error();
            failed_ = true;
            queue_.clear();
        }
    }
}

// Runs on the worker after Work. It writes the sound's tail, then Finish, and calls Abandon on any
// failure here or earlier. Stop adds the caller-side counts after the join.
void LiveRecorder::FinishFile() {
    if (options_.BeforeFinish) options_.BeforeFinish();
    bool ok = !failed_;
    if (ok) {
        // The sound up to the end of the last frame: every message has been tapped by now.
        std::vector<float> left, right;
        ok = WriteSoundUpTo(writer_->FramesWritten() * VideoWriter::SampleRate / options_.Fps, left, right) &&
             writer_->Finish();
        if (!ok) error_ = writer_->Error();
    }
    if (!ok) writer_->Abandon();
    summary_.Ok = ok;
    summary_.Error = error_;
    summary_.Frames = writer_->FramesWritten();
    // The synthesiser and the encoders go here, off the window's thread.
    writer_.reset();
    sound_.reset();
    // onFinished_ is taken under the lock because RequestStop writes it under the same lock.
    std::function<void()> onFinished;
    {
        std::lock_guard lock(mutex_);
        onFinished = std::move(onFinished_);
    }
    // finished_ is set before the callback, so Finishing() already reads false inside it.
    finished_ = true;
    if (onFinished) onFinished();
}

// Does nothing unless recording. A hold in progress is closed at the stop time so that heldTotal_
// includes it. The function never waits for the worker.
void LiveRecorder::RequestStop(std::function<void()> finished) {
    if (!recording_) return;
    stoppedAt_ = WallElapsed();
    if (holding_) EndHold(stoppedAt_);
    recording_ = false;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        onFinished_ = std::move(finished);
    }
    wake_.notify_one();
}

RecordingSummary LiveRecorder::Stop() {
    // With no worker, or once it has been joined, an empty summary with Ok false comes back, so a
    // second Stop or the destructor does nothing.
    if (!worker_.joinable()) return {};
    RequestStop();
    worker_.join();
    // The join orders the worker's writes to summary_ before this read.
    RecordingSummary summary = summary_;
    summary.Path = options_.Path;
    summary.Repeated = repeated_;
    summary.Pictures = pictures_;
    summary.Seconds = stoppedAt_;
    summary.HeldSeconds = heldTotal_;
    summary.Fps = options_.Fps;
    summary.Fallback = fallback_;
    return summary;
}

}  // namespace swarm
