// The check's own test: an error thrown by a slot and caught outside the
// emitting call has crossed QtCore's signal dispatch; one caught inside the
// slot has not. Exits 0 after the second, and is ended by the check at the
// first where asked to.
#include <QCoreApplication>
#include <cstring>
#include <stdexcept>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QObject sender;
    const bool cross = argc > 1 && std::strcmp(argv[1], "cross") == 0;
    QObject::connect(&sender, &QObject::objectNameChanged, [cross] {
        if (!cross) {
            try {
                throw std::runtime_error("caught in the slot");
            } catch (const std::exception &) {
            }
            return;
        }
        throw std::runtime_error("leaves the slot");
    });
    try {
        sender.setObjectName(QStringLiteral("emits"));
    } catch (const std::exception &) {
        return 3;   // crossed, and nobody noticed
    }
    return 0;
}
