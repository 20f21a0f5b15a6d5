/*
 * Encodes RGB pictures, and stereo float sound when asked, into an MP4 file through FFmpeg. Every
 * byte goes through the descriptor of a SafeFileWriter, which Finish commits and every failure
 * cancels. Open picks H.264 (MPEG-4 Part 2 when libx264 is missing or the fallback is forced),
 * adds AAC when sound is asked for, attaches custom I/O and writes the header. WriteFrame and
 * RepeatFrame each add one picture, and WriteSound buffers samples until a whole encoder frame is
 * ready. Finish flushes both encoders, writes the trailer and commits. The first failure is kept,
 * and each later call returns false with it.
 */
#include "record/video_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <QFile>

#include "persist/safe_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace swarm {

namespace {

// FFmpeg's text for an error code, used in the one-line reasons the writer keeps.
QString AvText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// FFmpeg writes (and, to move the index to the front, reads back) through the
// safe writer's descriptor: one position per context over the same file.
struct FileIo {
    // The safe writer's descriptor, which this code never closes: FreeFileIo deletes only this
    // struct.
    int fd = -1;
    // Each context keeps its own offset and uses pread/pwrite, so a read-back context from
    // OpenAgain and the main writer never move each other's position.
    int64_t position = 0;
};

#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WriteBuffer = const uint8_t*;
#else
using WriteBuffer = uint8_t*;
#endif

// Writes the whole buffer at the context's position, retrying after signals and short writes. A
// write of zero bytes becomes EIO, so the loop cannot spin. It returns size, as avio expects.
int WriteIo(void* opaque, WriteBuffer data, int size) {
    auto& io = *static_cast<FileIo*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(io.fd, data + done, static_cast<size_t>(size - done), io.position);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return AVERROR(n < 0 ? errno : EIO);
        done += static_cast<int>(n);
        io.position += n;
    }
    return size;
}

// One pread at the position. Zero bytes read is reported as AVERROR_EOF, the value avio uses to
// mark the end.
int ReadIo(void* opaque, uint8_t* data, int size) {
    auto& io = *static_cast<FileIo*>(opaque);
    for (;;) {
        const ssize_t n = ::pread(io.fd, data, static_cast<size_t>(size), io.position);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return AVERROR(errno);
        if (n == 0) return AVERROR_EOF;
        io.position += n;
        return static_cast<int>(n);
    }
}

// Handles AVSEEK_SIZE (the size from fstat, with the position unchanged) and SEEK_SET, SEEK_CUR
// and SEEK_END. fstat runs only when the size or the end is needed. With a 5000-byte file,
// SEEK_END with offset -100 moves to 4900. A target below 0 is refused and leaves the position as
// it was.
int64_t SeekIo(void* opaque, int64_t offset, int whence) {
    auto& io = *static_cast<FileIo*>(opaque);
    struct stat info {};
    if ((whence & AVSEEK_SIZE) != 0 || whence == SEEK_END) {
        if (::fstat(io.fd, &info) != 0) return AVERROR(errno);
        if ((whence & AVSEEK_SIZE) != 0) return info.st_size;
    }
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? io.position : info.st_size;
    // For any other whence, base was taken from the zeroed stat. It is refused here, before the
    // position changes.
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
    if (base + offset < 0) return AVERROR(EINVAL);
    io.position = base + offset;
    return io.position;
}

// Builds a context with a 64 KiB buffer from av_malloc and a heap FileIo starting at offset 0. A
// write context gets only the write callback and a read context only the read one; both can seek.
// On failure, the buffer and FileIo are freed and null is returned.
AVIOContext* NewFileIo(int fd, bool write) {
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (buffer == nullptr) return nullptr;
    auto* io = new FileIo{fd, 0};
    AVIOContext* context = avio_alloc_context(buffer, kBuffer, write ? 1 : 0, io, write ? nullptr : ReadIo,
                                              write ? WriteIo : nullptr, SeekIo);
    if (context == nullptr) {
        av_free(buffer);
        delete io;
    }
    return context;
}

