#pragma once

// Pixel helpers for the render tests.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QImage>

#include "core/world.h"
#include "render/back_buffer.h"
#include "render/raster.h"

namespace swarm::testing {

inline TColor PixelAt(const QImage& image, int x, int y) {
    return FromRgb32(image.pixel(x, y));
}

inline int CountPixels(const QImage& image, TColor color) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) n += PixelAt(image, x, y) == color;
    }
    return n;
}

inline int CountLit(const QImage& image) {
    return image.width() * image.height() - CountPixels(image, clBlack);
}

/// The box of lit pixels: {left, top, right, bottom}, or all -1 when none.
struct LitBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};

inline LitBox LitBounds(const QImage& image) {
    LitBox b;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (PixelAt(image, x, y) == clBlack) continue;
            if (b.left < 0 || x < b.left) b.left = x;
            if (b.right < x) b.right = x;
            if (b.top < 0) b.top = y;
            b.bottom = y;
        }
    }
    return b;
}

/// Every level of the fast rasteriser, whether this processor has it or not.
inline constexpr fast_raster::CpuLevel kLevels[] = {fast_raster::CpuLevel::Avx512, fast_raster::CpuLevel::Avx2,
                                                    fast_raster::CpuLevel::Plain};

/// A test run once at each level (INSTANTIATE_TEST_SUITE_P over kLevels, named
/// by LevelTestName): it skips itself where the processor lacks the level, and
/// puts back the level it found.
class AtLevel : public ::testing::WithParamInterface<fast_raster::CpuLevel> {
protected:
    /// False, with the reason, when the processor lacks the level.
    ::testing::AssertionResult UseTheLevel() {
        if (GetParam() > fast_raster::ProcessorLevel()) {
            return ::testing::AssertionFailure()
                   << "this processor has no " << fast_raster::LevelName(GetParam()) << " (it has "
                   << fast_raster::LevelName(fast_raster::ProcessorLevel()) << ")";
        }
        before_ = fast_raster::ActiveLevel();
        fast_raster::UseLevel(GetParam());
        return ::testing::AssertionSuccess();
    }
    ~AtLevel() override { fast_raster::UseLevel(before_); }

private:
    fast_raster::CpuLevel before_ = fast_raster::ActiveLevel();
};

/// A test suite whose every test runs at each level.
class EveryLevel : public ::testing::Test, public AtLevel {
protected:
    void SetUp() override {
        if (const auto use = UseTheLevel(); !use) GTEST_SKIP() << use.message();
    }
};

}  // namespace swarm::testing

namespace swarm::fast_raster {
inline void PrintTo(CpuLevel level, std::ostream* out) {
    *out << LevelName(level);
}
}  // namespace swarm::fast_raster

namespace swarm::testing {

inline std::string LevelTestName(const ::testing::TestParamInfo<fast_raster::CpuLevel>& info) {
    return fast_raster::LevelName(info.param);
}

}  // namespace swarm::testing
