// Draws the images of the default skin from its Skin.ini: the four screen looks (Main, Over,
// Down, Disabled), the outline mask and the own images of the two-state buttons. Positions come
// from the file itself, so moving an element there moves its picture too.
//
//   velmora-skingen <Skin.ini> <output folder>
#include "skin/SkinFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

using namespace vl::skin;

namespace {

// Paints one fixed 350 by 440 background, then copies it once for each look and adds the control
// frames and buttons at the rectangles read from the skin file. Buttons with cutForm set go into
// these four full pictures; the others are painted one by one into small images over the matching
// piece of background. One button routine serves both cases, and the look number from 0 to 3 picks
// colours, shading and file name alike. A failed write does not stop the run but makes the exit
// code 1.
constexpr int kWidth = 350;
constexpr int kHeight = 440;

const QHash<QString, QString>& Labels()
{
    // Built once, on the first call, and then shared by reference. A button name missing from the
    // table is still drawn, but without text.
    static const QHash<QString, QString> labels = {
        {"BTN_0", "0"},
        {"BTN_1", "1"},
        {"BTN_2", "2"},
        {"BTN_3", "3"},
        {"BTN_4", "4"},
        {"BTN_5", "5"},
        {"BTN_6", "6"},
        {"BTN_7", "7"},
        {"BTN_8", "8"},
        {"BTN_9", "9"},
        {"BTN_STAR", "*"},
        {"BTN_POUND", "#"},
        {"BTN_HELP", "?"},
        {"BTN_MIN", "_"},
        {"BTN_EXIT", "x"},
        {"BTN_SEND", "SEND"},
        {"BTN_CLR", "CLR"},
        {"BTN_HOOKON", "HOOK ON"},
        {"BTN_HOOKOFF", "HOOK OFF"},
        {"BTN_ALONE", "ALONE"},
        {"BTN_TOGETHER", "TOGETHER"},
        {"BTN_PLAY", "PLAY"},
        {"BTN_STOP", "STOP"},
        {"BTN_RECORD", "REC"},
        {"BTN_PCK", "PICK"},
        {"BTN_FWD", "FWD"},
        {"BTN_INIT", "INIT"},
        {"BTN_VOICEMAIL", "VMAIL"},
        {"BTN_SETUP", "SETUP"},
        {"BTN_ADDRBOOK", "ADDR"},
        {"BTN_LOG", "LOG"},
        {"BTN_SEARCH", "FIND"},
        {"BTN_ARS", "ARS"},
        {"BTN_LHIGH", "+"},
        {"BTN_LLOW", "-"},
        {"BTN_RHIGH", "+"},
        {"BTN_RLOW", "-"},
        {"BTN_WEBTEL", "WEB TEL"},
        {"BTN_UPDATE", "UPDATE"},
    };
    return labels;
}

// Face colours of a button in each look: normal, pointer over, pressed, disabled.
QColor Face(int look, bool accent)
{
    // Indexed directly by look, so look must be 0 to 3. For example, look 2 with accent gives
    // QColor(24, 76, 54).
    static const QColor normal[] = {QColor(58, 74, 104), QColor(82, 104, 146), QColor(34, 44, 64), QColor(70, 74, 82)};
    static const QColor strong[] = {QColor(40, 120, 84), QColor(56, 156, 110), QColor(24, 76, 54), QColor(70, 82, 76)};
    return accent ? strong[look] : normal[look];
}

// Paints one button inside r and restores the painter afterwards, so the caller's pen, font and
// render hints stay as they were.
void DrawButton(QPainter& p, const QRect& r, const QString& name, int look)
{
    const bool accent = name == "BTN_SEND" || name == "BTN_HOOKON" || name == "BTN_HOOKOFF";
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The one-pixel border is centred on its path, so half a pixel is taken off each side. A 100
    // by 30 button at 0,0 gets a path from 0.5 to 99.5, and its border fills exactly 0 to 100.
    // Without this the border would be cut off in images that are just the size of the button.
    QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient g(box.topLeft(), box.bottomLeft());
    const QColor face = Face(look, accent);
    // Light at the top and dark at the bottom makes the button look raised; the pressed look swaps
    // the two so that it looks sunken.
    g.setColorAt(0, look == 2 ? face.darker(110) : face.lighter(125));
    g.setColorAt(1, look == 2 ? face.lighter(110) : face.darker(115));
    p.setBrush(g);
    p.setPen(QPen(look == 1 ? QColor(170, 200, 255) : QColor(20, 26, 38), 1));
    p.drawRoundedRect(box, 4, 4);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setBold(true);
    font.setPixelSize(r.height() >= 30 ? 13 : 10);
    p.setFont(font);
    p.setPen(look == 3 ? QColor(130, 134, 140) : QColor(240, 244, 250));
    // The pressed look moves the text one pixel right and down, to go with the sunken face.
    p.drawText(look == 2 ? r.translated(1, 1) : r, Qt::AlignCenter, Labels().value(name, QString()));
    p.restore();
}

QImage Background()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, kHeight);
    g.setColorAt(0, QColor(36, 44, 62));
    g.setColorAt(1, QColor(18, 22, 32));
    // A new QImage holds undefined pixels, so this first fill has to cover the whole picture.
    p.fillRect(image.rect(), g);
    // Title strip.
    p.fillRect(QRect(0, 0, kWidth, 30), QColor(26, 32, 46));
    QFont title(QStringLiteral("Liberation Sans"));
    title.setBold(true);
    title.setPixelSize(14);
    p.setFont(title);
    p.setPen(QColor(200, 214, 240));
    p.drawText(QRect(14, 0, 200, 30), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Velmora Desk"));
    // Information panel behind the phone, mode, message and time texts.
    p.setPen(QPen(QColor(70, 86, 116), 1));
    p.setBrush(QColor(24, 30, 44));
    // The half-pixel start puts the one-pixel line on whole pixels, which keeps it sharp under
    // antialiasing. The line runs from pixel column 10 to column 339, leaving 10 free columns on
    // each side of the 350.
    p.drawRoundedRect(QRectF(10.5, 110.5, 329, 62), 5, 5);
    return image;
}

