// The floor of the whole-program figures: a bare Qt Widgets program that shows one window of the
// main frame's size and idles in its event loop. Started the way the program is, it gives the
// least that starting, idling and holding a window costs on this machine.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(799, 666);
    window.show();
    return QApplication::exec();
}
