// Draws the tool bar button pictures and writes them as PNG files.
//
//     korvane_make_button_pictures <folder>
//
// The pictures are committed under resources/buttons/; run this again (or build the
// target button_pictures) after changing a drawing. Light strokes on a transparent
// background, so they read on the dark tool bars of every window.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <functional>

namespace {

// The light colour for the main lines of every picture; main passes it as the stroke of each
// normal picture.
const QColor kStroke(222, 228, 238);
// The blue for the marks a drawing adds, such as the plus signs.
const QColor kAccent(120, 196, 255);
// In a disabled picture this one grey replaces both stroke and accent, so the whole button dims
// evenly.
const QColor kDisabledStroke(104, 112, 126);

// Every drawing works on a 24 x 24 canvas and is scaled to the picture's size.
using Drawing = std::function<void(QPainter&, const QColor& stroke, const QColor& accent)>;

// One output picture is drawn on the 24-unit canvas and scaled to size pixels. Its name is a path
// under the output folder, and canDisable makes main write a grey "_disable.png" beside it.
struct Picture {
    QString name; // "<window>/<button>"
    int size;     // square, in pixels
    bool canDisable;
    Drawing draw;
};

// Round caps and joins soften line ends and corners at these small sizes. The width is in canvas
// units and scales with the painter, so the default 1.8 becomes 1.35 pixels in an 18-pixel
// picture.
QPen strokePen(const QColor& colour, qreal width = 1.8)
{
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// half is the arm length from the centre: plus(p, {17, 15}, 3.2, a) spans x 13.8 to 20.2 and y
// 11.8 to 18.2.
void plus(QPainter& p, QPointF centre, qreal half, const QColor& colour)
{
    p.setPen(strokePen(colour, 2.0));
    p.drawLine(centre - QPointF(half, 0), centre + QPointF(half, 0));
    p.drawLine(centre - QPointF(0, half), centre + QPointF(0, half));
}

// A closed, unfilled outline whose top edge steps down from the tab (x 3 to 9 at y 6.5) to the
// body (x 11 to 21 at y 8.5).
void folder(QPainter& p, const QColor& stroke)
{
    QPainterPath path;
    path.moveTo(3, 6.5);
    path.lineTo(9, 6.5);
    path.lineTo(11, 8.5);
    path.lineTo(21, 8.5);
    path.lineTo(21, 19);
    path.lineTo(3, 19);
    path.closeSubpath();
    p.setPen(strokePen(stroke));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void screen(QPainter& p, const QColor& stroke)
{
    p.setPen(strokePen(stroke));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(3, 4.5, 18, 13), 1.5, 1.5);
    p.drawLine(QPointF(9, 20.5), QPointF(15, 20.5));
}

// A chevron and an underscore measured from at. With at = (6, 8) the chevron runs (6, 8), (9,
// 10.5), (6, 13) and the underscore (10.5, 13) to (14, 13), inside the frame that screen draws.
void prompt(QPainter& p, QPointF at, const QColor& colour)
{
    p.setPen(strokePen(colour, 1.6));
    p.drawPolyline(QPolygonF({at, at + QPointF(3, 2.5), at + QPointF(0, 5)}));
    p.drawLine(at + QPointF(4.5, 5), at + QPointF(8, 5));
}

void cross(QPainter& p, const QColor& stroke)
{
    p.setPen(strokePen(stroke, 2.0));
    p.drawLine(QPointF(7, 7), QPointF(17, 17));
    p.drawLine(QPointF(17, 7), QPointF(7, 17));
}

// A ring with a gap and a filled head at one end, sized by box, so one function draws both the
// large reconnect arrow and the small one inside the resize picture.
void circularArrow(QPainter& p, const QRectF& box, const QColor& colour, qreal width)
{
    p.setPen(strokePen(colour, width));
    p.setBrush(Qt::NoBrush);
    // Qt counts degrees counter-clockwise from three o'clock, in 1/16ths.
    p.drawArc(box, 60 * 16, 280 * 16);
    // The head sits at the start of the arc and points along it, clockwise.
    const QPointF c = box.center();
    // r is the ring's radius. The arc runs from 60 degrees through 280 counter-clockwise to 340,
    // leaving an 80-degree gap between 340 and 60; the head sits at 60.
    const qreal r = box.width() / 2;
    const qreal a = qDegreesToRadians(60.0);
    // Screen y grows downwards, so the sine is negated: at 60 degrees radial is (0.5, -0.866), up
    // and to the right of the centre.
    const QPointF radial(std::cos(a), -std::sin(a));
    // radial turned a quarter clockwise on screen, (0.866, 0.5): the tangent for clockwise travel,
    // so the tip points into the gap.
    const QPointF along(std::sin(a), std::cos(a));
    const QPointF at = c + radial * r;
    // The head grows with the line width: width 2.2 gives head 3.3. In the reconnect box (4, 4,
    // 16, 16) the centre is (12, 12), r is 8, at is about (16, 5.07) and the tip about (18.86,
    // 6.72).
    const qreal head = width * 1.5;
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF(
        {at + along * head, at - along * (head * 0.6) + radial * head, at - along * (head * 0.6) - radial * head}));
}

// Every picture written, in order. Only the two main entries for groups and new sessions have a
// disabled look. Some drawings repeat: the two close crosses, the two new-session screens and the
// two notes.
QList<Picture> pictures()
{
    return {
        {"main/btnGroupAdd", 20, true,
         [](QPainter& p, const QColor& s, const QColor& a) {
             folder(p, s);
             plus(p, {17, 15}, 3.2, a);
         }},
        {"main/btnNewSession", 20, true,
         [](QPainter& p, const QColor& s, const QColor& a) {
             screen(p, s);
             prompt(p, {6, 8}, s);
             plus(p, {16.5, 13}, 2.8, a);
         }},
        {"main/btnSessionClose", 20, false, [](QPainter& p, const QColor& s, const QColor&) { cross(p, s); }},
        {"main/btnOpenClose", 20, false, [](QPainter& p, const QColor& s, const QColor&) { cross(p, s); }},
        {"main/btnSend", 24, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             QPainterPath plane;
             plane.moveTo(3, 4);
             plane.lineTo(21, 12);
             plane.lineTo(3, 20);
             // The notch at (6.5, 12) closes the outline into an arrowhead; the accent line then
             // runs from the notch towards the middle.
             plane.lineTo(6.5, 12);
             plane.closeSubpath();
             p.setPen(strokePen(s));
             p.setBrush(Qt::NoBrush);
             p.drawPath(plane);
             p.setPen(strokePen(a));
             p.drawLine(QPointF(6.5, 12), QPointF(13, 12));
         }},
        {"ssh/btnPuttyConfig", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setPen(strokePen(s, 2.6));
             // Eight teeth at 45-degree steps, each a thick short line from radius 7 to 9.5 around
             // (12, 12), outside the ring of radius 6.2.
             for (int i = 0; i < 8; ++i) {
                 const qreal angle = qDegreesToRadians(45.0 * i);
                 const QPointF dir(std::cos(angle), std::sin(angle));
                 p.drawLine(QPointF(12, 12) + dir * 7.0, QPointF(12, 12) + dir * 9.5);
             }
             p.setPen(strokePen(s, 2.0));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(12, 12), 6.2, 6.2);
             p.setPen(strokePen(a, 2.0));
             p.drawEllipse(QPointF(12, 12), 2.2, 2.2);
         }},
        {"ssh/btnNewSession", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             screen(p, s);
             prompt(p, {6, 8}, s);
             plus(p, {16.5, 13}, 2.8, a);
         }},
        {"ssh/btn_Ftp", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setPen(strokePen(s, 2.0));
             p.drawLine(QPointF(8, 20), QPointF(8, 5));
             p.drawPolyline(QPolygonF({QPointF(4, 9), QPointF(8, 4.5), QPointF(12, 9)}));
             p.setPen(strokePen(a, 2.0));
             p.drawLine(QPointF(16, 4), QPointF(16, 19));
             p.drawPolyline(QPolygonF({QPointF(12, 15), QPointF(16, 19.5), QPointF(20, 15)}));
         }},
        {"ssh/btnNote", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             QPainterPath page;
             page.moveTo(5, 3);
             page.lineTo(15, 3);
             page.lineTo(19, 7);
             page.lineTo(19, 21);
             page.lineTo(5, 21);
             // A page outline whose top right corner is cut from (15, 3) to (19, 7), with three
             // accent lines across it.
             page.closeSubpath();
             p.setPen(strokePen(s));
             p.setBrush(Qt::NoBrush);
             p.drawPath(page);
             p.setPen(strokePen(a, 1.6));
             for (qreal y : {10.0, 13.5, 17.0})
                 p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
         }},
        {"ssh/btnCopy", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setBrush(Qt::NoBrush);
             p.setPen(strokePen(s));
             p.drawRoundedRect(QRectF(3.5, 3.5, 11, 13), 1.5, 1.5);
             p.setPen(strokePen(a));
             p.drawRoundedRect(QRectF(9.5, 7.5, 11, 13), 1.5, 1.5);
         }},
        {"ssh/btnPaste", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setBrush(Qt::NoBrush);
             p.setPen(strokePen(s));
             p.drawRoundedRect(QRectF(4.5, 4.5, 15, 17), 1.5, 1.5);
             p.setPen(strokePen(a, 2.0));
             p.drawRoundedRect(QRectF(8.5, 2.5, 7, 4), 1, 1);
             p.setPen(strokePen(s, 1.6));
             p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
             p.drawLine(QPointF(8.5, 16), QPointF(15.5, 16));
         }},
        {"rdp/btnReconnect", 18, false,
         [](QPainter& p, const QColor& s, const QColor&) { circularArrow(p, QRectF(4, 4, 16, 16), s, 2.2); }},
        {"rdp/btnRDPResize", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setPen(strokePen(s, 2.0));
             p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(3, 3), QPointF(8, 3)}));
             p.drawPolyline(QPolygonF({QPointF(16, 3), QPointF(21, 3), QPointF(21, 8)}));
             p.drawPolyline(QPolygonF({QPointF(21, 16), QPointF(21, 21), QPointF(16, 21)}));
             p.drawPolyline(QPolygonF({QPointF(8, 21), QPointF(3, 21), QPointF(3, 16)}));
             circularArrow(p, QRectF(7.5, 7.5, 9, 9), a, 1.8);
         }},
        {"rdp/btnNote", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             QPainterPath page;
             page.moveTo(5, 3);
             page.lineTo(15, 3);
             page.lineTo(19, 7);
             page.lineTo(19, 21);
             page.lineTo(5, 21);
             page.closeSubpath();
             p.setPen(strokePen(s));
             p.setBrush(Qt::NoBrush);
             p.drawPath(page);
             p.setPen(strokePen(a, 1.6));
             for (qreal y : {10.0, 13.5, 17.0})
                 p.drawLine(QPointF(8.5, y), QPointF(15.5, y));
         }},
        {"session/btnShowPassword", 24, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             QPainterPath eye;
             eye.moveTo(2.5, 12);
             // Two quadratic curves between the same ends, (2.5, 12) and (21.5, 12), one bent up
             // and one down, close the outline; the pupil is a filled accent circle.
             eye.quadTo(12, 1.5, 21.5, 12);
             eye.quadTo(12, 22.5, 2.5, 12);
             p.setPen(strokePen(s));
             p.setBrush(Qt::NoBrush);
             p.drawPath(eye);
             p.setPen(Qt::NoPen);
             p.setBrush(a);
             p.drawEllipse(QPointF(12, 12), 3.4, 3.4);
         }},
        {"session/btnPPK", 24, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setBrush(Qt::NoBrush);
             p.setPen(strokePen(s, 2.0));
             p.drawEllipse(QPointF(7, 12), 4.5, 4.5);
             // The shaft leaves the ring at its right edge (7 + 4.5 = 11.5), with two downward
             // teeth at x 17 and 20.5.
             p.drawLine(QPointF(11.5, 12), QPointF(20.5, 12));
             p.drawLine(QPointF(17, 12), QPointF(17, 16));
             p.drawLine(QPointF(20.5, 12), QPointF(20.5, 15));
             p.setPen(Qt::NoPen);
             p.setBrush(a);
             p.drawEllipse(QPointF(7, 12), 1.6, 1.6);
         }},
        {"options/btnTreeFont", 18, false,
         [](QPainter& p, const QColor& s, const QColor& a) {
             p.setPen(strokePen(s, 2.2));
             // An A from two legs and a crossbar, with an accent baseline under it and an accent
             // upright at x 19.
             p.drawPolyline(QPolygonF({QPointF(4, 18), QPointF(10, 3.5), QPointF(16, 18)}));
             p.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 12.5));
             p.setPen(strokePen(a, 2.0));
             p.drawLine(QPointF(3, 21), QPointF(21, 21));
             p.drawLine(QPointF(19, 9), QPointF(19, 17));
         }},
    };
}