// The frames around the controls (meters, display, boxes) that the window fills itself.
void DrawControlFrames(QPainter& p, const QString& file)
{
    p.save();
    p.setPen(QPen(QColor(90, 110, 150), 1));
    p.setBrush(Qt::NoBrush);
    for (const SkinEntry& entry : ReadSectionEntries(file, QStringLiteral("CONTROLS_MAIN"))) {
        const ControlEntry c = ParseControlEntry(entry.number, entry.value);
        // Leaves a gap of one pixel around the control. A control covering columns 20 to 119 gets
        // its frame at columns 18 and 121, because drawRect puts the right edge one pixel beyond
        // the rectangle's width. Entries with an empty rectangle get no frame.
        if (!c.rect.isEmpty())
            p.drawRect(c.rect.adjusted(-2, -2, 1, 1));
    }
    p.restore();
}

bool Save(const QImage& image, const QString& path)
{
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}   // namespace

int main(int argc, char** argv)
{
    // No display is needed: fonts and painting work on the offscreen platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this object is built, so the environment variable has to
    // be set before it. Text drawing also needs the object to exist.
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-skingen <Skin.ini> <output folder>\n");
        return 2;
    }
    const QString file = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QFileInfo(file).isFile()) {
        std::fprintf(stderr, "no skin file %s\n", qPrintable(file));
        return 1;
    }
    // Creates missing parent folders too. If that fails, it shows up as failed writes further
    // down.
    QDir().mkpath(out);

    // The order must match the look numbers used by Face and DrawButton.
    const QString names[] = {"Main.png", "Over.png", "Down.png", "Disabled.png"};
    QImage looks[4];
    const QImage background = Background();
    const QList<SkinEntry> buttons = ReadSectionEntries(file, QStringLiteral("BUTTONINFO_MAIN"));
    for (int look = 0; look < 4; ++look) {
        looks[look] = background.copy();
        // Lives for one pass of the loop only, so painting on the image has ended before it is
        // saved.
        QPainter p(&looks[look]);
        DrawControlFrames(p, file);
        for (const SkinEntry& entry : buttons) {
            const ButtonEntry b = ParseButtonEntry(entry.value);
            if (b.cutForm)
                DrawButton(p, b.rect, b.name, look);
        }
    }
    bool ok = true;
    // Save stands before "&& ok" so that it still runs after an earlier failure; the other way
    // round, the first failure would skip all later images.
    for (int look = 0; look < 4; ++look)
        ok = Save(looks[look], out + "/" + names[look]) && ok;

    // Own images of the buttons that share one place.
    for (const SkinEntry& entry : buttons) {
        const ButtonEntry b = ParseButtonEntry(entry.value);
        if (b.cutForm)
            continue;
        // The colour tables in Face hold four looks, so LookCount must not go above 4.
        for (int look = 0; look < LookCount; ++look) {
            // An empty name means that the button has no image of its own for this look.
            if (b.images[look].isEmpty())
                continue;
            QImage image(b.rect.size(), QImage::Format_RGB32);
            {
                // The inner block ends the painter before the image is saved.
                QPainter p(&image);
                // The rounded corners leave some pixels uncovered, so the background from the
                // button's own place goes in first. A button at 20,200 gets the pixels that start
                // there, moved to 0,0, and blends in when shown at that spot.
                p.drawImage(QPoint(0, 0), background.copy(b.rect));
                DrawButton(p, QRect(QPoint(0, 0), b.rect.size()), b.name, look);
            }
            ok = Save(image, out + "/" + b.images[look]) && ok;
        }
    }

    // The outline: pure white is left out, so the window has rounded corners.
    QImage mask(kWidth, kHeight, QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        // Smoothing would leave grey pixels along the corners. They are not pure white, so they
        // would count as part of the window.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, kWidth, kHeight), 12, 12);
        p.drawPath(path);
    }
    ok = Save(mask, out + "/Mask.png") && ok;

    QFile::remove(out + "/Skin.ini");
    ok = QFile::copy(file, out + "/Skin.ini") && ok;
    return ok ? 0 : 1;
}
