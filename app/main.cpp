#include "AppVersion.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << PJCONFIG_PRODUCT_NAME << " " << PJCONFIG_FILE_VERSION
                        << ": the settings model and the device link are built; the main window "
                           "is not yet. The tests exercise them against the simulated device.\n";
    return 0;
}