// Frees the buffer through the context's field rather than the original pointer, because avio may
// have replaced it. avio_context_free nulls *context; a null context is a no-op.
void FreeFileIo(AVIOContext** context) {
    if (*context == nullptr) return;
    delete static_cast<FileIo*>((*context)->opaque);
    av_freep(&(*context)->buffer);
    avio_context_free(context);
}

}  // namespace

// Whether libx264 is present, which is the choice OpenVideo makes first.
bool HasH264Encoder() {
    return avcodec_find_encoder_by_name("libx264") != nullptr;
}

// The MP4 muxer's extension list, split on commas, trimmed and lower-cased. If the muxer is
// missing or lists none, the result is just "mp4".
QStringList VideoFileExtensions() {
    const AVOutputFormat* mp4 = av_guess_format("mp4", nullptr, nullptr);
    QStringList extensions;
    if (mp4 != nullptr && mp4->extensions != nullptr) {
        for (const QString& e : QString::fromLatin1(mp4->extensions).split(u',', Qt::SkipEmptyParts))
            extensions << e.trimmed().toLower();
    }
    if (extensions.isEmpty()) extensions << QStringLiteral("mp4");
    return extensions;
}

// Tries to open the encoder that OpenVideo would choose, at the even size, 30 fps and the fastest
// preset, and frees it at once. An empty result means the size was taken. Otherwise the reason
// names the encoder and the size asked for. It also silences FFmpeg's log for the whole process.
QString PictureSizeRefusal(int width, int height, bool forceFallback) {
    av_log_set_level(AV_LOG_QUIET);
    const AVCodec* codec = forceFallback ? nullptr : avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (codec == nullptr) return QStringLiteral("No video encoder is available");
    AVCodecContext* video = avcodec_alloc_context3(codec);
    if (video == nullptr) return QStringLiteral("Out of memory");
    // 4:2:0 chroma halves both sides, so sizes round up to even: 1921 x 1081 is tried as 1922 x
    // 1082.
    video->width = (width + 1) & ~1;
    video->height = (height + 1) & ~1;
    video->time_base = AVRational{1, 30};
    video->framerate = AVRational{30, 1};
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    if (codec->id == AV_CODEC_ID_MPEG4) {
        video->flags |= AV_CODEC_FLAG_QSCALE;
        video->global_quality = FF_QP2LAMBDA * 2;
    } else {
        av_opt_set(video->priv_data, "preset", "ultrafast", 0);
    }
    const int r = avcodec_open2(video, codec, nullptr);
    avcodec_free_context(&video);
    if (r >= 0) return {};
    return QStringLiteral("the video encoder (%1) does not take pictures of %2 x %3")
        .arg(QString::fromLatin1(codec->name))
        .arg(width)
        .arg(height);
}

// Everything one recording owns. Open replaces it whole, so a reused writer starts with no error,
// no failure and no FFmpeg objects.
struct VideoWriter::State {
    VideoWriterOptions options;
    SafeFileWriter file;
    QString error;
    bool fallback = false;
    bool open = false;
    bool failed = false;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* sound = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // The next picture's pts, in units of 1/Fps, which is also the count of pictures sent.
    long long frames = 0;
    long long samples = 0;  // sound samples handed to the encoder
    // Samples accepted by WriteSound, counted before buffering, while samples counts only those
    // that reached the encoder.
    long long samplesIn = 0;
    std::vector<float> left, right;  // sound waiting for a whole encoder frame

    ~State() { Close(); }

