#pragma once

// An MP4 file written frame by frame: H.264 (libx264, near visually lossless)
// or, where libavcodec has no libx264, MPEG-4 Part 2; AAC stereo sound at
// 44.1 kHz. The file is written through the safe writer (persist/safe_file.h):
// it grows in a temporary file and replaces the target only once finished, so
// a failure never leaves half a file and never touches an existing one; the
// umask, an old file's mode and symbolic links are kept as for every save.

#include <cstdint>
#include <memory>

#include <QImage>
#include <QString>
#include <QStringList>

namespace swarm {

struct VideoWriterOptions {
    QString Path;   ///< the finished file
    int Width = 0;  ///< picture size in pixels; an odd side is padded by one black line
    int Height = 0;
    int Fps = 30;                ///< frames a second
    bool Sound = true;           ///< with an AAC track, fed by WriteSound
    bool ForceFallback = false;  ///< MPEG-4 Part 2 even where libx264 is present
    int Crf = 18;                ///< libx264's constant quality
    const char* Preset = "ultrafast";
};

class VideoWriter {
public:
    static constexpr int SampleRate = 44100;

    VideoWriter();
    /// An unfinished file is abandoned: its temporary file goes.
    ~VideoWriter();
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    /// Creates the temporary file and the encoders; false with Error() set.
    bool Open(const VideoWriterOptions& options);
    /// The next frame: a Format_RGB32 picture of the size given at Open.
    bool WriteFrame(const QImage& picture);
    /// The last frame once more (black before the first).
    bool RepeatFrame();
    /// Appends `count` samples of each channel to the sound track.
    bool WriteSound(const float* left, const float* right, int count);
    /// Flushes the encoders, finishes the file and renames it over the target.
    bool Finish();
    /// Stops without a file: the temporary one is removed.
    void Abandon();

    /// Why the last call failed, naming the file; empty while all is well.
    QString Error() const;
    /// True when MPEG-4 Part 2 stands in for libx264.
    bool UsesFallback() const;
    /// "libx264" or "mpeg4".
    QString EncoderName() const;
    long long FramesWritten() const;
    long long SamplesWritten() const;
    /// The encoded picture size (even sides).
    int EncodedWidth() const;
    int EncodedHeight() const;
    /// The hidden temporary file written to, while open; empty when it is anonymous.
    QString TemporaryPath() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

/// True when this libavcodec has the libx264 encoder.
bool HasH264Encoder();

/// The file name extensions of the container written ("mp4"), lower case.
QStringList VideoFileExtensions();

/// Empty when the encoder Open would pick takes pictures of this size, else
/// why not ("the video encoder (libx264) does not take pictures of W x H").
QString PictureSizeRefusal(int width, int height, bool forceFallback);

}  // namespace swarm
