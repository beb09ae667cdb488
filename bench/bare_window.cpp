// The baseline of bench_first_frame: a bare Qt Widgets program showing an empty window of the host's size
// and place.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setGeometry(10, 10, 1280, 720);
    window.show();
    return QApplication::exec();
}