    // Each free nulls its pointer, so Close can run twice, for example from Finish and then the
    // destructor. The custom AVIO context is freed before the muxer that holds it.
    void Close() {
        sws_freeContext(scaler);
        scaler = nullptr;
        av_frame_free(&picture);
        av_frame_free(&sound);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr) {
            FreeFileIo(&format->pb);
            avformat_free_context(format);
            format = nullptr;
        }
    }

    // The muxer opens the file again to read it back (moving the index to the
    // front): through the same descriptor.
    static int OpenAgain(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**) {
        // State comes back from format->opaque, which Open sets before writing the header. The new
        // context starts at offset 0, and its direction follows the flags.
        auto& s = *static_cast<State*>(format->opaque);
        *pb = NewFileIo(s.file.Descriptor(), (flags & AVIO_FLAG_WRITE) != 0);
        return *pb != nullptr ? 0 : AVERROR(ENOMEM);
    }
    static int CloseAgain(AVFormatContext*, AVIOContext* pb) {
        FreeFileIo(&pb);
        return 0;
    }

    // Keeps only the first reason, so a failure that follows from it cannot hide it. It returns
    // false so callers can return it directly.
    bool Fail(const QString& why) {
        if (!failed) error = why;
        failed = true;
        return false;
    }
    bool FailWrite(int code) { return Fail(QStringLiteral("Cannot write %1: %2").arg(options.Path, AvText(code))); }

    void RemoveTemporary() { file.Cancel(); }

    // Every packet the encoder has ready, into the file.
    bool Drain(AVCodecContext* codec, AVStream* stream) {
        for (;;) {
            const int r = avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants more input, and EOF that it is fully drained after a
            // null frame; neither is an error.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
            if (r < 0) return Fail(QStringLiteral("Cannot encode %1: %2").arg(options.Path, AvText(r)));
            // Packets come out in the encoder's time base (1/Fps or 1/SampleRate) and are rescaled
            // to the stream's, which the muxer may change when it writes the header.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            const int w = av_interleaved_write_frame(format, packet);
            if (w < 0) return FailWrite(w);
        }
    }

    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
        const int r = avcodec_send_frame(codec, frame);
        // EOF from sending means the encoder was already flushed. It is let through, and whatever
        // is ready is still drained.
        if (r < 0 && r != AVERROR_EOF) return Fail(QStringLiteral("Cannot encode %1: %2").arg(options.Path, AvText(r)));
        return Drain(codec, stream);
    }

    bool OpenVideo() {
        const AVCodec* codec = nullptr;
        if (!options.ForceFallback) codec = avcodec_find_encoder_by_name("libx264");
        if (codec == nullptr) {
            fallback = true;
            codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        }
        if (codec == nullptr) return Fail(QStringLiteral("No video encoder is available"));
        video = avcodec_alloc_context3(codec);
        if (video == nullptr) return Fail(QStringLiteral("Out of memory"));
        // Same even rounding as PictureSizeRefusal. WriteFrame blacks the extra row or column.
        video->width = (options.Width + 1) & ~1;
        video->height = (options.Height + 1) & ~1;
        video->time_base = AVRational{1, options.Fps};
        video->framerate = AVRational{options.Fps, 1};
        video->pix_fmt = AV_PIX_FMT_YUV420P;
        video->color_range = AVCOL_RANGE_MPEG;
        video->colorspace = AVCOL_SPC_SMPTE170M;
        video->color_primaries = AVCOL_PRI_SMPTE170M;
        video->color_trc = AVCOL_TRC_SMPTE170M;
        // A key frame every two seconds of video, that is every 60 pictures at 30 fps.
        video->gop_size = options.Fps * 2;
        if (fallback) {
            // MPEG-4 Part 2 has no constant-quality mode by name: a fixed quantiser near transparency.
            video->flags |= AV_CODEC_FLAG_QSCALE;
            video->global_quality = FF_QP2LAMBDA * 2;
            video->max_b_frames = 0;
        } else {
            av_opt_set(video->priv_data, "preset", options.Preset, 0);
            av_opt_set_double(video->priv_data, "crf", options.Crf, 0);
            // libx264's macroblock tree (with B-frames) reads memory it never wrote: the same
            // pictures came out differently after another recording had used the heap.
            // Without it the same frames always give the same file.
            av_opt_set_int(video->priv_data, "mbtree", 0, 0);
        }
        // MP4 takes the codec headers once in the stream's extradata, not repeated in the packets.
        if (format->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int r = avcodec_open2(video, codec, nullptr);
        if (r < 0) return Fail(QStringLiteral("Cannot start the video encoder: %1").arg(AvText(r)));

        videoStream = avformat_new_stream(format, nullptr);
        if (videoStream == nullptr) return Fail(QStringLiteral("Out of memory"));
        // Set before the header is written; Drain rescales to whatever base the muxer ends up
        // with.
        videoStream->time_base = video->time_base;
        videoStream->avg_frame_rate = video->framerate;
        avcodec_parameters_from_context(videoStream->codecpar, video);

        picture = av_frame_alloc();
        if (picture == nullptr) return Fail(QStringLiteral("Out of memory"));
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        picture->color_range = video->color_range;
        picture->colorspace = video->colorspace;
        if (av_frame_get_buffer(picture, 0) < 0) return Fail(QStringLiteral("Out of memory"));
        // Limited-range black (luma 16, chroma 128). RepeatFrame before any WriteFrame sends this
        // picture.
        Black(picture);
        // Converts at the caller's size rather than the even size, so sws fills the top-left of a
        // picture that may be one larger.
        scaler = sws_getContext(options.Width, options.Height, AV_PIX_FMT_RGB32, options.Width, options.Height,
                                AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return Fail(QStringLiteral("Cannot convert pictures of %1 x %2").arg(options.Width).arg(options.Height));
        return true;
    }

    // The chroma planes are half size on both sides, which is exact because the picture's sides
    // are even.
    static void Black(AVFrame* f) {
        for (int y = 0; y < f->height; ++y)
            std::memset(f->data[0] + y * f->linesize[0], 16, static_cast<size_t>(f->width));
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < f->height / 2; ++y) {
                std::memset(f->data[plane] + y * f->linesize[plane], 128, static_cast<size_t>(f->width / 2));
            }
        }
    }

    bool OpenAudio() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr) return Fail(QStringLiteral("No AAC encoder is available"));
        audio = avcodec_alloc_context3(codec);
        if (audio == nullptr) return Fail(QStringLiteral("Out of memory"));
        audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audio->sample_rate = SampleRate;
        audio->bit_rate = 192000;
        av_channel_layout_default(&audio->ch_layout, 2);
        audio->time_base = AVRational{1, SampleRate};
        if (format->oformat->flags & AVFMT_GLOBALHEADER) audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        const int r = avcodec_open2(audio, codec, nullptr);
        if (r < 0) return Fail(QStringLiteral("Cannot start the sound encoder: %1").arg(AvText(r)));
        audioStream = avformat_new_stream(format, nullptr);
        if (audioStream == nullptr) return Fail(QStringLiteral("Out of memory"));
        audioStream->time_base = audio->time_base;
        avcodec_parameters_from_context(audioStream->codecpar, audio);
        sound = av_frame_alloc();
        if (sound == nullptr) return Fail(QStringLiteral("Out of memory"));
        sound->format = audio->sample_fmt;
        sound->sample_rate = SampleRate;
        av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
        // AAC reports its fixed frame length once opened; 1024 is used if it reports none.
        sound->nb_samples = audio->frame_size > 0 ? audio->frame_size : 1024;
        if (av_frame_get_buffer(sound, 0) < 0) return Fail(QStringLiteral("Out of memory"));
        return true;
    }

    // One encoder frame of sound from the front of the waiting samples.
    bool EncodeSound(int count) {
        // The encoder may still hold the previous sound frame, so a fresh buffer is taken before
        // it is overwritten.
        if (av_frame_make_writable(sound) < 0) return Fail(QStringLiteral("Out of memory"));
        sound->nb_samples = count;
        std::memcpy(sound->data[0], left.data(), sizeof(float) * static_cast<size_t>(count));
        std::memcpy(sound->data[1], right.data(), sizeof(float) * static_cast<size_t>(count));
        left.erase(left.begin(), left.begin() + count);
        right.erase(right.begin(), right.begin() + count);
        // pts counts samples, so the third 1024-sample frame has pts 2048.
        sound->pts = samples;
        samples += count;
        return Send(audio, audioStream, sound);
    }

    bool EncodePicture() {
        // Pictures are stamped 0, 1, 2 … in 1/Fps units, so each call adds exactly one frame's
        // duration.
        picture->pts = frames++;
        return Send(video, videoStream, picture);
    }
};

