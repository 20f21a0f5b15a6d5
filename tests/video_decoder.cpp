/*
 * Decodes a recording for tests and measures it. DecodeVideo opens the file with libavformat,
 * takes the first video and first audio stream, feeds every packet to that stream's decoder and
 * drains decoded frames into a DecodedVideo, turning pictures into RGB32 with swscale and keeping
 * only planar-float stereo sound. The Decoder holder owns every libav object of one call, so each
 * early return frees them. ThroughYuv420, Psnr and StrongestFrequency let tests compare decoded
 * pictures and sound with what was drawn and played.
 */
#include "video_decoder.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace swarm::testing {

namespace {

// The packet and frame are allocated when the holder is built and reused for every read and
// decode.
struct Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    // The libav free calls accept null members, so a holder abandoned after a partial open
    // releases only what was made.
    ~Decoder() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }
};

AVCodecContext* OpenDecoder(AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return nullptr;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(c, stream->codecpar);
    // If opening fails the context is freed and nulled, so callers see nullptr both for an unknown
    // codec and for a failed open.
    if (avcodec_open2(c, codec, nullptr) < 0) avcodec_free_context(&c);
    return c;
}

}  // namespace

DecodedVideo DecodeVideo(const QString& path, bool keepFrames) {
    DecodedVideo out;
    Decoder d;
    // libavformat takes a narrow path, so the name is converted to the local 8-bit encoding.
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&d.format, name.constData(), nullptr, nullptr) < 0) {
        out.Error = "cannot open";
        return out;
    }
    if (avformat_find_stream_info(d.format, nullptr) < 0) {
        out.Error = "no stream info";
        return out;
    }
    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
        AVStream* s = d.format->streams[i];
        // Stream metadata is recorded even when the decoder cannot be opened; the null decoder
        // check below then reports the failure.
        if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            videoIndex = static_cast<int>(i);
            d.video = OpenDecoder(s);
            out.VideoCodec = avcodec_get_name(s->codecpar->codec_id);
            out.Width = s->codecpar->width;
            out.Height = s->codecpar->height;
            out.Fps = av_q2d(s->avg_frame_rate);
        } else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && audioIndex < 0) {
            audioIndex = static_cast<int>(i);
            d.audio = OpenDecoder(s);
            out.AudioCodec = avcodec_get_name(s->codecpar->codec_id);
            out.SampleRate = s->codecpar->sample_rate;
            out.Channels = s->codecpar->ch_layout.nb_channels;
        }
    }
    if (d.video == nullptr) {
        out.Error = "no video";
        return out;
    }
    // Receives every frame the decoder has ready, stopping at the first negative result such as
    // "needs more input" or end of stream; d.frame is reused each time.
    const auto take = [&](AVCodecContext* c) {
        while (avcodec_receive_frame(c, d.frame) >= 0) {
            if (c == d.video) {
                if (keepFrames) {
                    QImage image(d.frame->width, d.frame->height, QImage::Format_RGB32);
                    // The cached context is rebuilt only when the frame's size or pixel format
                    // changes, so a stream of uniform frames builds one scaler.
                    d.scaler = sws_getCachedContext(d.scaler, d.frame->width, d.frame->height,
                                                    static_cast<AVPixelFormat>(d.frame->format), d.frame->width,
                                                    d.frame->height, AV_PIX_FMT_RGB32, SWS_BILINEAR | SWS_ACCURATE_RND,
                                                    nullptr, nullptr, nullptr);
                    // RGB32 is a single packed plane, so only the first pointer and stride are
                    // used.
                    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
                    const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
                    sws_scale(d.scaler, d.frame->data, d.frame->linesize, 0, d.frame->height, dst, stride);
                    out.Frames.push_back(image);
                } else {
                    // A null image is kept in place of the picture so Frames.size() still counts
                    // decoded pictures.
                    out.Frames.emplace_back();
                }
            } else if (d.frame->format == AV_SAMPLE_FMT_FLTP && d.frame->ch_layout.nb_channels == 2) {
                const auto* l = reinterpret_cast<const float*>(d.frame->data[0]);
                const auto* r = reinterpret_cast<const float*>(d.frame->data[1]);
                out.Left.insert(out.Left.end(), l, l + d.frame->nb_samples);
                out.Right.insert(out.Right.end(), r, r + d.frame->nb_samples);
            }
        }
    };
    while (av_read_frame(d.format, d.packet) >= 0) {
        AVCodecContext* c = d.packet->stream_index == videoIndex   ? d.video
                            : d.packet->stream_index == audioIndex ? d.audio
                                                                   : nullptr;
        // Packets from other streams, or from a stream whose decoder failed to open, are skipped,
        // and a rejected packet yields no frames.
        if (c != nullptr && avcodec_send_packet(c, d.packet) >= 0) take(c);
        av_packet_unref(d.packet);
    }
    // A null packet puts the decoder into draining, so the final take collects frames still held
    // back by reordering.
    avcodec_send_packet(d.video, nullptr);
    take(d.video);
    if (d.audio != nullptr) {
        avcodec_send_packet(d.audio, nullptr);
        take(d.audio);
    }
    // Ok only means the file was read to its end; Frames or the sound may still be empty.
    out.Ok = true;
    return out;
}

