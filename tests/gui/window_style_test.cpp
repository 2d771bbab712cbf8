// The window's style draws the group-box frame exactly as Fusion does,
// pixel for pixel, without decoding Fusion's PNG: the first paint of the
// window then loads none of Qt's image-format plugins.
#include "app/window_style.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "tests/gui/window_fixture.h"

namespace zaz {

namespace {

struct Difference {
    int pixels = 0;
    int maxLevel = 0;  // the largest difference in one channel, 0 to 255
};

Difference Compare(const QImage& a, const QImage& b) {
    Difference d;
    if (a.size() != b.size()) return {-1, 255};
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q) continue;
            ++d.pixels;
            d.maxLevel =
                std::max({d.maxLevel, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return d;
}

struct BoxCase {
    const char* title;
    bool checkable;
    bool coloured;  // a filled background of its own, as the LED group gets when it lights
    int width;
    int height;
    qreal pixelRatio;
};

QImage Render(const BoxCase& c, QStyle* style) {
    QGroupBox box(QString::fromUtf8(c.title));
    box.setStyle(style);
    box.setCheckable(c.checkable);
    if (c.coloured) {
        QPalette palette = box.palette();
        palette.setColor(QPalette::Window, QColor(255, 200, 120));
        box.setPalette(palette);
        box.setAutoFillBackground(true);
    }
    QLabel inside(QStringLiteral("0"), &box);
    inside.move(10, 30);
    box.resize(c.width, c.height);
    QImage image(QSize(c.width, c.height) * c.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(c.pixelRatio);
    image.fill(QColor(239, 239, 239));
    box.render(&image);
    return image;
}

TEST(WindowStyle, FramePictureIsFusionsPicture) {
    const QImage fusions(
        QStringLiteral(":/qt-project.org/styles/commonstyle/images/fusion_groupbox.png"));
    ASSERT_FALSE(fusions.isNull());
    const QImage ours = MakeFusionFrameImage();
    const Difference d = Compare(fusions.convertToFormat(QImage::Format_ARGB32), ours);
    EXPECT_EQ(d.pixels, 0) << "largest difference " << d.maxLevel;
}

TEST(WindowStyle, GroupBoxesLookExactlyAsInFusion) {
    const BoxCase cases[] = {
        {"Status", false, false, 264, 60, 1.0},
        {"LED", false, false, 272, 382, 1.0},
        {"Taster/Schaltpegel", false, true, 380, 112, 1.0},
        {"", false, false, 120, 48, 1.0},
        {"Prüfer #", true, false, 104, 60, 1.0},
        {"Status", false, false, 264, 60, 1.25},
        {"LED", false, true, 272, 382, 1.25},
        {"", false, false, 120, 48, 1.25},
        {"Prüfer #", true, false, 104, 60, 1.25},
        {"Narrow", false, false, 20, 30, 1.0},
        {"Flat", false, false, 40, 22, 1.0},  // no room for the middle
    };
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> ours(MakeFusionFrameStyle());
    for (const BoxCase& c : cases) {
        const Difference d = Compare(Render(c, fusion.get()), Render(c, ours.get()));
        EXPECT_EQ(d.pixels, 0) << "\"" << c.title << "\" " << c.width << "x" << c.height << " at "
                               << c.pixelRatio << ": largest difference " << d.maxLevel;
    }
}

struct ClearedPreferences {
    ClearedPreferences() { ClearPreferences(); }
};

// The main window without adapters, built with fresh preferences as the
// program builds it.
struct MainWindow : ClearedPreferences {
    NoAdaptersApi api;
    VirtualClock clock;
    ScriptedPrompts prompts;
    TForm1 form{AppServices{api, clock, prompts}};
    MainWindow() { form.FormCreate(); }
};

// The whole main window, its group boxes drawn once by Fusion and once by
// the window's style.
TEST(WindowStyle, MainWindowLooksExactlyAsInFusion) {
    MainWindow window;
    TForm1& form = window.form;
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    std::unique_ptr<QStyle> ours(MakeFusionFrameStyle());
    const auto render = [&form](QStyle* style, qreal pixelRatio) {
        for (QGroupBox* box : form.findChildren<QGroupBox*>()) box->setStyle(style);
        QImage image(form.size() * pixelRatio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(pixelRatio);
        image.fill(Qt::white);
        form.render(&image);
        return image;
    };
    for (const qreal pixelRatio : {1.0, 1.25}) {
        const Difference d =
            Compare(render(fusion.get(), pixelRatio), render(ours.get(), pixelRatio));
        EXPECT_EQ(d.pixels, 0) << "at " << pixelRatio << ": largest difference " << d.maxLevel;
    }
    for (QGroupBox* box : form.findChildren<QGroupBox*>()) box->setStyle(nullptr);
}

// The names of Qt's image-format plugins this process has mapped.
std::string MappedImagePlugins() {
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        const auto at = line.find("/imageformats/");
        if (at != std::string::npos && found.find(line.substr(at)) == std::string::npos)
            found += line.substr(at) + "\n";
    }
    return found;
}

// Builds and shows the main window as the program does, paints it, and
// lists the image plugins then mapped on standard error. 0 when there are none.
int ShowWindowAndCheckPlugins() {
    UseWindowStyle();
    MainWindow window;
    TForm1& form = window.form;
    form.show();
    const bool exposed = QTest::qWaitForWindowExposed(&form);
    const QPixmap painted = form.grab();
    const std::string plugins = MappedImagePlugins();
    std::fputs(plugins.c_str(), stderr);
    return exposed && !painted.isNull() && plugins.empty() ? 0 : 1;
}

// In a fresh process (the test program started again for this test alone),
// so that what other tests loaded does not count.
TEST(WindowStyleDeathTest, ShowingTheWindowLoadsNoImagePlugin) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ShowWindowAndCheckPlugins()), ::testing::ExitedWithCode(0), "");
}

// Puts the window's style on the application: Fusion underneath, with
// the palette and font the application had. 0 when so.
int UseStyleAndCompare() {
    const QPalette palette = QApplication::palette();
    const QFont font = QApplication::font();
    UseWindowStyle();
    const auto* style = qobject_cast<const QProxyStyle*>(QApplication::style());
    const bool fusion = style && style->baseStyle()->name().compare(QLatin1String("fusion"),
                                                                    Qt::CaseInsensitive) == 0;
    return fusion && QApplication::palette() == palette && QApplication::font() == font ? 0 : 1;
}

TEST(WindowStyleDeathTest, ChoosingTheStyleKeepsPaletteAndFont) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(UseStyleAndCompare()), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace zaz