VideoWriter::VideoWriter() : s_(std::make_unique<State>()) {
}

VideoWriter::~VideoWriter() {
    // Cancels the safe writer's file unless Finish already ended the recording.
    Abandon();
}

// Steps run in order: check the size and rate, open the safe file, allocate the muxer and
// encoders, attach the custom I/O, then write the header. Each failure after the file opens closes
// what exists and cancels the file. The reason stays available from Error.
bool VideoWriter::Open(const VideoWriterOptions& options) {
    // The writer says why it failed in its own words; FFmpeg's console chatter is kept off.
    av_log_set_level(AV_LOG_QUIET);
    Abandon();
    s_ = std::make_unique<State>();
    State& s = *s_;
    s.options = options;
    if (options.Width <= 0 || options.Height <= 0) return s.Fail(QStringLiteral("There is no picture to record."));
    if (options.Fps <= 0) return s.Fail(QStringLiteral("The frame rate must be positive."));

    // The file's rules (mode, links, no leftovers) are the safe writer's.
    if (const FileResult opened = s.file.Open(options.Path); !opened) return s.Fail(opened.Error);

    const QByteArray url = QFile::encodeName(options.Path);
    // The format is named outright, so the path's extension does not choose the container.
    if (avformat_alloc_output_context2(&s.format, nullptr, "mp4", url.constData()) < 0 || s.format == nullptr) {
        s.RemoveTemporary();
        return s.Fail(QStringLiteral("Cannot write MP4 files"));
    }
    s.packet = av_packet_alloc();
    if (s.packet == nullptr || !s.OpenVideo() || (options.Sound && !s.OpenAudio())) {
        s.Close();
        s.RemoveTemporary();
        return false;
    }
    s.format->pb = NewFileIo(s.file.Descriptor(), true);
    if (s.format->pb == nullptr) {
        s.Close();
        s.RemoveTemporary();
        return s.Fail(QStringLiteral("Out of memory"));
    }
    // With the custom I/O flag, avformat does not open or close pb itself; Close frees it through
    // FreeFileIo.
    s.format->flags |= AVFMT_FLAG_CUSTOM_IO;
    s.format->opaque = &s;
    s.format->io_open = &State::OpenAgain;
    s.format->io_close2 = &State::CloseAgain;
    AVDictionary* muxing = nullptr;
    // +faststart makes the trailer rewrite the file with its index at the front. For that the
    // muxer reopens the file through io_open, which is why OpenAgain exists.
    av_dict_set(&muxing, "movflags", "+faststart", 0);
    const int r = avformat_write_header(s.format, &muxing);
    av_dict_free(&muxing);
    if (r < 0) {
        s.FailWrite(r);
        s.Close();
        s.RemoveTemporary();
        return false;
    }
    s.open = true;
    return true;
}