QImage ThroughYuv420(const QImage& picture) {
    const int w = picture.width(), h = picture.height();
    // Odd sizes are rounded up to even for 4:2:0 chroma: for example, a 5×3 picture becomes 6×4.
    const int ew = (w + 1) & ~1, eh = (h + 1) & ~1;
    AVFrame* yuv = av_frame_alloc();
    yuv->format = AV_PIX_FMT_YUV420P;
    yuv->width = ew;
    yuv->height = eh;
    av_frame_get_buffer(yuv, 0);
    // Luma 16 and chroma 128 are limited-range black, which fills the padding that the conversion
    // below never writes.
    for (int y = 0; y < eh; ++y) std::fill_n(yuv->data[0] + y * yuv->linesize[0], ew, 16);
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < eh / 2; ++y) std::fill_n(yuv->data[p] + y * yuv->linesize[p], ew / 2, 128);
    }
    SwsContext* to = sws_getContext(w, h, AV_PIX_FMT_RGB32, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR | SWS_ACCURATE_RND,
                                    nullptr, nullptr, nullptr);
    const uint8_t* src[4] = {picture.constBits(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {static_cast<int>(picture.bytesPerLine()), 0, 0, 0};
    // Only the w×h source area is converted, so the padded row and column keep the black fill.
    sws_scale(to, src, srcStride, 0, h, yuv->data, yuv->linesize);
    sws_freeContext(to);
    // The result has the padded even size, so it can be larger than the input by one column or
    // row.
    QImage back(ew, eh, QImage::Format_RGB32);
    SwsContext* from = sws_getContext(ew, eh, AV_PIX_FMT_YUV420P, ew, eh, AV_PIX_FMT_RGB32,
                                      SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    uint8_t* dst[4] = {back.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(back.bytesPerLine()), 0, 0, 0};
    sws_scale(from, yuv->data, yuv->linesize, 0, eh, dst, dstStride);
    sws_freeContext(from);
    av_frame_free(&yuv);
    return back;
}

double Psnr(const QImage& a, const QImage& b, QRect area) {
    // An empty area means the whole of a, and the intersection keeps every read inside both
    // images.
    if (area.isEmpty()) area = a.rect();
    area &= a.rect() & b.rect();
    double sum = 0;
    long long n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const int dr = qRed(pa[x]) - qRed(pb[x]), dg = qGreen(pa[x]) - qGreen(pb[x]),
                      db = qBlue(pa[x]) - qBlue(pb[x]);
            sum += dr * dr + dg * dg + db * db;
            // Each pixel adds three channel errors. QRect's right and bottom are inclusive, which
            // is why the loops use <=.
            n += 3;
        }
    }
    if (n == 0) return 0;
    // Equal pictures would give an infinite ratio, so 99 dB stands in; otherwise a mean squared
    // error of 1 gives 10·log10(65025), about 48.13 dB.
    if (sum == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

double StrongestFrequency(const std::vector<float>& samples, int sampleRate, std::size_t from, std::size_t to,
                          double low, double high) {
    // An empty or reversed range runs no samples, so every power is 0 and the first frequency
    // tried, low, is returned; if low exceeds high the result is 0.
    to = std::min(to, samples.size());
    double best = 0, bestPower = -1;
    // Goertzel at a fine logarithmic grid: an eighth of a semitone apart.
    for (double f = low; f <= high; f *= std::pow(2.0, 1.0 / 96)) {
        const double w = 2 * M_PI * f / sampleRate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (std::size_t i = from; i < to; ++i) {
            // A Hann window keeps a strong note's leakage off its neighbours.
            const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i - from) /
                                                     static_cast<double>(to - from));
            const double s0 = samples[i] * hann + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        // This is the squared magnitude of the Goertzel output at w, computed from the last two
        // states.
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
        // The strict comparison keeps the lowest frequency when powers tie.
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

}  // namespace swarm::testing
