#include <gtest/gtest.h>

#include <climits>

#include "render/back_buffer.h"
#include "render_test_support.h"

using namespace swarm;
using namespace swarm::testing;

namespace {

constexpr TColor kPen = 0x000000FF;
constexpr TColor kBrush = 0x0000FF00;

class Canvas : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.Resize(60, 50);
        canvas.SetPenColor(kPen);
        canvas.SetBrushColor(kBrush);
    }
    TColor At(int x, int y) const { return PixelAt(canvas.Image(), x, y); }

    BackBuffer canvas;
};

}  // namespace

TEST_F(Canvas, StartsBlackInTheFormatTheScreenBlitsDirectly) {
    EXPECT_EQ(canvas.Image().format(), QImage::Format_RGB32);
    EXPECT_EQ(canvas.Image().size(), QSize(60, 50));
    EXPECT_EQ(CountLit(canvas.Image()), 0);
}

TEST_F(Canvas, ColoursKeepTheirChannels) {
    const TColor c = 0x00123456;  // blue 0x12, green 0x34, red 0x56
    EXPECT_EQ(ToRgb32(c), 0xFF563412u);
    EXPECT_EQ(FromRgb32(ToRgb32(c)), c);
    canvas.SetBrushColor(c);
    canvas.SetPenColor(c);
    canvas.Rectangle(0, 0, 60, 50);
    EXPECT_EQ(qRed(canvas.Image().pixel(5, 5)), 0x56);
    EXPECT_EQ(qBlue(canvas.Image().pixel(5, 5)), 0x12);
}

TEST_F(Canvas, PolygonFillsWithTheBrushAndOutlinesWithThePen) {
    const Point tri[3] = {{5, 5}, {40, 5}, {5, 40}};
    canvas.Polygon(tri, 3);
    for (const Point& p : tri) EXPECT_EQ(At(p.x, p.y), kPen) << p.x << "," << p.y;
    EXPECT_EQ(At(20, 5), kPen);   // on the top edge
    EXPECT_EQ(At(5, 20), kPen);   // on the left edge
    EXPECT_EQ(At(22, 23), kPen);  // on the slanted edge x + y = 45
    EXPECT_EQ(At(15, 15), kBrush);
    EXPECT_EQ(At(6, 38), kBrush);
    EXPECT_EQ(At(24, 24), clBlack);  // just outside the slanted edge
    EXPECT_EQ(At(4, 5), clBlack);
    const LitBox box = LitBounds(canvas.Image());
    EXPECT_EQ(box.left, 5);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 40);
}

TEST_F(Canvas, ClearBrushLeavesTheInsideAndAColourMakesItSolidAgain) {
    canvas.SetBrushColor(0x00FF0000);
    canvas.Rectangle(0, 0, 60, 50);
    const Point square[4] = {{10, 10}, {30, 10}, {30, 30}, {10, 30}};
    canvas.SetBrushClear();
    EXPECT_FALSE(canvas.BrushSolid());
    canvas.Polygon(square, 4);
    EXPECT_EQ(At(20, 20), 0x00FF0000u);
    EXPECT_EQ(At(10, 20), kPen);

    canvas.SetBrushColor(kBrush);
    EXPECT_TRUE(canvas.BrushSolid());
    canvas.Polygon(square, 4);
    EXPECT_EQ(At(20, 20), kBrush);
}

// A horizontal stroke from (10, 20) to (30, 20): which rows and columns each
// pen width covers. Even widths lean up and left by half a pixel.
TEST_F(Canvas, PenWidthSetsTheStrokeFootprint) {
    struct Case {
        int width, top, bottom, left, right;
    };
    const Case cases[] = {
        {1, 20, 20, 10, 30},
        {2, 19, 20, 9, 30},
        {3, 19, 21, 9, 31},
        {4, 18, 21, 8, 31},
    };
    for (const Case& c : cases) {
        canvas.Resize(60, 50);
        canvas.SetPenWidth(c.width);
        canvas.MoveTo(10, 20);
        canvas.LineTo(30, 20);
        const LitBox box = LitBounds(canvas.Image());
        EXPECT_EQ(box.top, c.top) << "width " << c.width;
        EXPECT_EQ(box.bottom, c.bottom) << "width " << c.width;
        EXPECT_EQ(box.left, c.left) << "width " << c.width;
        EXPECT_EQ(box.right, c.right) << "width " << c.width;
    }
}

