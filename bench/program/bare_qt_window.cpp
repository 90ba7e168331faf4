// The floor of the whole-program figures: a bare Qt Widgets program that shows one window of the
// main frame's size with one line of text in the program's font (so that it starts the font
// machinery as the program does) and idles in its event loop. Started the way the program is, it
// gives the least that starting, drawing text, idling and holding a window costs on this machine.
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    QWidget window;
    window.resize(799, 666);
    QLabel line(QStringLiteral("Remote Diagnostic"), &window);
    line.move(12, 12);
    window.show();
    return QApplication::exec();
}
