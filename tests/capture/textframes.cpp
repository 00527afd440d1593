/*
 * Draws still frames in memory with QPainter, some with text and some without, and measures how
 * far two strings differ. A list of lines becomes a picture in drawSlide, and degradeFrame takes a
 * finished frame and returns a new, rougher one. The other drawing functions take just a size and
 * place their shapes by fractions of it. No state is shared between calls, and the functions that
 * use random values seed their own generator with a fixed number, so the same build repeats the
 * same picture.
 */
#include "capture/textframes.h"

#include <QFont>
#include <QFontInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace quillora::test {
namespace {

// QFont accepts an unknown family and quietly substitutes another, so QFontInfo is asked which
// family was really resolved. The exception passes through drawSlide to its caller.
QFont dejaVuSans(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A size in pixels keeps the glyphs equally large whatever resolution the paint device
    // reports.
    font.setPixelSize(pixelSize);
    // Frames drawn in a fallback font would test another font than the one named.
    if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans"))
        throw std::runtime_error("DejaVu Sans is not installed (fonts-dejavu-core)");
    return font;
}

// A 3 × 3 box blur of an 8-bit grey image, edges clamped.
QImage boxBlur(const QImage &grey)
{
    // The new image starts uninitialised, which is fine because the loops below write each pixel
    // once.
    QImage blurred(grey.size(), QImage::Format_Grayscale8);
    const int w = grey.width();
    const int h = grey.height();
    for (int y = 0; y < h; ++y) {
        uchar *out = blurred.scanLine(y);
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                // Clamping repeats the edge: for y = 0 the rows read are 0, 0 and 1. Nine samples
                // are thus summed at corners too, and the fixed divisor of 9 holds everywhere.
                const uchar *row = grey.constScanLine(std::clamp(y + dy, 0, h - 1));
                for (int dx = -1; dx <= 1; ++dx)
                    sum += row[std::clamp(x + dx, 0, w - 1)];
            }
            // Nine samples of at most 255 sum to 2295, so the quotient fits a byte. It rounds
            // down: eight white pixels and a black one give 2040 / 9 = 226.
            out[x] = uchar(sum / 9);
        }
    }
    return blurred;
}

} // namespace

QImage drawSlide(QSize size, const QStringList &lines, const SlideLook &look)
{
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(look.ground);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(dejaVuSans(look.textPixelSize));
    painter.setPen(look.text);
    // Margins follow the frame and line spacing follows the text. A 1280 × 720 frame with 34-pixel
    // text gets left = 128, a first baseline at 120 + 34 = 154 and steps of 68.
    const int left = size.width() / 10;
    const int lineStep = look.textPixelSize * 2;
    int baseline = size.height() / 6 + look.textPixelSize;
    for (const QString &line : lines) {
        // The y given to drawText is the baseline, not the top of the line. Nothing wraps here, so
        // a line that is too long runs off the right edge and lines past the bottom are cut away.
        painter.drawText(left, baseline, line);
        baseline += lineStep;
    }
    return frame;
}

QImage degradeFrame(const QImage &frame, double degrees, double noiseSigma)
{
    QImage turned(frame.size(), QImage::Format_RGB32);
    // Turning uncovers the corners, and they take the colour of the top left pixel so that a plain
    // ground continues into them. The frame must therefore have at least one pixel.
    turned.fill(frame.pixel(0, 0));
    {
        // The inner scope ends the painter before the turned image is read for the blur.
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // QPainter applies the last transform first: the frame's centre moves to the origin, turns
        // there and moves back. Without the two shifts the picture would swing round its top left
        // corner.
        painter.translate(frame.width() / 2.0, frame.height() / 2.0);
        painter.rotate(degrees);
        painter.translate(-frame.width() / 2.0, -frame.height() / 2.0);
        painter.drawImage(0, 0, frame);
    }
    QImage grey = boxBlur(turned.convertToFormat(QImage::Format_Grayscale8));
    // The fixed seed gives the same grain on each call, so a result read from the frame can be
    // repeated.
    std::mt19937 random(7);
    // The standard requires a deviation above zero, so noiseSigma must be positive.
    std::normal_distribution<double> noise(0.0, noiseSigma);
    for (int y = 0; y < grey.height(); ++y) {
        uchar *row = grey.scanLine(y);
        // The sum is clamped before the cast, since converting a double outside the byte's range
        // is undefined: 250 + 9.7 becomes 255.
        for (int x = 0; x < grey.width(); ++x)
            row[x] = uchar(std::clamp(row[x] + noise(random), 0.0, 255.0));
    }
    // The result returns to the 32-bit format the drawing functions use, now with three equal
    // channels per pixel.
    return grey.convertToFormat(QImage::Format_RGB32);
}

