#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dashwerk"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Dashwerk"));
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
