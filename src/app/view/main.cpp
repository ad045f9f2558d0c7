#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Tolvane v1.95"));
    window.setFixedSize(339, 390);
    window.show();
    return app.exec();
}