bool VideoWriter::WriteFrame(const QImage& image) {
    State& s = *s_;
    // After a failure, every call returns false with the first reason again.
    if (!s.open || s.failed) return s.Fail(s.error.isEmpty() ? QStringLiteral("The recording is not open") : s.error);
    // Only 32-bit RGB images of exactly the size given to Open are taken.
    if (image.width() != s.options.Width || image.height() != s.options.Height ||
        (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)) {
        return s.Fail(QStringLiteral("A picture of %1 x %2 does not fit a recording of %3 x %4")
                          .arg(image.width())
                          .arg(image.height())
                          .arg(s.options.Width)
                          .arg(s.options.Height));
    }
    // The encoder may still hold the last frame: writing into it would change that one.
    if (av_frame_make_writable(s.picture) < 0) return s.Fail(QStringLiteral("Out of memory"));
    const uint8_t* source[4] = {image.constBits(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    sws_scale(s.scaler, source, sourceStride, 0, image.height(), s.picture->data, s.picture->linesize);
    // The padding of an odd side stays black.
    AVFrame* f = s.picture;
    if (s.options.Width < f->width) {
        // With width 1921 the encoded picture is 1922 wide, and luma column 1921 of every row is
        // set to 16, the value Black uses.
        for (int y = 0; y < f->height; ++y) f->data[0][y * f->linesize[0] + f->width - 1] = 16;
    }
    if (s.options.Height < f->height)
        std::memset(f->data[0] + (f->height - 1) * f->linesize[0], 16, static_cast<size_t>(f->width));
    return s.EncodePicture();
}

// Sends the previous picture again with the next pts, without converting anything.
bool VideoWriter::RepeatFrame() {
    State& s = *s_;
    if (!s.open || s.failed) return s.Fail(s.error.isEmpty() ? QStringLiteral("The recording is not open") : s.error);
    return s.EncodePicture();
}

bool VideoWriter::WriteSound(const float* left, const float* right, int count) {
    State& s = *s_;
    if (!s.open || s.failed) return s.Fail(s.error.isEmpty() ? QStringLiteral("The recording is not open") : s.error);
    // With no sound stream, or no samples, the call succeeds and does nothing.
    if (s.audio == nullptr || count <= 0) return true;
    s.left.insert(s.left.end(), left, left + count);
    s.right.insert(s.right.end(), right, right + count);
    s.samplesIn += count;
    // Uses the same length the sound frame was allocated with in OpenAudio.
    const int frame = s.sound->nb_samples > 0 && s.audio->frame_size > 0 ? s.audio->frame_size : 1024;
    while (static_cast<int>(s.left.size()) >= frame) {
        if (!s.EncodeSound(frame)) return false;
    }
    return true;
}

// The last partial sound frame goes first. Null frames then flush video and sound, the trailer is
// written and the index moved, and the AVIO buffer is flushed and its error checked. Only then are
// objects freed and the file committed. Any failure cancels the file.
bool VideoWriter::Finish() {
    State& s = *s_;
    if (!s.open) return s.Fail(s.error.isEmpty() ? QStringLiteral("The recording is not open") : s.error);
    bool ok = !s.failed;
    if (ok && s.audio != nullptr && !s.left.empty()) ok = s.EncodeSound(static_cast<int>(s.left.size()));
    if (ok) ok = s.Send(s.video, s.videoStream, nullptr);
    if (ok && s.audio != nullptr) ok = s.Send(s.audio, s.audioStream, nullptr);
    if (ok) {
        const int r = av_write_trailer(s.format);
        if (r < 0) ok = s.FailWrite(r);
    }
    if (ok && s.format->pb != nullptr) {
        avio_flush(s.format->pb);
        if (s.format->pb->error < 0) ok = s.FailWrite(s.format->pb->error);
    }
    // Cleared before Close, so later writes and a second Finish refuse.
    s.open = false;
    s.Close();
    if (!ok) {
        s.RemoveTemporary();
        return false;
    }
    if (const FileResult done = s.file.Commit(); !done) return s.Fail(done.Error);
    return true;
}

// Drops the recording without a trailer and cancels the file. Open calls it first to end any
// earlier recording.
void VideoWriter::Abandon() {
    if (!s_) return;
    s_->open = false;
    s_->Close();
    s_->RemoveTemporary();
}

QString VideoWriter::Error() const {
    return s_->error;
}

bool VideoWriter::UsesFallback() const {
    return s_->fallback;
}

QString VideoWriter::EncoderName() const {
    // The open encoder's name, or, once Close has freed it, the name that the fallback choice
    // implies.
    return s_->video != nullptr ? QString::fromLatin1(s_->video->codec->name)
                                : (s_->fallback ? QStringLiteral("mpeg4") : QStringLiteral("libx264"));
}

long long VideoWriter::FramesWritten() const {
    return s_->frames;
}

long long VideoWriter::SamplesWritten() const {
    // Counts samples accepted by WriteSound, including any still buffered short of a whole encoder
    // frame.
    return s_->samplesIn;
}

int VideoWriter::EncodedWidth() const {
    // Matches the even size that OpenVideo gives the encoder.
    return (s_->options.Width + 1) & ~1;
}

int VideoWriter::EncodedHeight() const {
    return (s_->options.Height + 1) & ~1;
}

QString VideoWriter::TemporaryPath() const {
    return s_->file.TemporaryPath();
}

}  // namespace swarm