QImage render(const Picture& picture, const QColor& stroke, const QColor& accent)
{
    // Premultiplied ARGB is the format QPainter draws into most directly, and the fill leaves
    // every pixel the drawing misses transparent.
    QImage image(picture.size, picture.size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit canvas onto the picture: for 18 pixels the factor is 0.75, so the canvas
    // centre (12, 12) lands on pixel (9, 9).
    p.scale(picture.size / 24.0, picture.size / 24.0);
    picture.draw(p, stroke, accent);
    p.end();
    // Converted to straight alpha, the form PNG stores.
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    // Takes exactly one argument, the output folder; anything else prints the usage line and exits
    // with code 2.
    if (args.size() != 2) {
        err << "usage: " << args.value(0) << " <folder>\n";
        return 2;
    }
    const QDir out(args.at(1));
    for (const Picture& picture : pictures()) {
        const QString file = out.filePath(picture.name + QStringLiteral(".png"));
        // Creates the "<window>" subfolder from the name first, because the save needs the folder
        // to exist.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // The first file that cannot be written stops the run with code 1, and the files already
        // written stay in place.
        if (!render(picture, kStroke, kAccent).save(file, "PNG")) {
            err << "cannot write " << file << "\n";
            return 1;
        }
        if (picture.canDisable) {
            const QString disabled = out.filePath(picture.name + QStringLiteral("_disable.png"));
            if (!render(picture, kDisabledStroke, kDisabledStroke).save(disabled, "PNG")) {
                err << "cannot write " << disabled << "\n";
                return 1;
            }
        }
    }
    // Exit code 0 only after every picture, and each disabled version, has been written.
    return 0;
}
