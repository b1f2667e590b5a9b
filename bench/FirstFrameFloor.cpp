#include <QColor>
#include <QGuiApplication>
#include <QQuickWindow>

// The floor for the launch benchmark: a Qt Quick window with nothing in it, shown at once. Its time to
// the first frame is what Qt itself needs on this machine.
int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    QQuickWindow window;
    window.setColor(Qt::black);
    window.resize(1100, 820);
    window.show();
    return QGuiApplication::exec();
}
