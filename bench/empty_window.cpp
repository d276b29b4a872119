// pjconfig-bench-emptywindow: the least a window program on this Qt costs to
// start, for pjconfig-bench-startup to hold pjconfig against: an empty main
// window with a menu bar, as large as pjconfig's, built in the same tree
// with the same flags, marking its first paint the same way.
#include "FirstPaintMark.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("ファイル"))->addAction(QStringLiteral("終了"));
    window.menuBar()->addMenu(QStringLiteral("ツール"));
    window.resize(1264, 780);
    MarkFirstPaint(window);
    window.show();
    return app.exec();
}
