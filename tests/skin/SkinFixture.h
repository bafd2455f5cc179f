/*
 * Gives the skin tests a dialog that records its hooks and a fixture that builds a skin folder in
 * a temporary test home. A test saves its images and writes Skin.ini, then MakeDialog hands the
 * dialog the file and the section names. Pixel patterns encode position and source image, so a
 * drawn part can be traced back to where it was cut.
 */
#pragma once
#include "TestHome.h"
#include "skin/SkinDialog.h"

#include <QDir>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace skintest {

// A look whose pixel (x, y) is (x, y, tag): a cut part shows where it came from and from which image.
inline QImage Pattern(int width, int height, int tag)
{
    // qRgb keeps 8 bits of each part, so positions are unique only up to 256 pixels a side; the
    // 200 x 100 screen images fit.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x, y, tag));
    return image;
}

inline QImage Filled(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The hooks a derived window would see, in order.
class RecordingDialog : public CSkinDialog {
public:
    RecordingDialog() : CSkinDialog(100) {}

    QStringList events;
    // Kept apart from events, so pointer movement does not disturb the order of clicks recorded
    // there.
    QList<QPair<QString, QPoint>> moves;
    bool refuseRegion = false;
    QRegion appliedRegion;
    int regionApplied = 0;

    void OnSkinButtonClicked(const QString& name) override { events << "click:" + name; }
    void OnSkinButtonDown(const QString& name) override { events << "down:" + name; }
    void OnSkinTextClicked(const QString& name) override { events << "text:" + name; }
    void OnSkinTextDblClk(const QString& name) override { events << "dbl:" + name; }
    void OnSkinMouseMove(const QString& name, const QPoint& point) override { moves.append({name, point}); }

protected:
    bool ApplyWindowRegion(const QRegion& region) override
    {
        // Counted and stored before the refusal, so a test can also see a region that was turned
        // down.
        ++regionApplied;
        appliedRegion = region;
        if (refuseRegion)
            return false;
        return CSkinDialog::ApplyWindowRegion(region);
    }
};

// A test's own skin folder: Skin/Skin.ini and its images in the test's home.
class SkinTest : public ::testing::Test {
protected:
    velmora::test::TestHome home;

    QString Folder() const { return home.path("Skin"); }
    QString Ini() const { return Folder() + "/Skin.ini"; }
    void WriteIni(const QByteArray& text) { velmora::test::writeFile(Ini(), text); }
    void SaveImage(const QString& name, const QImage& image, const char* format = "BMP")
    {
        // QImage::save does not create folders.
        QDir().mkpath(Folder());
        // A failed assertion leaves this helper only; the calling test runs on.
        ASSERT_TRUE(image.save(Folder() + "/" + name, format)) << name.toStdString();
    }

    // Main 200 x 100 (blue 10), Over 20, Down 30, Disabled 40.
    void SaveScreenImages()
    {
        SaveImage("main.bmp", Pattern(200, 100, 10));
        SaveImage("over.bmp", Pattern(200, 100, 20));
        SaveImage("down.bmp", Pattern(200, 100, 30));
        SaveImage("disabled.bmp", Pattern(200, 100, 40));
    }

    static QByteArray Screen(const char* extra = "")
    {
        // extra follows the [SCREEN] keys directly: bare key lines still belong to that section,
        // and further sections need their own header.
        return QByteArray("[SCREEN]\nMain=main.bmp\nOver=over.bmp\nDown=down.bmp\nDisabled=disabled.bmp\n") + extra;
    }

    std::unique_ptr<RecordingDialog> MakeDialog(bool useMask = false)
    {
        auto dialog = std::make_unique<RecordingDialog>();
        dialog->SetSkinFile(Ini());
        // These names are fixed, so a test's ini text has to use them as its section headers.
        dialog->SetSections("SCREEN", "BUTTONS", "TEXTS", "CONTROLS", useMask);
        return dialog;
    }
};

}   // namespace skintest