QImage drawShapesFrame(QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, size.width(), size.height());
    ground.setColorAt(0, QColor(30, 60, 140));
    ground.setColorAt(1, QColor(240, 160, 60));
    // Filling the whole rectangle also gives the uninitialised image its first defined pixels.
    painter.fillRect(frame.rect(), ground);
    const double w = size.width();
    const double h = size.height();
    painter.setPen(QPen(Qt::white, h / 120));
    painter.setBrush(QColor(200, 40, 40));
    // Both radii come from the height, so the shape stays a circle in a wide frame as well.
    painter.drawEllipse(QPointF(w * 0.25, h * 0.4), h * 0.15, h * 0.15);
    painter.setBrush(QColor(40, 160, 80));
    painter.drawRect(QRectF(w * 0.5, h * 0.2, w * 0.2, h * 0.3));
    QPainterPath triangle;
    triangle.moveTo(w * 0.6, h * 0.85);
    triangle.lineTo(w * 0.85, h * 0.85);
    triangle.lineTo(w * 0.725, h * 0.6);
    triangle.closeSubpath();
    painter.setBrush(QColor(250, 230, 90));
    painter.drawPath(triangle);
    painter.setPen(QPen(Qt::black, h / 200));
    painter.drawLine(QPointF(w * 0.1, h * 0.9), QPointF(w * 0.5, h * 0.7));
    return frame;
}

QImage drawFaceFrame(QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient wall(0, 0, 0, size.height());
    wall.setColorAt(0, QColor(90, 100, 110));
    wall.setColorAt(1, QColor(50, 55, 60));
    painter.fillRect(frame.rect(), wall);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    // Each part of the figure is measured in r from the centre, so the face keeps its proportions
    // in any frame shape. A height of 720 gives r = 230.4.
    const double r = size.height() * 0.32;
    // shoulders, hair, face, eyes, nose, mouth
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 50, 90));
    // Later shapes cover earlier ones: the face hides the middle of the hair and the top of the
    // shoulders, so the order of these calls matters.
    painter.drawEllipse(QPointF(centre.x(), centre.y() + r * 1.9), r * 1.6, r * 1.0);
    painter.setBrush(QColor(60, 40, 25));
    painter.drawEllipse(QPointF(centre.x(), centre.y() - r * 0.15), r * 0.95, r * 1.1);
    // The light spot sits up and to the left of the face's centre, which shades the opposite side.
    QRadialGradient skin(centre - QPointF(r * 0.3, r * 0.3), r * 1.3);
    skin.setColorAt(0, QColor(240, 200, 170));
    skin.setColorAt(1, QColor(170, 120, 90));
    painter.setBrush(skin);
    painter.drawEllipse(centre, r * 0.8, r);
    painter.setBrush(Qt::white);
    // The sign mirrors a shape across the vertical axis, so both eyes share one set of numbers.
    for (double side : {-1.0, 1.0})
        painter.drawEllipse(QPointF(centre.x() + side * r * 0.32, centre.y() - r * 0.15), r * 0.14, r * 0.08);
    painter.setBrush(QColor(60, 90, 50));
    for (double side : {-1.0, 1.0})
        painter.drawEllipse(QPointF(centre.x() + side * r * 0.32, centre.y() - r * 0.15), r * 0.06, r * 0.06);
    painter.setPen(QPen(QColor(60, 40, 25), r * 0.05, Qt::SolidLine, Qt::RoundCap));
    for (double side : {-1.0, 1.0})
        painter.drawLine(QPointF(centre.x() + side * r * 0.18, centre.y() - r * 0.32),
                         QPointF(centre.x() + side * r * 0.46, centre.y() - r * 0.35));
    painter.setPen(QPen(QColor(150, 100, 80), r * 0.03));
    painter.drawLine(QPointF(centre.x(), centre.y() - r * 0.05), QPointF(centre.x() - r * 0.06, centre.y() + r * 0.2));
    painter.setPen(QPen(QColor(150, 60, 60), r * 0.05, Qt::SolidLine, Qt::RoundCap));
    // Angles are in sixteenths of a degree, anticlockwise from three o'clock. The arc runs from
    // 200° to 340° through the bottom of its ellipse, which makes a smile.
    painter.drawArc(QRectF(centre.x() - r * 0.3, centre.y() + r * 0.2, r * 0.6, r * 0.3), 200 * 16, 140 * 16);
    return frame;
}

