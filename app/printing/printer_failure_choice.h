#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace app {

// What the printer failure dialog reads when it opens and how it saves the printer chosen there.
class PrinterFailureChoice {
public:
    struct Loaded {
        QString networkAddress;
        QString windowsPrinter;
        int copies = 1;
        QStringList installedPrinters;
        std::optional<QString> chosenWindowsPrinter;
    };

    static QCoro::Task<Loaded> load(QString brandId);

    // Saves the choice of mode "usb" (a spooler printer) or "wifi" (a network address). Gives the Thai
    // reason when the choice is incomplete (nothing saved), else nothing. The choice decides the transport:
    // "usb" removes the network and Bluetooth printers, "wifi" the spooler printer and the Bluetooth one.
    static QCoro::Task<std::optional<QString>> save(QString brandId, QString mode, QString address,
                                                    std::optional<QString> windowsPrinter, int copies);
};

} // namespace app