TEST_F(Canvas, ThinLineLightsOnePixelPerStepAlongItsLongerAxis) {
    canvas.MoveTo(2, 3);
    canvas.LineTo(42, 13);  // slope 1/4: 41 columns, one pixel each
    EXPECT_EQ(CountPixels(canvas.Image(), kPen), 41);
    EXPECT_EQ(At(2, 3), kPen);
    EXPECT_EQ(At(42, 13), kPen);
    EXPECT_EQ(At(22, 8), kPen);

    canvas.Resize(60, 50);
    canvas.MoveTo(5, 45);
    canvas.LineTo(8, 5);  // steep: 41 rows
    EXPECT_EQ(CountPixels(canvas.Image(), kPen), 41);
}

TEST_F(Canvas, LineToMovesThePenPosition) {
    canvas.MoveTo(5, 5);
    canvas.LineTo(20, 5);
    canvas.LineTo(20, 25);
    EXPECT_EQ(At(20, 15), kPen);
    EXPECT_EQ(At(5, 15), clBlack);
}

TEST_F(Canvas, RectangleCoversTheBoxUpToButNotIncludingItsFarEdges) {
    canvas.Rectangle(10, 10, 20, 15);
    const LitBox box = LitBounds(canvas.Image());
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 19);
    EXPECT_EQ(box.bottom, 14);
    EXPECT_EQ(At(15, 12), kBrush);
    EXPECT_EQ(At(10, 12), kPen);
}

TEST_F(Canvas, WholeImageRectangleClearsEveryPixelAtAnyPenWidth) {
    for (int width : {1, 4}) {
        canvas.SetPenWidth(1);
        canvas.SetPenColor(kPen);
        canvas.SetBrushColor(kBrush);
        canvas.Rectangle(0, 0, 60, 50);
        canvas.SetPenWidth(width);
        canvas.SetPenColor(clBlack);
        canvas.SetBrushColor(clBlack);
        canvas.Rectangle(0, 0, 60, 50);
        EXPECT_EQ(CountLit(canvas.Image()), 0) << "width " << width;
    }
}

TEST_F(Canvas, EllipseFillsItsBoxWithARingOfPen) {
    canvas.Ellipse(10, 10, 30, 30);
    const LitBox box = LitBounds(canvas.Image());
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 29);
    EXPECT_EQ(box.bottom, 29);
    EXPECT_EQ(At(19, 19), kBrush);
    EXPECT_EQ(At(10, 19), kPen);
    EXPECT_EQ(At(11, 19), kBrush);
    EXPECT_EQ(At(10, 10), clBlack);  // the box's corner is outside the ellipse
}

TEST_F(Canvas, SmallDiscsStayRound) {
    // The planets' 4-pixel box: a rounded 4 by 4 blot, corners left out.
    canvas.Ellipse(20, 20, 24, 24);
    EXPECT_EQ(CountLit(canvas.Image()), 12);
    EXPECT_EQ(At(20, 20), clBlack);
    EXPECT_EQ(At(21, 20), kPen);
    // A reversed box draws the same figure.
    canvas.Resize(60, 50);
    canvas.Ellipse(24, 24, 20, 20);
    EXPECT_EQ(CountLit(canvas.Image()), 12);
}

TEST_F(Canvas, DegeneratePolygonIsADotOfThePen) {
    const Point dot[3] = {{7, 8}, {7, 8}, {7, 8}};
    canvas.Polygon(dot, 3);
    EXPECT_EQ(CountLit(canvas.Image()), 1);
    EXPECT_EQ(At(7, 8), kPen);
}

TEST_F(Canvas, FarCoordinatesAreClippedNotTrusted) {
    // A triangle far larger than the image covers all of it.
    const Point huge[3] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
    canvas.Polygon(huge, 3);
    EXPECT_EQ(CountPixels(canvas.Image(), kBrush), 60 * 50);
    // Figures wholly outside draw nothing.
    canvas.Resize(60, 50);
    const Point away[3] = {{INT_MAX, INT_MAX}, {INT_MAX - 5, INT_MAX}, {INT_MIN, INT_MAX}};
    canvas.Polygon(away, 3);
    canvas.Ellipse(INT_MIN, INT_MIN, INT_MIN + 40, INT_MIN + 40);
    canvas.MoveTo(-1000000, -5);
    canvas.LineTo(1000000, -5);
    EXPECT_EQ(CountLit(canvas.Image()), 0);
    // A line crossing from far away is drawn where it passes.
    canvas.MoveTo(-1000000, 25);
    canvas.LineTo(1000000, 25);
    EXPECT_EQ(CountPixels(canvas.Image(), kPen), 60);
}