QImage drawSceneFrame(QSize size)
{
    QImage frame(size, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(110, 160, 230));
    sky.setColorAt(1, QColor(220, 230, 240));
    painter.fillRect(frame.rect(), sky);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    painter.setPen(Qt::NoPen);
    // Hills are painted from back to front, each a tenth of the height lower than the last. The
    // first ridge lies between 0.50 h and 0.58 h, the third between 0.70 h and 0.78 h.
    for (int hill = 0; hill < 3; ++hill) {
        QPainterPath path;
        path.moveTo(0, h);
        for (int i = 0; i <= 20; ++i)
            path.lineTo(w * i / 20.0, h * (0.5 + 0.1 * hill + 0.08 * unit(random)));
        path.lineTo(w, h);
        path.closeSubpath();
        painter.setBrush(QColor(50 + 30 * hill, 110 + 25 * hill, 50));
        painter.drawPath(path);
    }
    for (int tree = 0; tree < 40; ++tree) {
        const double x = w * unit(random);
        const double y = h * (0.6 + 0.35 * unit(random));
        const double s = h * (0.03 + 0.05 * unit(random));
        painter.setBrush(QColor(90, 60, 30));
        painter.drawRect(QRectF(x - s * 0.1, y, s * 0.2, s * 0.8));
        painter.setBrush(QColor(20 + int(40 * unit(random)), 80 + int(60 * unit(random)), 30));
        painter.drawEllipse(QPointF(x, y - s * 0.2), s * 0.5, s * 0.6);
    }
    // Painting ends before the loop below changes the pixels directly.
    painter.end();
    // The noise goes on with the generator the hills and trees have used, so another number of
    // trees also changes the grain.
    std::normal_distribution<double> noise(0.0, 12.0);
    for (int y = 0; y < frame.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            // One value serves all three channels of a pixel, so the grain is grey and not
            // coloured specks.
            const double n = noise(random);
            const auto channel = [n](int v) { return int(std::clamp(v + n, 0.0, 255.0)); };
            row[x] = qRgb(channel(qRed(row[x])), channel(qGreen(row[x])), channel(qBlue(row[x])));
        }
    }
    return frame;
}

QStringList visionExampleLines()
{
    return {QStringLiteral("2x - y = 0"), QStringLiteral("-x + 2y = 3"), QStringLiteral("linear combination of columns")};
}

QStringList lectureSlideLines()
{
    return {
        QStringLiteral("Lecture 4: Gaussian elimination"),
        QStringLiteral("Solve Ax = b by reducing A to an upper triangular U"),
        QStringLiteral("Step 1: choose the first pivot in column 1"),
        QStringLiteral("Step 2: subtract multiples of row 1 from the rows below"),
        QStringLiteral("Step 3: repeat on the smaller matrix that remains"),
        QStringLiteral("A zero pivot means a row exchange is needed"),
        QStringLiteral("Back substitution solves Ux = c from the bottom up"),
        QStringLiteral("Cost: about n^3 / 3 multiplications for n equations"),
        QStringLiteral("Example: 2x + y = 5 and 4x - 6y = -2"),
        QStringLiteral("Multiplier l21 = 2 gives -8y = -12, so y = 1.5"),
        QStringLiteral("Then 2x = 5 - 1.5, so x = 1.75"),
        QStringLiteral("Next time: elimination as matrix multiplication"),
    };
}

// Levenshtein distance kept in two rows instead of a full table: `previous` holds the costs for
// the first i - 1 units of `a`, `current` those for i. For "Ax" and "Ux" the rows are 0 1 2, then
// 1 1 2, then 2 2 1, and the answer is 1.
int editDistance(const QString &a, const QString &b)
{
    std::vector<int> previous(size_t(b.size()) + 1);
    std::vector<int> current(previous.size());
    // Turning an empty string into the first j units of `b` takes j insertions.
    for (size_t j = 0; j < previous.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitution = previous[size_t(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            // The three candidates are dropping a unit of `a`, inserting a unit of `b`, and
            // replacing one, which costs nothing when the units match.
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1, substitution});
        }
        // After the swap the finished row is in `previous`, which is why the result is read there.
        // With an empty `a` the loop is skipped and the start row already gives the length of `b`.
        std::swap(previous, current);
    }
    return previous.back();
}

} // namespace quillora::test
