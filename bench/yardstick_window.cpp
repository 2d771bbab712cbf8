// The yardsticks of the window program's start-up: the least a Qt Widgets
// program does to show a window. Built twice from this source with the same
// flags as the program: zazodur-empty-window shows an empty QWidget;
// zazodur-label-window (ZAZODUR_LABEL_WINDOW) shows one QLabel with a line of
// text, so it also pays for the font engine that any window showing text
// needs. Each ends once the event loop has delivered the show, as
// `zazodur --quit-when-shown` does.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#ifdef ZAZODUR_LABEL_WINDOW
#include <QLabel>
#include <QVBoxLayout>
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ZI-Zazodur"));
    QWidget window;
#ifdef ZAZODUR_LABEL_WINDOW
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("ZI-Zazodur V5.40"), &window));
#endif
    window.show();
    QTimer::singleShot(0, &window, [&window] { QApplication::exit(window.isVisible() ? 0 : 1); });
    return QApplication::exec();
}
