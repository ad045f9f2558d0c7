// Every way the box check must catch of opening a box or entering a loop outside the ending: this
// object is compiled for the check's own test only, and linked into nothing.

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>

namespace tolvane::probe {

void staticBox() { QMessageBox::warning(nullptr, "t", "a static box"); }

void constructedBox() {
    QMessageBox box;
    box.open();
}

int dialogLoop(QDialog& dialog) { return dialog.exec(); }

int eventLoop() {
    QEventLoop loop;
    return loop.exec();
}

void spinning() { QCoreApplication::processEvents(); }

int applicationLoop() { return QApplication::exec(); }

void menuLoop(QMenu& menu) { menu.exec(); }

QString fileDialog() { return QFileDialog::getOpenFileName(); }

QString inputDialog() { return QInputDialog::getText(nullptr, "t", "l"); }

}  // namespace tolvane::probe
