// Runs the single-instance check in a process of its own, as a second copy of
// the program would. Usage: singleinstance_probe KEY [--hold]
// Exits 0 after printing "second" when another instance holds KEY, else 3.
// With --hold, a first instance prints "first" and keeps the key until it is
// killed, as a crashed program would leave it.
#include "SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: singleinstance_probe KEY [--hold]\n");
        return 2;
    }
    TSingleInstanceGuard guard(args[1]);
    if (!guard.TryBecomeFirst()) {
        std::printf("second\n");
        return 0;
    }
    if (args.contains(QStringLiteral("--hold"))) {
        std::printf("first\n");
        std::fflush(stdout);
        return app.exec();
    }
    return 3;
}
