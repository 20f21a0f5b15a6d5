#pragma once

// Reads a recording back with libavformat: every picture as Format_RGB32, the
// sound as two channels of floats, and what the streams say of themselves.

#include <string>
#include <vector>

#include <QImage>
#include <QString>

namespace swarm::testing {

struct DecodedVideo {
    bool Ok = false;
    std::string Error;
    std::string VideoCodec;  ///< "h264", "mpeg4"
    std::string AudioCodec;  ///< "aac"; empty without a sound track
    int Width = 0, Height = 0;
    double Fps = 0;
    int SampleRate = 0;
    int Channels = 0;
    std::vector<QImage> Frames;
    std::vector<float> Left, Right;
};

/// Decodes the whole file; `keepFrames` false counts pictures without keeping them.
DecodedVideo DecodeVideo(const QString& path, bool keepFrames = true);

/// Peak signal-to-noise ratio of two pictures' R, G and B over `area`
/// (all of `a` when empty), in dB; 99 when equal.
double Psnr(const QImage& a, const QImage& b, QRect area = {});

/// The picture through the recording's colour conversion and back: RGB to
/// 4:2:0 Y'CbCr (BT.601, limited range) to RGB, at an even size padded black.
QImage ThroughYuv420(const QImage& picture);

/// The strongest frequency of the samples [from, to) between `low` and `high` Hz.
double StrongestFrequency(const std::vector<float>& samples, int sampleRate, std::size_t from, std::size_t to,
                          double low, double high);

}  // namespace swarm::testing