TEST_F(Canvas, ReleasedCanvasIgnoresEveryCall) {
    canvas.Release();
    EXPECT_TRUE(canvas.IsReleased());
    EXPECT_TRUE(canvas.Image().isNull());
    const Point tri[3] = {{5, 5}, {40, 5}, {5, 40}};
    canvas.Polygon(tri, 3);
    canvas.Rectangle(0, 0, 60, 50);
    canvas.Ellipse(0, 0, 10, 10);
    canvas.LineTo(30, 30);
    canvas.Resize(60, 50);
    EXPECT_TRUE(canvas.Image().isNull());
}

// The canvas keeps its pixels' address from one figure to the next. A copy of
// the picture (the display's, say) shares those pixels until one side writes:
// drawing afterwards must change the canvas and leave the copy as it was, with
// every kind of figure, and a copy that wrote first must not see the canvas's.
TEST_F(Canvas, DrawingAfterACopyLeavesTheCopyAlone) {
    const Point tri[3] = {{30, 30}, {40, 30}, {30, 40}};
    const auto draws = {
        +[](BackBuffer& c) {  // a short line inside
            c.MoveTo(10, 20);
            c.LineTo(13, 22);
        },
        +[](BackBuffer& c) {  // a clipped one
            c.MoveTo(-5, 20);
            c.LineTo(13, 40);
        },
        +[](BackBuffer& c) {
            const Point t[3] = {{10, 5}, {20, 5}, {10, 15}};
            c.Polygon(t, 3);
        },
        +[](BackBuffer& c) { c.Ellipse(2, 2, 9, 9); },
    };
    for (const auto draw : draws) {
        canvas.Resize(60, 50);
        canvas.MoveTo(1, 1);
        canvas.LineTo(3, 2);  // the address is taken
        canvas.Polygon(tri, 3);
        const QImage before = canvas.Image().copy();
        const QImage shared = canvas.Image();  // shares the pixels
        draw(canvas);
        EXPECT_EQ(shared, before) << "the copy changed";
        EXPECT_NE(canvas.Image(), before) << "the canvas did not";
        EXPECT_NE(shared.constBits(), canvas.Image().constBits());

        // A copy that writes first takes pixels of its own; the canvas draws on in its.
        QImage own = canvas.Image();
        own.setPixel(0, 0, qRgb(1, 2, 3));
        const QImage drawn = canvas.Image().copy();
        canvas.MoveTo(50, 5);
        canvas.LineTo(52, 9);
        EXPECT_EQ(At(51, 7), kPen);
        EXPECT_EQ(PixelAt(own, 51, 7), clBlack);
        EXPECT_EQ(PixelAt(canvas.Image(), 0, 0), PixelAt(drawn, 0, 0));
    }
}

// A resize gives the canvas new pixels: figures land on them, and not on the
// old ones a copy still holds; after the release nothing is drawn at all.
TEST_F(Canvas, ResizeAndReleaseDropThePixelsAddress) {
    canvas.MoveTo(1, 1);
    canvas.LineTo(3, 2);
    const QImage old = canvas.Image();
    canvas.Resize(30, 20);
    canvas.MoveTo(5, 5);
    canvas.LineTo(8, 6);
    EXPECT_EQ(CountPixels(canvas.Image(), kPen), 4);
    EXPECT_EQ(CountPixels(old, kPen), 3);
    canvas.Resize(0, 0);
    canvas.MoveTo(0, 0);
    canvas.LineTo(0, 0);
    EXPECT_TRUE(canvas.Image().isNull());
    canvas.Resize(30, 20);
    canvas.LineTo(2, 1);  // from (0, 0)
    EXPECT_EQ(CountPixels(canvas.Image(), kPen), 3);
    canvas.Release();
    canvas.MoveTo(1, 1);
    canvas.LineTo(2, 2);
    EXPECT_TRUE(canvas.Image().isNull());
}

TEST(CanvasEmpty, DrawsNothingBeforeItHasASize) {
    BackBuffer canvas;
    const Point tri[3] = {{5, 5}, {40, 5}, {5, 40}};
    canvas.Polygon(tri, 3);
    canvas.Ellipse(0, 0, 10, 10);
    canvas.LineTo(30, 30);
    EXPECT_TRUE(canvas.Image().isNull());
    canvas.Resize(0, 10);
    EXPECT_TRUE(canvas.Image().isNull());
}
